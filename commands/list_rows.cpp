// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/list_rows.h"

#include <algorithm>
#include <vector>

#include "io/line_rules.h"
#include "session/session_pass.h"
#include "session/session_window.h"

namespace sieve {

// The part's sessions numbered as in the file: its lines follow
// part.before.lines, its sessions part.before.sessions. Each window is the
// one SessionRowReader reads, cut by a table of the part's start-mark lines
// and the next one (or the text's end) that its tail found; the rows are
// read one after another by one cursor, from the first window's first line
// (above the part with a negative offset).
int64_t RowsInScan::work(WorkingState& ws, const ScannedPart& part, PartBlocks& out) const {
  constexpr size_t kBlock = size_t{64} << 10;
  const std::vector<int64_t>& marks = *part.marks;
  const auto n = static_cast<int64_t>(marks.size());
  const int64_t base = part.before.lines;
  TableOfPart table;
  for (int64_t j = 1; j <= n; ++j) table.starts.set(j, base + marks[static_cast<size_t>(j - 1)]);
  const bool fileLast = !part.tail.nextFound;
  if (fileLast) {
    table.sessions = n;
    table.lineEnd = base + part.lines + part.tail.lines + 1;
  } else {
    table.starts.set(n + 1, base + part.lines + part.tail.lines);
    table.sessions = n + 1;
  }
  const WindowTable t = table.windows();
  const auto windowOf = [&](int64_t j, int64_t k) {
    const bool full = k == 1 || (fileLast && j == n);
    const int64_t end = !full ? t.starts[j + 1] - 1 : j < t.sessions ? t.starts[j + 1] : t.lineEnd;
    return LineRange{t.starts[j] + offset_, end};
  };

  int64_t fromLine = base + 1;
  uint64_t from = part.begin;
  const int64_t firstShown = std::max<int64_t>(t.starts[1] + offset_, 1);
  if (firstShown < fromLine) {
    int64_t found = 0;
    from = lineStartBack(ws.source.srcFile, part.begin, fromLine - firstShown, found);
    fromLine -= found;
  }
  ws.source.srcFile.seek(from);
  // The first session's full window reads the next start-mark line, which
  // the next window begins at: a line back at least.
  SessionCursor cursor(ws, *stops_, std::max<int64_t>(1, SessionCursor::linesBackFor(offset_)),
                       fromLine);
  const int64_t listed = fileLast && last_ == LastRow::kLeftOut ? n - 1 : n;
  std::string text;
  const auto send = [&] {
    OutputBlock block = out.spare();
    block.assign(text.begin(), text.end());
    out.put(std::move(block));
    text.clear();
  };
  for (int64_t j = 1; j <= listed; ++j) {
    const int64_t k = part.before.sessions + j;
    format_(readSessionRow(ws, cursor, *stops_, windowOf(j, k), k), text);
    if (text.size() >= kBlock) send();
  }
  if (!text.empty()) send();
  return listed;
}

}  // namespace sieve
