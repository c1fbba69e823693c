// SPDX-License-Identifier: GPL-3.0-or-later
// A look at a followed source: what it reads when the file grew, and when it
// shrank, was replaced, went away for a while or was scanned by other marks.
#include "commands/follow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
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

// Writes `bytes` over the file's own at `offset`, in place: the same file,
// no shorter.
void writeOver(const std::string& path, uint64_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f << bytes;
}

// Sets the file's modification time a minute back: its identity changes,
// not its bytes.
void touchBack(const std::string& path) {
  struct stat now {};
  ASSERT_EQ(::stat(path.c_str(), &now), 0);
  const timespec times[2] = {now.st_atim, {now.st_mtim.tv_sec - 60, now.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(Follow, EachWayTheFileChanges) {
  struct Case {
    const char* name;
    // What happens to the file after a scan of "#S a\r\nx\r\n#S b\r\ny\r\n".
    void (*change)(Harness&);
    SourceChange expected;
    ReadAgain why;
    std::vector<int64_t> starts;
    int64_t lineEnd;
    int64_t sessionsBefore = 2;  // as the change left the table
  };
  const Case cases[] = {
      {"nothing", [](Harness&) {}, SourceChange::kNone, ReadAgain::kNo, {1, 3}, 5},
      {"touched: another time, the same bytes",
       [](Harness& h) { touchBack(h.st.source.srcPath); },
       SourceChange::kNone,
       ReadAgain::kNo,
       {1, 3},
       5},
      {"grew",
       [](Harness& h) { appendTo(h.st.source.srcPath, "z\r\n#S c\r\n"); },
       SourceChange::kGrown,
       ReadAgain::kNo,
       {1, 3, 6},
       7},
      {"shrank",
       [](Harness& h) {
         std::ofstream(h.st.source.srcPath, std::ios::binary | std::ios::trunc) << "#S only\r\n";
       },
       SourceChange::kScannedAgain,
       ReadAgain::kShrank,
       {1},
       2},
      {"written over in place with as many bytes",
       [](Harness& h) { writeOver(h.st.source.srcPath, 0, "#S a\r\n#S b\r\n#S c\r\n"); },
       SourceChange::kScannedAgain,
       ReadAgain::kWrittenOver,
       {1, 2, 3},
       4},
      {"written over in place with more bytes",
       [](Harness& h) { writeOver(h.st.source.srcPath, 0, "#S a\r\n#S b\r\n#S c\r\n#S d\r\n"); },
       SourceChange::kScannedAgain,
       ReadAgain::kWrittenOver,
       {1, 2, 3, 4},
       5},
      {"replaced by a longer file",
       [](Harness& h) {
         const std::string other =
             h.dir.write("new.txt", "#S a\r\nx\r\n#S b\r\ny\r\nw\r\n#S z\r\n");
         ASSERT_EQ(std::rename(other.c_str(), h.st.source.srcPath.c_str()), 0);
       },
       SourceChange::kScannedAgain,
       ReadAgain::kReplaced,
       {1, 3, 6},
       7},
      {"gone for a while",
       [](Harness& h) { ASSERT_EQ(std::remove(h.st.source.srcPath.c_str()), 0); },
       SourceChange::kNone,
       ReadAgain::kNo,
       {1, 3},
       5},
      {"scanned by another mark since",
       [](Harness& h) {
         h.st.settings.startMark = "y";
         appendTo(h.st.source.srcPath, "y again\r\n");
       },
       SourceChange::kScannedAgain,
       ReadAgain::kOtherMarks,
       {4, 5},
       6},
      {"a scan that did not end since",
       [](Harness& h) {
         const std::atomic<bool> stop = true;
         h.st.source.srcFile.stopWhen(&stop);
         EXPECT_THROW(sieve::scan(h.st, h.win, h.win.startMarkField()), Cancelled);
         h.st.source.srcFile.stopWhen(nullptr);
       },
       SourceChange::kScannedAgain,
       ReadAgain::kUnfinished,
       {1, 3},
       5,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source("#S a\r\nx\r\n#S b\r\ny\r\n");
    h.scan("#S");
    c.change(h);
    EXPECT_EQ(whyReadAgain(h.st), c.why);
    const Look look = lookAgain(h.st, h.win);
    EXPECT_EQ(look.change, c.expected);
    EXPECT_EQ(look.why, c.why);
    EXPECT_EQ(look.sessionsBefore, c.sessionsBefore);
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

TEST(Follow, WrittenOverIsFoundAtEitherEdgeOfWhatWasReadNotBetween) {
  // Three times the bytes of an edge: the middle is read by no look.
  std::string text;
  for (int s = 1; text.size() < 3 * kEdgeBytes; ++s) {
    text += "#S " + std::to_string(s) + "\r\nsome words of its body\r\n";
  }
  const struct {
    const char* name;
    uint64_t at;
    ReadAgain why;
  } cases[] = {
      {"in the first edge", kEdgeBytes - 3, ReadAgain::kWrittenOver},
      {"in the last edge", text.size() - kEdgeBytes + 2, ReadAgain::kWrittenOver},
      {"between them", text.size() / 2, ReadAgain::kNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source(text);
    h.scan("#S");
    writeOver(h.st.source.srcPath, c.at, "?");
    EXPECT_EQ(whyReadAgain(h.st), c.why);
    EXPECT_EQ(lookAgain(h.st, h.win).why, c.why);
  }
}

TEST(Follow, ALookThatIsCancelledLeavesTheTableAsItWas) {
  Harness h;
  // The last line, a start-mark line with no line break yet, is read again
  // by the look: its session is taken off the table and put back.
  h.source("#S a\r\nx\r\n#S b");
  h.scan("#S");
  appendTo(h.st.source.srcPath, "\r\ny\r\n#S c\r\n");
  ResumeIndex::Point before;
  ASSERT_TRUE(h.st.table.resume.pointFor(2, before));
  const ResumeIndex::Point next = h.st.table.resume.end().next;
  std::atomic<bool> stop = true;
  h.st.source.srcFile.stopWhen(&stop);
  EXPECT_THROW(lookAgain(h.st, h.win), Cancelled);
  EXPECT_EQ(table(h.st), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(h.st.table.nextSlot, 3);
  EXPECT_EQ(h.st.table.lineEnd, 4);
  ResumeIndex::Point after;
  ASSERT_TRUE(h.st.table.resume.pointFor(2, after));
  EXPECT_EQ(after.offset, before.offset);
  EXPECT_EQ(after.line, before.line);
  EXPECT_FALSE(h.st.table.resume.pointFor(3, after));
  EXPECT_EQ(h.st.table.resume.end().next.offset, next.offset);
  EXPECT_EQ(h.st.table.resume.end().next.line, next.line);
  EXPECT_FALSE(h.st.source.srcFile.isOpen());
  // The next look reads the same bytes again, as if the first had not been.
  stop = false;
  EXPECT_EQ(lookAgain(h.st, h.win).change, SourceChange::kGrown);
  EXPECT_EQ(table(h.st), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(h.st.table.lineEnd, 6);
  h.st.source.srcFile.stopWhen(nullptr);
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
