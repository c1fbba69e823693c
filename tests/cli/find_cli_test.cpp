// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli find and export --containing, run as a program: the lines
// and counts it prints, one file and many, its grep-like exit statuses, the
// refusals, and the export of just the sessions found.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"
#include "text/encoding.h"

namespace sieve {
namespace {

using testing::readFile;
using testing::runTool;
using testing::TempDir;
using testing::ToolOptions;
using testing::ToolRun;

std::string cp1251(const std::string& utf8) { return encode(utf8, Encoding::kWindows1251).value(); }

// Three sessions: a wife in the first, a neighbour and a WIFE in the second,
// nothing in the third.
const std::string kSource =
    cp1251("#S one\r\nМоя жена\r\n#S two\r\nсосед\r\nЖЕНА и сосед\r\n#S three\r\nничего\r\n");

class FindCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C", 1);  // the messages in English
    src = dir.write("src.txt", kSource);
  }
  ToolRun run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--no-presets", "-s", "#S"});
    args.insert(args.begin(), "find");
    return runTool(SIEVELINE_CLI, args);
  }
  TempDir dir;
  std::string src;
};

TEST_F(FindCli, PrintsEachSessionFoundAndExitsAsGrep) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {{"--containing", "жена"}, "1\t1\t#S one\n", 0},
      {{"--containing", "жена", "-i"}, "1\t1\t#S one\n2\t3\t#S two\n", 0},
      {{"--containing", "жена", "-i", "--not-containing", "сосед"}, "1\t1\t#S one\n", 0},
      {{"--containing", "жена", "--containing", "сосед", "-i"}, "2\t3\t#S two\n", 0},
      {{"--regex", "--containing", "^ЖЕН|^мо", "-i", "-c"}, "2\n", 0},
      {{"--containing", "соседка"}, "", 1},
      {{"--containing", "соседка", "--count"}, "0\n", 1},
      // No term that must occur: the sessions without the others.
      {{"--not-containing", "жена"}, "2\t3\t#S two\n3\t6\t#S three\n", 0},
      {{"--not-containing", "жена", "-i", "--not-containing", "ничего"}, "", 1},
      // The first shown line follows the offset.
      {{"--containing", "ничего", "--offset", "1", "--utf8"}, "3\t7\tничего\n", 0},
      {{"--containing", "ничего", "--offset", "1"}, "3\t7\t" + cp1251("ничего") + "\n", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(src);
    const ToolRun r = run(args);
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(FindCli, ManyFilesAreNamedAndAFailureMakesTwo) {
  const std::string other = dir.write("other.txt", cp1251("#S a\r\nсосед\r\n"));
  ToolRun r = run({"--containing", "сосед", src, other});
  EXPECT_EQ(r.out, src + ":2\t3\t#S two\n" + other + ":1\t1\t#S a\n");
  EXPECT_EQ(r.status, 0);
  r = run({"--containing", "жена", "--count", src, other});
  EXPECT_EQ(r.out, src + ":1\n" + other + ":0\n");
  EXPECT_EQ(r.status, 0);
  // A file that cannot be read is reported, the others go on, and the
  // status is 2 even though a session matched.
  const std::string missing = dir.file("missing.txt");
  r = run({"--containing", "жена", src, missing});
  EXPECT_EQ(r.out, src + ":1\t1\t#S one\n");
  EXPECT_EQ(r.err, "sieveline-cli: " + missing + ": File not found.\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(FindCli, RefusalsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--regex", "--containing", "ж(", src},
       "sieveline-cli: The regular expression \"ж(\" is wrong at offset 2: missing closing "
       "parenthesis"},
      {{src}, "sieveline-cli: find needs at least one --containing TERM"},
      {{"--containing", "", src}, "sieveline-cli: a TERM to find is empty"},
      {{"--containing", "«x»", "--encoding", "koi8r", src},
       "sieveline-cli: The text \"«x»\" has no form in KOI8-R"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.firstLine + "\nTry 'sieveline-cli find --help' for more information.\n");
  }
  // -i alone means nothing to an export.
  const ToolRun r = runTool(SIEVELINE_CLI, {"export", "--no-presets", "-s", "#S", "-i", src});
  EXPECT_EQ(r.status, 2);
}

