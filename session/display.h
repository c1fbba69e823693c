// Building blocks of a session display, shared by the displays, the
// navigation and the export.
#pragma once

#include <cstdint>

#include "session/month_stops.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// The reading window of a session: its first and last line. Line numbers may
// lie below 1 or past the end of the file.
struct ReadingWindow {
  int64_t start;  // sessStart[k] + lineOffset
  int64_t end;

  // Lines passed over before the window; none when 0 or less.
  int64_t skipCount() const { return start - 1; }
  // Lines of the body at most; none when the end lies before the start.
  int64_t readCount() const { return end < start ? 0 : end - start + 1; }
};

// Through the next session's start-mark line; through lineEnd, one line past
// the end, for the last session (and any number past it).
ReadingWindow fullWindow(const WorkingState& st, int64_t k);
// Through the line before the next session's start-mark line, for every
// session, the last one included.
ReadingWindow shortWindow(const WorkingState& st, int64_t k);

// Binds srcFile to srcPath and opens it at the first line.
void openSource(WorkingState& st);

// Reads `count` lines and discards them; the last one stays in curLine.
void skipLines(WorkingState& st, int64_t count);

// Reads at most `count` lines into curLine, handing each to `sink` until one
// meets the stop test; that one stays in curLine and is not handed on.
template <typename Sink>
void readBody(WorkingState& st, int64_t count, Sink&& sink) {
  for (int64_t i = 0; i < count; ++i) {
    st.srcFile.readLine(st.curLine);
    if (stopTest(st.curLine, st.endMark)) return;
    sink(st.curLine);
  }
}

// The skip and the body of a window into the session view (the view is not
// cleared here).
void readWindowIntoView(WorkingState& st, Window& win, const ReadingWindow& w);

// An empty line, then curLine made into the trailer line.
void appendTrailer(WorkingState& st, Window& win);

// sNumEdit shows sessNum, totSessEdit shows sessTotal.
void numberRefresh(const WorkingState& st, Window& win);

}  // namespace sieve
