// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/follow.h"

#include <xxhash.h>

#include <algorithm>
#include <string>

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

// Appends the bytes [from, to) of the file `in` is attached to, at most its
// buffer's size, to `out`.
void appendBytes(LineReader& in, uint64_t from, uint64_t to, std::string& out) {
  in.seek(from);
  const auto n = static_cast<size_t>(to - from);
  while (in.buffered().size() < n && in.fill() > 0) {
  }
  out.append(in.buffered().substr(0, n));
}

}  // namespace

uint64_t edgesHash(const LineReader& open, uint64_t size) {
  LineReader in(kEdgeBytes);
  in.attach(open);
  std::string edges;
  appendBytes(in, 0, std::min(size, kEdgeBytes), edges);
  if (size > kEdgeBytes) appendBytes(in, std::max(kEdgeBytes, size - kEdgeBytes), size, edges);
  // The size too: the same edges of a file half as long are other bytes.
  return XXH3_64bits_withSeed(edges.data(), edges.size(), size);
}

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