// Word forms and the other keyboard layout: the sessions found, the offer
// of the other layout on standard error with the status of none found, and
// the dictionary's absence.
TEST_F(FindCli, WordFormsAndTheOtherLayout) {
  const std::string forms =
      dir.write("forms.txt", cp1251("#S one\r\nс жёнами\r\n#S two\r\nон женатый\r\n#S three\r\n"
                                    "пять человек\r\n#S four\r\nпривет\r\n"));
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  const std::string offer =
      "sieveline-cli: warning: no session holds \"ghbdtn\"; «привет» is in 1 sessions "
      "(--any-layout)\n";
  const Case cases[] = {
      {{"--forms", "--containing", "жена"}, "1\t1\t#S one\n", "", 0},
      // As a text in any case it is also in женатый.
      {{"--containing", "жена", "-i"}, "1\t1\t#S one\n2\t3\t#S two\n", "", 0},
      {{"--forms", "--containing", "ЛЮДИ", "-c"}, "1\n", "", 0},
      {{"--forms", "--containing", "пять людей", "--not-containing", "жена"},
       "3\t5\t#S three\n",
       "",
       0},
      {{"--containing", "ghbdtn"}, "", offer, 1},
      {{"--containing", "ghbdtn", "-c"}, "0\n", offer, 1},
      {{"--containing", "ghbdtn", "--any-layout"}, "4\t7\t#S four\n", "", 0},
      {{"--containing", "ghbdtn", "--any-layout", "--forms"}, "4\t7\t#S four\n", "", 0},
      // No offer when the twin finds nothing either.
      {{"--containing", "ntcn"}, "", "", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(forms);
    const ToolRun r = run(args);
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
  }
  // The export takes the query as the find does.
  const std::string out = (dir.path() / "forms-out").string();
  std::filesystem::create_directory(out);
  const ToolRun exported = runTool(SIEVELINE_CLI, {"export", "--no-presets", "-s", "#S", "-d", out,
                                                   "--forms", "--containing", "человек", forms});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(readFile(out + "/forms_fil.txt"), cp1251("#S three\r\nпять человек\r\n\r\n"
                                                     "пять человек\r\n\r\n\r\n"));
  // Without the dictionary the search by forms fails, naming it; the others
  // work.
  ToolOptions without;
  without.environment = {"DICPATH=" + dir.path().string()};
  ToolRun r = runTool(
      SIEVELINE_CLI, {"find", "--no-presets", "-s", "#S", "--forms", "--containing", "жена", forms},
      without);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("The word forms need the dictionary \"" + dir.file("ru_RU.aff") + "\""),
            std::string::npos)
      << r.err;
  r = runTool(SIEVELINE_CLI, {"find", "--no-presets", "-s", "#S", "--containing", "жён", forms},
              without);
  EXPECT_EQ(r.status, 0) << r.err;
}

