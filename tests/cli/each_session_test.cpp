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
