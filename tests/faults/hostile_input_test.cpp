// SPDX-License-Identifier: GPL-3.0-or-later
// Sources a user would not mean to give the tool, and marks that fit no line
// or a whole line: every command still does what its rules say, and leaves
// the source as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/faults/fault_support.h"
#include "tests/harness.h"

namespace sieve::testing {
namespace {

struct Hostile {
  const char* name;
  std::string bytes;
  std::string startMark, endMark, delText;
  int64_t sessTotal, lineEnd;
  std::vector<std::string> firstView;
  std::string copy;  // the cleaned copy
};

const std::string kNuls(1000, '\0');
const std::string kWords = "go\r\nmid\r\nend\r\nafter\r\ngo\r\nz\r\n";

TEST(HostileInput, SourcesAndMarks) {
  const std::vector<Hostile> cases = {
      // No session: the view shows none of the file.
      {"NUL bytes only", kNuls, "x", "", "x", 0, 2, {}, kNuls + "\r\n"},
      {"NUL bytes only, NUL deleted", kNuls, "x", "", std::string(1, '\0'), 0, 2, {}, ""},
      {"0x1A bytes only", std::string(1000, '\x1A'), "x", "", "x", 0, 1, {}, ""},
      {"NUL and 0x1A",
       std::string("\0\0\x1A\0\n\0", 6),
       std::string(1, '\0'),
       "",
       "y",
       2,
       3,
       {std::string(2, '\0'), std::string(1, '\0'), "", std::string(1, '\0')},
       std::string("\0\0\r\n\0\r\n", 7)},
      {"marks that are whole lines",
       kWords,
       "go",
       "end",
       "mid",
       2,
       7,
       {"go", "mid", "", ""},
       "go\r\nend\r\nafter\r\ngo\r\nz\r\n"},
      {"marks longer than any line",
       kWords,
       "go, and more",
       "end of it all",
       "after and more",
       0,
       7,
       {},
       kWords},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source(c.bytes);
    const Fingerprint source = fingerprint(h.st.source.srcPath);
    h.win.fields[Field::kDeleteText] = c.delText;
    ASSERT_EQ(outcomeOf([&] { h.scan(c.startMark, c.endMark); }).code, 0);
    EXPECT_EQ(h.st.table.sessTotal, c.sessTotal);
    EXPECT_EQ(h.st.table.lineEnd, c.lineEnd);
    EXPECT_EQ(h.win.view, c.firstView);
    EXPECT_EQ(h.win.notes, c.sessTotal == 0
                               ? std::vector<std::string>{"no line holds the start mark"}
                               : std::vector<std::string>{});
    ASSERT_EQ(outcomeOf([&] { writeCleanedCopy(h.st, h.win, h.win.criteria()); }).code, 0);
    EXPECT_EQ(readFile(h.dir.file("src_bak.txt")), c.copy);
    // The export and the other displays get through such a source too.
    EXPECT_EQ(outcomeOf([&] { exportSessions(h.st, h.win, h.win.startMarkField()); }).code, 0);
    EXPECT_EQ(outcomeOf([&] { showLast(h.st, h.win); }).code, 0);
    EXPECT_EQ(outcomeOf([&] { showNext(h.st, h.win); }).code, 0);
    EXPECT_EQ(fingerprint(h.st.source.srcPath), source);
  }
}

TEST(HostileInput, OneLineOf256MiB) {
  const std::string line = "#S " + std::string(256u << 20, 'x');
  Harness h;
  h.source(line + "\r\nnext #S\r\n");
  const Fingerprint source = fingerprint(h.st.source.srcPath);
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, 2);
  EXPECT_EQ(h.st.table.lineEnd, 3);
  ASSERT_FALSE(h.win.view.empty());
  EXPECT_TRUE(h.win.view[0] == line) << "the long line is not shown whole";
  showPrevious(h.st, h.win);  // a notice: there is no session before
  showLast(h.st, h.win);
  EXPECT_EQ(h.win.view, (std::vector<std::string>{"next #S", "", "", ""}));
  h.win.fields[Field::kDeleteText] = "next";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  EXPECT_TRUE(readFile(h.dir.file("src_bak.txt")) == line + "\r\n");
  EXPECT_EQ(fingerprint(h.st.source.srcPath), source);
}

TEST(HostileInput, MoreThan200000Sessions) {
  constexpr int kSessions = 200005;
  std::string bytes;
  for (int i = 1; i <= kSessions; ++i) bytes += "#S " + std::to_string(i) + "\r\n";
  Harness h;
  h.source(bytes);
  const Fingerprint source = fingerprint(h.st.source.srcPath);
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, kSessions);
  EXPECT_EQ(h.st.table.lineEnd, kSessions + 1);
  showLast(h.st, h.win);
  EXPECT_EQ(h.win.view.front(), "#S 200005");
  h.win.fields[Field::kGoToNumber] = "200001";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  EXPECT_EQ(h.win.view.front(), "#S 200001");
  EXPECT_EQ(h.sNum(), "200001");
  exportSessions(h.st, h.win, h.win.startMarkField());
  const std::string exported = readFile(h.dir.file("src_fil.txt"));
  // Each session's block: its line, an empty line, the trailer and two
  // empty lines; the last one reads once past the end.
  std::string tail;
  for (int i = kSessions - 1; i <= kSessions; ++i) {
    tail += "#S " + std::to_string(i) + "\r\n\r\n";
    tail += i < kSessions ? "#S " + std::to_string(i) + "\r\n" : "\r\n";
    tail += "\r\n\r\n";
  }
  tail.insert(tail.size() - 8, "\r\n");  // the empty read past the end
  ASSERT_GT(exported.size(), tail.size());
  EXPECT_EQ(exported.substr(exported.size() - tail.size()), tail);
  EXPECT_EQ(fingerprint(h.st.source.srcPath), source);
}

// A source rewritten after the scan with the same size, and its time of
// change set back (as a copy that keeps times does): displays read what the
// file holds now, not where its lines stood at the scan.
TEST(HostileInput, SourceRewrittenInPlaceAfterTheScan) {
  Harness h;
  h.sourceLines(markedLines(40, {1, 20, 30}));
  h.scan("#S");
  struct stat before;
  ASSERT_EQ(::stat(h.st.source.srcPath.c_str(), &before), 0);
  // One line break fewer near the start: every later line moves up one
  // line, at the same byte offset.
  std::string bytes = readFile(h.st.source.srcPath);
  bytes.replace(bytes.find("\r\n"), 2, "  ");
  const int fd = ::open(h.st.source.srcPath.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, h.st.source.srcPath.c_str(), times, 0), 0);

  h.win.fields[Field::kGoToNumber] = "2";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  // Session 2 still starts at line 20 by the table, which is now "L21".
  ASSERT_FALSE(h.win.view.empty());
  EXPECT_EQ(h.win.view.front(), "L21");
  showLast(h.st, h.win);
  EXPECT_EQ(h.win.view.front(), "L31");
}

}  // namespace
}  // namespace sieve::testing
