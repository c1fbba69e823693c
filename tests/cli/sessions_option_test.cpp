// SPDX-License-Identifier: GPL-3.0-or-later
// export --sessions: a malformed list is a usage error before any file is
// read; a number past the table fails that file after its scan, writing
// nothing; overlapping ranges export each session once, in table order.
#include <gtest/gtest.h>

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

TEST(SessionsOption, AMalformedListIsAUsageErrorBeforeAnyFileIsRead) {
  TempDir dir;
  for (const std::string list :
       {"", "a", "1,,2", "1--", "-3", "0", "2-0", "3-1", "1-2-3", "+1", " 1", "1 ",
        "99999999999999999999", "4611686018427387904", "4611686018427387904-", "-"}) {
    // The file does not exist: a usage error comes first.
    const ToolRun r = runCliIn(dir, {"export", "missing.txt", "-s", "#S", "--sessions=" + list});
    EXPECT_EQ(r.status, 2) << "'" << list << "'";
    EXPECT_EQ(r.err, "sieveline-cli: --sessions: '" + list +
                         "' is no list of session numbers and ranges such as 5-100,200\n"
                         "Try 'sieveline-cli export --help' for more information.\n")
        << "'" << list << "'";
  }
}

TEST(SessionsOption, ChosenSessionsOnceInTableOrder) {
  TempDir dir;
  dir.write("s.txt", "#S 1\nA\n#S 2\nB\n#S 3\nC\n#S 4\nD\n");
  ASSERT_EQ(runCliIn(dir, {"export", "s.txt", "-s", "#S", "--line-ends", "lf"}).status, 0);
  const std::string full = readFile(dir.file("s_fil.txt"));
  // Sessions 1 to 3: the mark line, the body, an empty line, the trailer
  // (the body's line) and two empty lines.
  const auto session = [](int k) {
    const std::string letter(1, static_cast<char>('A' + k - 1));
    return "#S " + std::to_string(k) + "\n" + letter + "\n\n" + letter + "\n\n\n";
  };
  ASSERT_EQ(full.substr(0, session(1).size() * 3), session(1) + session(2) + session(3));
  const struct {
    std::string list;
    std::vector<int> sessions;
  } cases[] = {{"3,1", {1, 3}},
               {"2-3,1-2,3", {1, 2, 3}},
               {"4", {4}},
               {"1-4", {1, 2, 3, 4}},
               // Open at the end: to the last session.
               {"3-", {3, 4}},
               {"4-", {4}},
               {"2-,1", {1, 2, 3, 4}},
               {"1-2,2-", {1, 2, 3, 4}}};
  // Session 4, the last, reads on to the end: its bytes are what the full
  // export holds after the first three.
  const std::string fourth = full.substr(session(1).size() * 3);
  for (const auto& c : cases) {
    const ToolRun r =
        runCliIn(dir, {"export", "s.txt", "-s", "#S", "--line-ends", "lf", "--sessions", c.list});
    ASSERT_EQ(r.status, 0) << c.list << ": " << r.err;
    std::string want;
    for (const int k : c.sessions) want += k == 4 ? fourth : session(k);
    EXPECT_EQ(readFile(dir.file("s_fil.txt")), want) << c.list;
  }
}

TEST(SessionsOption, ANumberPastTheTableFailsThatFileAndWritesNothing) {
  TempDir dir;
  dir.write("a.txt", "#S 1\n#S 2\n#S 3\n");
  dir.write("b.txt", "#S 1\n");
  dir.write("b_fil.txt", "kept");
  const ToolRun r = runCliIn(dir, {"export", "a.txt", "b.txt", "-s", "#S", "--sessions", "2-3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "File \"a.txt\" was successfully filtered and saved as \"a_fil.txt\" !!!\n");
  EXPECT_EQ(r.err,
            "sieveline-cli: b.txt: There is no session 3 to export: the file has 1 sessions.\n");
  EXPECT_EQ(readFile(dir.file("b_fil.txt")), "kept");
  // A range to the last that starts past the table.
  const ToolRun open = runCliIn(dir, {"export", "a.txt", "b.txt", "-s", "#S", "--sessions", "3-"});
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(open.out, r.out);
  EXPECT_EQ(open.err, r.err);
  EXPECT_EQ(readFile(dir.file("b_fil.txt")), "kept");
}

}  // namespace
}  // namespace sieve