// A result that does not reach standard output is a failure, 2 as grep
// says trouble, whether a session matched or none did (1 would say none
// matched); a missing file is said before the want of a start mark.
TEST_F(FindCli, TroubleIsTwo) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string outPath;  // standard output to this file, else closed
    std::string err;
  };
  const Case cases[] = {
      {"a full disk", {"--containing", "жена", src}, "/dev/full", "sieveline-cli: Disk full.\n"},
      {"a full disk, none matched",
       {"--containing", "соседка", "-c", src},
       "/dev/full",
       "sieveline-cli: Disk full.\n"},
      {"standard output closed",
       {"--containing", "жена", src},
       "",
       "sieveline-cli: Standard output is closed.\n"},
      {"standard output closed, none matched",
       {"--containing", "соседка", "-c", src},
       "",
       "sieveline-cli: Standard output is closed.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find", "--no-presets", "-s", "#S"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::ToolOptions options;
    options.outPath = c.outPath;
    options.outClosed = c.outPath.empty();
    const ToolRun r = runTool(SIEVELINE_CLI, args, options);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  const std::string missing = dir.file("missing.txt");
  const ToolRun r = runTool(SIEVELINE_CLI, {"find", "--no-presets", missing, "--containing", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sieveline-cli: " + missing + ": File not found.\n");
}

TEST_F(FindCli, ExportWritesJustTheSessionsFound) {
  const std::string out = (dir.path() / "out").string();
  std::filesystem::create_directory(out);
  const auto exportWith = [&](std::vector<std::string> query) {
    std::vector<std::string> args = {"export", "--no-presets", "-s", "#S", "-d", out, src};
    args.insert(args.end(), query.begin(), query.end());
    return runTool(SIEVELINE_CLI, args);
  };
  ToolRun r = exportWith({"--containing", "сосед", "--regex", "--not-containing", "^моя", "-i"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File \"src.txt\": 1 of 3 sessions were saved as \"src_fil.txt\" !!!\n");
  EXPECT_EQ(readFile(out + "/src_fil.txt"),
            cp1251("#S two\r\nсосед\r\nЖЕНА и сосед\r\n\r\nЖЕНА и сосед\r\n\r\n\r\n"));
  // None found: the empty export, as one of no sessions.
  r = exportWith({"--containing", "соседка"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File \"src.txt\": 0 of 3 sessions were saved as \"src_fil.txt\" !!!\n");
  EXPECT_EQ(readFile(out + "/src_fil.txt"), "");
  // A pattern that does not compile writes nothing.
  std::filesystem::remove(out + "/src_fil.txt");
  r = exportWith({"--regex", "--containing", "(("});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(std::filesystem::exists(out + "/src_fil.txt"));
}

// A query with a choice by number writes the sessions of both; with one
// file a session, the files of the sessions found only.
TEST_F(FindCli, TheQueryWithSessionsByNumberOrAFileEach) {
  const std::string out = (dir.path() / "out").string();
  std::filesystem::create_directory(out);
  const std::string two = cp1251("#S two\r\nсосед\r\nЖЕНА и сосед\r\n\r\nЖЕНА и сосед\r\n\r\n\r\n");
  ToolRun r = runTool(SIEVELINE_CLI, {"export", "--no-presets", "-s", "#S", "-d", out, src,
                                      "--containing", "жена", "-i", "--sessions", "2-3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File \"src.txt\": 1 of 3 sessions were saved as \"src_fil.txt\" !!!\n");
  EXPECT_EQ(readFile(out + "/src_fil.txt"), two);

  r = runTool(SIEVELINE_CLI, {"export", "--no-presets", "-s", "#S", "-d", out, src, "--containing",
                              "жена", "-i", "--each"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(out + "/src_1.txt"), cp1251("#S one\r\nМоя жена\r\n\r\nМоя жена\r\n\r\n\r\n"));
  EXPECT_EQ(readFile(out + "/src_2.txt"), two);
  EXPECT_FALSE(std::filesystem::exists(out + "/src_3.txt"));
}

TEST_F(FindCli, MarksThatArePatterns) {
  // "^#S t" starts sessions two and three only; as a text it starts none.
  ToolRun r = runTool(SIEVELINE_CLI, {"scan", "--no-presets", "--mark-regex", "-s", "^#S t", src});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sessions: 2\nlines: 7\nencoding: windows-1251\n1\t3\n2\t6\n");
  r = runTool(SIEVELINE_CLI, {"scan", "--no-presets", "-s", "^#S t", src});
  EXPECT_EQ(r.out, "sessions: 0\nlines: 7\nencoding: windows-1251\n");
  r = runTool(SIEVELINE_CLI, {"find", "--no-presets", "--mark-regex", "-s", "^#S t", "-e", "^ЖЕН",
                              "--containing", "сосед", src});
  EXPECT_EQ(r.out, "1\t3\t#S two\n");  // its body ends above «ЖЕНА и сосед»
  r = runTool(SIEVELINE_CLI, {"scan", "--no-presets", "--mark-regex", "-s", "#S(", src});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "sieveline-cli: The regular expression \"#S(\" is wrong at offset 3: missing closing "
            "parenthesis\nTry 'sieveline-cli scan --help' for more information.\n");
}

// The lines of the issue that the tool once answered wrongly: a pattern sees
// a line of 17 MiB whole (its anchors nowhere inside it, a match 200 000
// bytes long found), and a mark pattern one of 2 MiB.
TEST_F(FindCli, PatternsSeeALongLineWhole) {
  std::string spans(17 << 20, 'x');
  spans[5000000] = 'b';
  spans[5200000] = 'c';
  const std::string a = dir.write(
      "a.txt", "#S 1\nb" + std::string(17 << 20, 'a') + "b\n#S 2\n" + spans + "\n#S 3\nab\n");
  struct Case {
    const char* pattern;
    const char* count;
  };
  // Only «ab» of session 3 begins with a, and no a stands after b at a word's
  // edge or ends a line.
  for (const Case& c : {Case{"^a", "1\n"}, Case{"a$", "0\n"}, Case{"\\Aa", "1\n"},
                        Case{"\\ba", "1\n"}, Case{"bx+c", "1\n"}, Case{"^b", "1\n"}}) {
    for (const char* threads : {"1", "3"}) {
      const ToolRun r =
          runTool(SIEVELINE_CLI, {"find", "--no-presets", "-s", "#S", "--regex", "--containing",
                                  c.pattern, "-c", "--threads", threads, a});
      EXPECT_EQ(r.out, c.count) << c.pattern << ", threads " << threads << ": " << r.err;
    }
  }
  const std::string m =
      dir.write("m.txt", "S one\nbody\nx" + std::string(2 << 20, 'S') + "\nS two\nbody\nx" +
                             std::string(2 << 20, 'E') + "\nafter\n");
  ToolRun r = runTool(SIEVELINE_CLI, {"scan", "--no-presets", "--mark-regex", "-s", "^S", m});
  EXPECT_EQ(r.out, "sessions: 2\nlines: 7\nencoding: windows-1251\n1\t1\n2\t4\n") << r.err;
  // "^E" does not end session 2 at «xEEE…»: its body reaches «after».
  r = runTool(SIEVELINE_CLI, {"find", "--no-presets", "--mark-regex", "-s", "^S", "-e", "^E",
                              "--containing", "after", "-c", m});
  EXPECT_EQ(r.out, "1\n") << r.err;
}

// A source that grows while the find reads it (a log still written) fails
// the find as it fails the export, on one thread and shared: status 2, the
// message, and no answer printed.
TEST_F(FindCli, ASourceThatChangesWhileReadFailsTheFind) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += i % 2 == 0 ? "#S session\r\n" : "needle line\r\n";
  const std::string big = dir.write("big.txt", bytes);
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    std::atomic<bool> stop{false};
    std::thread appender([&] {
      while (!stop.load()) {
        std::ofstream(big, std::ios::app | std::ios::binary) << "#S more\r\n";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    const ToolRun r =
        runTool(SIEVELINE_CLI, {"find", "--no-presets", "-s", "#S", big, "--containing", "needle",
                                "-c", "--threads", threads});
    stop = true;
    appender.join();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sieveline-cli: " + big + ": The source file changed while it was read.\n");
  }
}

}  // namespace
}  // namespace sieve
