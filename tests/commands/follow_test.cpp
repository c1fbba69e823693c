// SPDX-License-Identifier: GPL-3.0-or-later
// A look at a followed source: what it reads when the file grew, and when it
// shrank, was replaced, went away for a while or was scanned by other marks.
#include "commands/follow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;

std::vector<int64_t> table(const WorkingState& st) {
  std::vector<int64_t> t;
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) t.push_back(st.table.sessStart[k]);
  return t;
}

void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(Follow, EachWayTheFileChanges) {
  struct Case {
    const char* name;
    // What happens to the file after a scan of "#S a\r\nx\r\n#S b\r\ny\r\n".
    void (*change)(Harness&);
    SourceChange expected;
    std::vector<int64_t> starts;
    int64_t lineEnd;
  };
  const Case cases[] = {
      {"nothing", [](Harness&) {}, SourceChange::kNone, {1, 3}, 5},
      {"grew",
       [](Harness& h) { appendTo(h.st.source.srcPath, "z\r\n#S c\r\n"); },
       SourceChange::kGrown,
       {1, 3, 6},
       7},
      {"shrank",
       [](Harness& h) {
         std::ofstream(h.st.source.srcPath, std::ios::binary | std::ios::trunc) << "#S only\r\n";
       },
       SourceChange::kScannedAgain,
       {1},
       2},
      {"replaced by a longer file",
       [](Harness& h) {
         const std::string other =
             h.dir.write("new.txt", "#S a\r\nx\r\n#S b\r\ny\r\nw\r\n#S z\r\n");
         ASSERT_EQ(std::rename(other.c_str(), h.st.source.srcPath.c_str()), 0);
       },
       SourceChange::kScannedAgain,
       {1, 3, 6},
       7},
      {"gone for a while",
       [](Harness& h) { ASSERT_EQ(std::remove(h.st.source.srcPath.c_str()), 0); },
       SourceChange::kNone,
       {1, 3},
       5},
      {"scanned by another mark since",
       [](Harness& h) {
         h.st.settings.startMark = "y";
         appendTo(h.st.source.srcPath, "y again\r\n");
       },
       SourceChange::kScannedAgain,
       {4, 5},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source("#S a\r\nx\r\n#S b\r\ny\r\n");
    h.scan("#S");
    c.change(h);
    EXPECT_EQ(looksOnlyAtGrowth(h.st), c.expected != SourceChange::kScannedAgain);
    const Look look = lookAgain(h.st, h.win);
    EXPECT_EQ(look.change, c.expected);
    EXPECT_EQ(look.sessionsBefore, 2);
    EXPECT_EQ(table(h.st), c.starts);
    EXPECT_EQ(h.st.table.lineEnd, c.lineEnd);
  }
}

TEST(Follow, AStartMarkLineCutInTwoIsOneSessionAndTheLastWaitsForItsStop) {
  Harness h;
  h.source("#S a\r\nx\r\n#");
  h.scan("#S", "END");
  Completion whole;
  EXPECT_EQ(whole.whole(h.st), 0);
  appendTo(h.st.source.srcPath, "S b");  // the mark is whole, its line is not
  Look look = lookAgain(h.st, h.win);
  EXPECT_EQ(look.change, SourceChange::kGrown);
  EXPECT_EQ(look.firstChanged, 1);
  EXPECT_EQ(table(h.st), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(whole.whole(h.st), 1);
  appendTo(h.st.source.srcPath, "\r\nbody\r\nEN");  // the end mark not whole yet
  look = lookAgain(h.st, h.win);
  // The line of session 2's mark was read again, and found again: the
  // session before it counts as changed.
  EXPECT_EQ(look.firstChanged, 1);
  EXPECT_EQ(table(h.st), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(whole.whole(h.st), 1);
  appendTo(h.st.source.srcPath, "D\r\n");
  lookAgain(h.st, h.win);
  EXPECT_EQ(whole.whole(h.st), 2);
  EXPECT_EQ(h.st.table.lineEnd, 6);
}

TEST(Follow, NothingIsReadPastAnEndOfText) {
  Harness h;
  h.source("#S a\r\n\x1A");
  h.scan("#S");
  appendTo(h.st.source.srcPath, "#S b\r\n");
  const Look look = lookAgain(h.st, h.win);
  EXPECT_EQ(look.change, SourceChange::kGrown);
  EXPECT_EQ(table(h.st), (std::vector<int64_t>{1}));
  Completion whole;
  EXPECT_EQ(whole.whole(h.st), 1);  // nothing more can come
}

}  // namespace
}  // namespace sieve
