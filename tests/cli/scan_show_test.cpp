// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's scan and show against the window's commands on the same source:
// the table, the view, and what fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/commands.h"

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// Runs the command-line tool on small sources and compares its exit status and its two output
// streams with exact text. A test puts src.txt in the Tool's folder with source() and then calls
// run(). The expected view comes either from literal lines or from a Harness that goes through the
// window's commands on the same lines. Status 0 goes with a printed result, even an empty table,
// and status 1 with a failure met while the command runs.
TEST(CliScanShow, ScanPrintsTheSessionTable) {
  Tool t;
  t.source(joinLines(kDigest));
  const Result r = t.run({"scan", "src.txt", "--start", "#S"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sessions: 4\nlines: 12\nencoding: windows-1251\n1\t2\n2\t6\n3\t9\n4\t11\n");
  EXPECT_EQ(r.err, "");

  // A mark found nowhere is no error: the three heading lines still come out, with no rows after
  // them.
  const Result none = t.run({"scan", "src.txt", "--start", "nowhere"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "sessions: 0\nlines: 12\nencoding: windows-1251\n");
}

// Each way to pick a session prints what the window's view holds after the
// same buttons, line for line.
TEST(CliScanShow, ShowPrintsTheViewTheEngineFills) {
  struct Case {
    Args pick;
    // Null where the scan alone is enough: it leaves the first session in the view, which is what
    // --first must match.
    void (*press)(WorkingState&, Window&);
    std::string typed;  // the go-to field
    int offset;
  };
  const Case cases[] = {
      {{"--first"}, nullptr, "", 0},
      {{"--first", "--offset", "1"}, nullptr, "", 1},
      {{"--last"}, showLast, "", 0},
      {{"--session", "2"}, sieve::testing::click::goTo, "2", 0},
      {{"--session", "3", "--offset", "-2"}, sieve::testing::click::goTo, "3", -2},
      {{"--session=0x1"}, sieve::testing::click::goTo, "0x1", 0},
      {{"--session", "4"}, sieve::testing::click::goTo, "4", 0},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sourceLines(kDigest);
    h.scan("#S", "END", c.offset);
    if (c.press != nullptr) {
      // The scan has to come first, as the buttons pick from the table it fills, and the field has
      // to be set before goTo reads it.
      h.win.fields[Field::kGoToNumber] = c.typed;
      c.press(h.st, h.win);
    }
    Tool t;
    t.source(joinLines(kDigest));
    Args args = {"show", "src.txt", "--start", "#S", "--end", "END"};
    args.insert(args.end(), c.pick.begin(), c.pick.end());
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << c.pick[0] << " " << r.err;
    EXPECT_EQ(r.out, printed(h.win.view)) << c.pick[0];
  }
}

TEST(CliScanShow, ShowWritesTheViewLinesAsTheirBytes) {
  Tool t;
  t.source(joinLines(kDigest));
  // The last of the four lines depends on the end mark: without --end it holds source text here,
  // and with END session 2 leaves it empty.
  Result r = t.run({"show", "src.txt", "--start", "#S", "--first"});
  EXPECT_EQ(r.out, printed({"L2 #S", "body 2", "", "12 " + kMarta}));
  r = t.run({"show", "src.txt", "--start", "#S", "--end", "END", "--session", "2"});
  EXPECT_EQ(r.out, printed({"L6 #S", "body 6", "", ""}));
}

TEST(CliScanShow, OutputThatCannotBeWrittenIsAnError) {
  Tool t;
  t.source(joinLines(kDigest));
  // A table of many rows fails while it is written, long before the last
  // flush: the error is still the one its write met.
  std::string many;
  // Each line has the mark, so the table gets 20000 rows, the line "#S 0" giving "1\t1": about 218
  // kB of output.
  for (int i = 0; i < 20000; ++i) many += "#S " + std::to_string(i) + "\r\n";
  t.dir.write("many.txt", many);
  for (const Args& args : {Args{"scan", "src.txt", "--start", "#S"},
                           Args{"show", "src.txt", "--start", "#S", "--last"},
                           Args{"scan", "many.txt", "--start", "#S"}}) {
    // /dev/full is the Linux device that answers writes with ENOSPC, so no disk has to be filled.
    const Result r = runCli(t.dir.path(), args, "/dev/full");
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.err, "sieveline-cli: Disk full.\n") << args[1];
    // Without a standard output at all, nothing the tool opens takes its
    // place.
    testing::ToolOptions closed = testing::inFolder(t.dir.path().string());
    // A newly opened file gets the lowest free descriptor, so with 1 closed the source itself
    // could become standard output.
    closed.outClosed = true;
    Args withoutPresets = args;
    withoutPresets.push_back("--no-presets");
    const testing::ToolRun c = testing::runTool(SIEVELINE_CLI, withoutPresets, closed);
    EXPECT_EQ(c.status, 1) << args[1];
    EXPECT_EQ(c.err, "sieveline-cli: Standard output is closed.\n") << args[1];
  }
}

TEST(CliScanShow, ShowOutsideTheTableIsANotice) {
  Tool t;
  t.source(joinLines(kDigest));
  // The window's notice, then the file and the sessions it has.
  for (const char* n : {"0", "5", "-1", "99999999"}) {
    // The table holds sessions 1 to 4, so 0 and 5 lie just past its two ends. "-1" is read as the
    // value of --session, not as an option.
    const Result r = t.run({"show", "src.txt", "--start", "#S", "--session", n});
    EXPECT_EQ(r.status, 1) << n;
    EXPECT_EQ(r.out, "") << n;
    EXPECT_EQ(r.err, "sieveline-cli: This session not exist !!! (src.txt has 4 sessions)\n") << n;
  }
}

TEST(CliScanShow, SessionNumberThatIsNoNumberIsAConversionError) {
  Tool t;
  t.source(joinLines(kDigest));
  // This fails with status 1, unlike a bad --offset or --threads, which is a usage error with
  // status 2.
  const Result r = t.run({"show", "src.txt", "--start", "#S", "--session", "2x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "sieveline-cli: '2x' is not a valid integer value.\n");
}

TEST(CliScanShow, CyrillicMarksTypedInUtf8) {
  Tool t;
  t.source(joinLines({"x", "== " + kReklama + " ==", "a", kKonec + " 1", "b", kReklama, "c"}));
  Result r = t.run({"scan", "src.txt", "--start", kReklamaTyped});
  EXPECT_EQ(r.out, "sessions: 2\nlines: 7\nencoding: windows-1251\n1\t2\n2\t6\n");
  r = t.run({"show", "src.txt", "--start", kReklamaTyped, "--end", kKonecTyped, "--first"});
  EXPECT_EQ(r.out, printed({"== " + kReklama + " ==", "a", "", ""}));
}

TEST(CliScanShow, MissingFile) {
  for (const Args& args :
       {Args{"scan", "gone.txt", "--start", "#S"},
        Args{"show", "gone.txt", "--start", "#S", "--last"},
        Args{"export", "gone.txt", "--start", "#S"}, Args{"clean", "gone.txt", "--empty"}}) {
    // No source() call here: the folder has no gone.txt, and all four commands must report that in
    // the same words.
    Tool t;
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "sieveline-cli: gone.txt: File not found.\n") << args[0];
  }
  Tool t;
  const Result r = t.run({"scan", "/nonexistent", "--start", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: /nonexistent: File not found.\n");
}

}  // namespace
}  // namespace sieve
