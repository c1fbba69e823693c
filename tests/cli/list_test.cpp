// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli list: the session list as lines, run as a program.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::joinLines;
using testing::runTool;
using testing::TempDir;
using testing::ToolRun;

// Runs the tool in `folder`, so a test can name its files as it wrote them, "d.txt" say, and
// expect the same short names in headings and errors.
ToolRun cli(const std::vector<std::string>& args, const std::string& folder) {
  testing::ToolOptions options;
  options.folder = folder;
  return runTool(SIEVELINE_CLI, args, options);
}

// Splits at "\n" only: a "\r" before it stays in the line, and a closing "\n" adds no empty last
// line. Empty text gives an empty vector, on which front() must not be called.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// «марта» in Windows-1251 and in UTF-8.
const std::string kMarch1251 = "\xEC\xE0\xF0\xF2\xE0";
const std::string kMarchUtf8 = "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0";

TEST(CliList, ALineForEachSessionWithItsColumns) {
  TempDir dir;
  dir.write("d.txt", joinLines({"head", "#S one", "a", "12 " + kMarch1251 + ": x", "hidden",
                                "#S two", "b", "c", "#S three", "d"}));
  const ToolRun run = cli({"list", "d.txt", "-s", "#S", "--no-presets", "--encoding", "cp1251"},
                          dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  // The columns are the session's number, the file line its text comes from, that text, the date
  // and a count of lines. "#S one" counts 2: the mark and "a" are in, the date line and "hidden"
  // below it are not. A session without a date keeps the column, empty.
  EXPECT_EQ(run.out, "1\t2\t#S one\t12 " + kMarch1251 +
                         "\t2\n"
                         "2\t6\t#S two\t\t3\n"
                         "3\t9\t#S three\t\t2\n");
  EXPECT_EQ(run.err, "");
  // In UTF-8 for a terminal; the offset moves the first shown line.
  const ToolRun utf8 = cli(
      {"list", "d.txt", "-s", "#S", "--offset", "1", "-u", "--no-presets", "--encoding", "cp1251"},
      dir.path().string());
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(linesOf(utf8.out), (std::vector<std::string>{"1\t3\ta\t12 " + kMarchUtf8 + "\t1",
                                                         "2\t7\tb\t\t2", "3\t10\td\t\t1"}));
}

// Each row's text is the first line `show` prints of that session.
TEST(CliList, EachRowsTextIsWhatShowPrintsFirst) {
  TempDir dir;
  std::vector<std::string> lines;
  for (int s = 1; s <= 12; ++s) {
    lines.push_back("#S " + std::to_string(s));
    // Bodies run from none to three lines, so sessions 4, 8 and 12 are a mark alone and offset 1
    // steps past all they hold.
    for (int i = 0; i < s % 4; ++i)
      lines.push_back("s" + std::to_string(s) + "." + std::to_string(i));
  }
  dir.write("d.txt", joinLines(lines));
  for (const char* offset : {"0", "1", "-2"}) {
    SCOPED_TRACE(offset);
    const ToolRun list =
        cli({"list", "d.txt", "-s", "#S", "--offset", offset, "--no-presets"}, dir.path().string());
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> rows = linesOf(list.out);
    ASSERT_EQ(rows.size(), 12u);
    for (size_t k = 1; k <= rows.size(); ++k) {
      const ToolRun show = cli({"show", "d.txt", "-s", "#S", "--offset", offset, "-n",
                                std::to_string(k), "--no-presets"},
                               dir.path().string());
      ASSERT_EQ(show.status, 0) << show.err;
      std::string first = linesOf(show.out).front();
      // `show` ends its lines with CR LF here and linesOf leaves the "\r" on, while the list's
      // text column has none.
      if (!first.empty() && first.back() == '\r') first.pop_back();
      std::vector<std::string> columns;
      std::istringstream row(rows[k - 1]);
      // Two tabs in a row give an empty string, so an absent date does not shift the columns
      // before or after it. The generated texts hold no tab of their own.
      for (std::string c; std::getline(row, c, '\t');) columns.push_back(c);
      ASSERT_GE(columns.size(), 3u) << rows[k - 1];
      EXPECT_EQ(columns[0], std::to_string(k));
      EXPECT_EQ(columns[2], first) << k;
    }
  }
}

// The missing file stands between two good ones, so the second block proves the run went on. The
// empty line comes before the second heading only, and the failed file gets neither heading nor
// empty line.
TEST(CliList, SeveralFilesInBlocksAndAFailureGoesOn) {
  TempDir dir;
  dir.write("a.txt", joinLines({"#S a", "x"}));
  dir.write("b.txt", joinLines({"#S b", "y", "#S c"}));
  const ToolRun run = cli({"list", "a.txt", "missing.txt", "b.txt", "-s", "#S", "--no-presets"},
                          dir.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "==> a.txt <==\n1\t1\t#S a\t\t2\n\n==> b.txt <==\n1\t1\t#S b\t\t3\n2\t3\t#S c\t\t1\n");
  EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
}

// Many sessions are read in chunks by several workers, and written in
// order: the lines are those of one thread.
TEST(CliList, SharedAmongWorkersTheLinesAreTheSame) {
  TempDir dir;
  std::vector<std::string> lines;
  for (int s = 1; s <= 30000; ++s) {
    lines.push_back("#S " + std::to_string(s));
    // Every seventh session has a date line right under its mark, which makes the sessions uneven
    // in length and leaves only the mark counted.
    if (s % 7 == 0) lines.push_back("1 " + kMarch1251 + ": x");
    lines.push_back("t" + std::to_string(s));
  }
  dir.write("d.txt", joinLines(lines));
  const ToolRun one =
      cli({"list", "d.txt", "-s", "#S", "--no-presets", "--threads", "1"}, dir.path().string());
  const ToolRun three =
      cli({"list", "d.txt", "-s", "#S", "--no-presets", "--threads", "3"}, dir.path().string());
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(three.out, one.out);
  const std::vector<std::string> rows = linesOf(three.out);
  // Equal outputs could share one mistake, so some rows are also checked against known values. The
  // tab in "8192\t" keeps a longer number from matching.
  ASSERT_EQ(rows.size(), 30000u);
  EXPECT_EQ(rows[8191].substr(0, 5), "8192\t");
  EXPECT_EQ(rows[8192].substr(0, 5), "8193\t");
  // 30000 is no multiple of 7, so the last session is two lines and its mark is the last line but
  // one.
  EXPECT_EQ(rows[29999], "30000\t" + std::to_string(lines.size() - 1) + "\t#S 30000\t\t2");
  EXPECT_EQ(rows[6], "7\t13\t#S 7\t1 " + kMarch1251 + "\t1");
}

// --no-presets matters: with neither a preset nor -s there is no mark from anywhere, and the
// command line is refused with 2, not 1.
TEST(CliList, WantsAStartMark) {
  TempDir dir;
  dir.write("a.txt", joinLines({"#S a"}));
  const ToolRun run = cli({"list", "a.txt", "--no-presets"}, dir.path().string());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace sieve
