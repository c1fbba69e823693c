// SPDX-License-Identifier: GPL-3.0-or-later
// export --each: every chosen session in a file of its own, named by the
// template, whose files joined in order are the full export; an existing
// file of a name replaced; a failure half way keeps the files already
// written and says how many they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::readFile;
using testing::runCliIn;
using testing::TempDir;
using testing::ToolRun;

std::string digest(int sessions) {
  std::string text = "intro\r\n";
  for (int i = 1; i <= sessions; ++i) text += "#S " + std::to_string(i) + "\r\nbody\r\n";
  return text;
}

TEST(EachSession, TheFilesJoinedAreTheFullExport) {
  TempDir dir;
  dir.write("d.txt", digest(12));
  ASSERT_EQ(runCliIn(dir, {"export", "d.txt", "-s", "#S", "--offset", "-1"}).status, 0);
  const std::string full = readFile(dir.file("d_fil.txt"));
  dir.write("d_05.txt", "an older file of that name");
  const ToolRun r = runCliIn(dir, {"export", "d.txt", "-s", "#S", "--offset", "-1", "--each"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "File \"d.txt\" was split into 12 files, one a session: \"d_01.txt\" to "
            "\"d_12.txt\" !!!\n");
  std::string joined;
  for (int k = 1; k <= 12; ++k) {
    const std::string name = std::string("d_") + (k < 10 ? "0" : "") + std::to_string(k) + ".txt";
    joined += readFile(dir.file(name));
  }
  EXPECT_EQ(joined, full);
  // A template, and a choice of sessions, numbered as in the table.
  const ToolRun t = runCliIn(dir, {"export", "d.txt", "-s", "#S", "--each", "--name",
                                   "{n}-of-{base}", "--sessions", "3,11"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("03-of-d")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("11-of-d")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("04-of-d")));
}

TEST(EachSession, AFileWithoutSessionsWritesNone) {
  TempDir dir;
  dir.write("d.txt", "no marks\r\n");
  const ToolRun r = runCliIn(dir, {"export", "d.txt", "-s", "#S", "--each"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File \"d.txt\" holds no session: no file was written !!!\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(EachSession, AFailureHalfWayKeepsTheFilesWritten) {
  TempDir dir;
  dir.write("d.txt", digest(3));
  std::filesystem::create_directory(dir.path() / "d_2.txt");  // no file can be made there
  const ToolRun r = runCliIn(dir, {"export", "d.txt", "-s", "#S", "--each"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "sieveline-cli: warning: 1 of the files were written before the failure\n"
            "sieveline-cli: " +
                dir.file("d_2.txt") + ": File access denied. It is a folder, not a file.\n");
  EXPECT_EQ(readFile(dir.file("d_1.txt")), "#S 1\r\nbody\r\n\r\nbody\r\n\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("d_3.txt")));
}

// The names of every file of the run, over all the sources, are known
// before the first is written: one that is another source, or that two
// sources would both write, refuses the command line and nothing is written.
TEST(EachSession, AFileOverAnotherSourceOrSharedByTwoIsRefusedFirst) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // after "export" and before "-s #S --each"
    std::vector<std::string> more;  // after it
    std::string err;
  } cases[] = {
      {"session 1 named as the second source",
       {"d.txt", "1.txt"},
       {"--name", "{n}.txt"},
       "sieveline-cli: 'd.txt' would be written over '1.txt'\n"},
      {"the default name of session 1 the second source",
       {"d.txt", "d_1.txt"},
       {},
       "sieveline-cli: 'd.txt' would be written over 'd_1.txt'\n"},
      {"the second source's session over the first source",
       {"1.txt", "d.txt"},
       {"--name", "{n}.txt"},
       "sieveline-cli: 'd.txt' would be written over '1.txt'\n"},
      {"two sources, one template without {base}",
       {"a.txt", "b.txt"},
       {"--name", "part{n}.txt", "-d", "out"},
       "sieveline-cli: 'a.txt' and 'b.txt' would both be written to part1.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("d.txt", "#S one\r\nbody a\r\n#S two\r\nbody b\r\n");
    const std::string precious = "precious 1\r\n#S x\r\n";
    for (const char* f : {"1.txt", "d_1.txt", "a.txt", "b.txt"}) dir.write(f, precious);
    std::filesystem::create_directory(dir.path() / "out");
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-s", "#S", "--each"});
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ToolRun r = runCliIn(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    for (const char* f : {"1.txt", "d_1.txt", "a.txt", "b.txt"}) {
      EXPECT_EQ(readFile(dir.file(f)), precious) << f;
    }
    // Nothing written: the six files and the folder, the folder empty.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              6);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out"));
  }
  {
    // One source, whose second session's file would be itself: refused
    // before the first file is written.
    TempDir one;
    const std::string text = "#S one\r\n#S two\r\n";
    one.write("2.txt", text);
    const ToolRun r = runCliIn(one, {"export", "2.txt", "-s", "#S", "--each", "--name", "{n}.txt"});
    EXPECT_EQ(r.status, 1);
    // Named as given, being the source.
    EXPECT_EQ(r.err, "sieveline-cli: 2.txt: The new file would overwrite the source file.\n");
    EXPECT_EQ(readFile(one.file("2.txt")), text);
    EXPECT_FALSE(std::filesystem::exists(one.file("1.txt")));
  }
  // Files of sources in two folders go into the one output folder: with
  // {base} they differ, without it the first of each clashes.
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "x");
  std::filesystem::create_directory(dir.path() / "y");
  dir.write("x/d.txt", "#S one\r\n");
  dir.write("y/e.txt", "#S two\r\n");
  const ToolRun clash =
      runCliIn(dir, {"export", "x/d.txt", "y/e.txt", "-s", "#S", "--each", "--name", "s{n}.txt"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err.substr(0, clash.err.find('\n') + 1),
            "sieveline-cli: 'x/d.txt' and 'y/e.txt' would both be written to s1.txt\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("s1.txt")));
  const ToolRun r = runCliIn(
      dir, {"export", "x/d.txt", "y/e.txt", "-s", "#S", "--each", "--name", "{base}{n}.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("d1.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("e1.txt")));
}

TEST(EachSession, UsageErrors) {
  TempDir dir;
  dir.write("d.txt", digest(2));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--name", "{n}.txt"}, "sieveline-cli: --name goes with --each\n"},
      {{"--each", "--name", "same.txt"},
       "sieveline-cli: --name: 'same.txt' must hold {n} and no /\n"},
      {{"--each", "--name", "a/{n}"}, "sieveline-cli: --name: 'a/{n}' must hold {n} and no /\n"},
      {{"--each", "-o", "x.txt"}, "sieveline-cli: --each and --output: give one of them\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"export", "d.txt", "-s", "#S"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = runCliIn(dir, args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
  }
}

}  // namespace
}  // namespace sieve
