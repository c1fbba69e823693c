// SPDX-License-Identifier: GPL-3.0-or-later
// A range of the source's bytes read as the whole file reads it: a text
// that ended before the range (at a 0x1A) has ended for the range too; and
// the range's own scan is shared among the workers by the range's size, not
// the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "commands/byte_range.h"
#include "commands/commands.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;

RangeTable rangeOf(Harness& h, uint64_t start) {
  h.win.fields[Field::kStartMark] = "#S";
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  return scanRange(h.st, h.win, h.win.startMarkField(), {start, UINT64_MAX});
}

TEST(ByteRange, ATextEndedBeforeTheRangeHasEndedForItToo) {
  struct Case {
    const char* name;
    std::string cut;  // the lines after "#S a", more than the range's look back before them
    int64_t sessions, lines;
  };
  const Case cases[] = {
      {"no 0x1A", "x\r\n", 1, 2},
      {"a 0x1A at a line's start", "x\r\n\x1Aq\r\n", 0, 0},
      {"a 0x1A inside a line: the line cut short", "x\x1Aq\r\n", 1, 2},
      {"a 0x1A in each of two lines", "x\x1Aq\r\nw\x1A\r\n", 1, 2},
      {"two 0x1A in one line", "x\x1Aq\x1Ar\r\n", 0, 0},
  };
  std::string far;  // lines and a session, more than the 64 KiB a range looks back first
  while (far.size() < (200u << 10)) far += "a line of no session of its own\r\n";
  far += "#S z\r\nq\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = "#S a\r\n" + c.cut + far;
    Harness h;
    h.source(before + "#S b\r\ny\r\n");
    const RangeTable t = rangeOf(h, before.size());
    EXPECT_EQ(t.sessions(), c.sessions);
    EXPECT_EQ(t.lines, c.lines);
    // As the whole file has it: its sessions that begin in the range ("#S a"
    // and "#S z" begin before).
    Harness whole;
    whole.source(before + "#S b\r\ny\r\n");
    whole.scan("#S");
    EXPECT_EQ(std::max<int64_t>(whole.st.table.sessTotal - 2, 0), c.sessions);
  }
}

TEST(ByteRange, TheRangesScanIsSharedByTheRangesSize) {
  // 64 MiB of sessions, the range the 4 MiB at its middle: parts cut by the
  // file's size (2 MiB for 4 workers) would give the range to 2 of them.
  std::string session = "#S s\r\n";
  while (session.size() < 4096) session += "a body line of the session\r\n";
  std::string source;
  source.reserve(64 << 20);
  while (source.size() < (64u << 20)) source += session;
  Harness h;
  h.source(source);
  h.st.settings.workers = 4;
  h.win.fields[Field::kStartMark] = "#S";
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  const RangeTable t = scanRange(h.st, h.win, h.win.startMarkField(), {30u << 20, 34u << 20});
  EXPECT_EQ(t.sessions(), static_cast<int64_t>((4u << 20) / session.size()) + 1);
  // The shared scan tells the window the end of each part it took: at
  // least one a worker.
  EXPECT_GE(h.win.progress.size(), 4u);
}

}  // namespace
}  // namespace sieve
