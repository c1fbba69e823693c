// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/follow.h"

#include <algorithm>

#include "session/session_pass.h"
#include "session/session_window.h"
#include "session/source.h"

namespace sieve {
namespace {

// Takes a body's lines and keeps none: only where it stops matters.
class NoLines final : public SessionSink {
 public:
  ReadOn run(std::string_view, uint64_t) override { return ReadOn::kYes; }
  ReadOn line(const BodyLine&) override { return ReadOn::kYes; }
  ReadOn pastEnd(int64_t) override { return ReadOn::kYes; }
};

}  // namespace

int64_t Completion::whole(WorkingState& st) {
  const int64_t k = st.table.sessTotal;
  if (k == 0) return 0;
  if (k != session_) {
    session_ = k;
    stopped_ = false;
    if (!st.table.resume.pointFor(k, checked_)) checked_ = {};
  }
  const ResumeIndex::End& end = st.table.resume.end();
  // Past a 0x1A the file's bytes are no text: the last session has all it
  // will have.
  if (stopped_ || end.textEnded) return k;
  // The lines before end.next are whole; the one there may not be yet.
  const int64_t lastWhole = end.next.line - 1;
  const int64_t from = std::max({fullWindow(st.table, k).start, checked_.line, int64_t{1}});
  if (from > lastWhole) return k - 1;
  const StopTest stops = stopTestFor(st);
  openSource(st);
  st.source.srcFile.seek(checked_.offset);
  SessionCursor cursor(st, stops, 0, checked_.line);
  cursor.goTo(from);
  NoLines none;
  stopped_ = cursor.readBody(lastWhole - from + 1, none, BodyRuns::kPlain, PastEnd::kEmptyLines) ==
             BodyEnd::kStopLine;
  st.source.srcFile.close();
  if (!stopped_) checked_ = end.next;
  return stopped_ ? k : k - 1;
}

}  // namespace sieve
