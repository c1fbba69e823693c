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

// From now on the window is told how far srcFile, just opened, has been
// read: `before` bytes read earlier in the command plus the offset reached,
// of `total` (the source's size, when 0, is taken for the total).
void reportReads(WorkingState& st, Window& win, uint64_t before = 0, uint64_t total = 0);

// Reads `count` lines and discards them; the last one stays in curLine.
void skipLines(WorkingState& st, int64_t count);

// Whether srcFile, just opened, holds the file the scan's resume points
// describe, unchanged.
bool canResume(const WorkingState& st);

// Passes over the `count` lines before session k's window, keeping the last
// in curLine, so that the next read is line count + 1. Reading starts at the
// session's resume point when `resumable` and the point lies within those
// lines, else at the first line; what is read is the same either way.
void skipBeforeWindow(WorkingState& st, int64_t k, int64_t count, bool resumable);

// Reads at most `count` lines into curLine, handing each to `sink` until one
// meets `stops`; that one stays in curLine and is not handed on.
template <typename Sink>
void readBody(WorkingState& st, int64_t count, const StopTest& stops, Sink&& sink) {
  for (int64_t i = 0; i < count; ++i) {
    st.srcFile.readLine(st.curLine);
    if (stops(st.curLine)) return;
    sink(st.curLine);
  }
}

// The skip and the body of session k's window into the session view, with
// srcFile just opened (the view is not cleared here).
void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const ReadingWindow& w);

// An empty line, then curLine made into the trailer line.
void appendTrailer(WorkingState& st, Window& win);

// The session number field shows sessNum, the total field sessTotal.
void numberRefresh(const WorkingState& st, Window& win);

}  // namespace sieve
