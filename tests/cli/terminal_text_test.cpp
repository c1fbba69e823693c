// SPDX-License-Identifier: GPL-3.0-or-later
// show writes the session's lines in the locale's character set on a
// terminal (a pseudo-terminal here), the source's bytes under C and POSIX,
// to a pipe, and with --raw; --utf8 converts wherever it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::inFolder;
using testing::runTool;
using testing::TempDir;
using testing::ToolOptions;

// The tool's standard output on a pseudo-terminal that passes bytes as
// they are (no LF to CR LF), under the locale `lcAll`.
std::string onTerminal(const TempDir& dir, const std::string& lcAll,
                       const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  EXPECT_EQ(::openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(master);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::setenv("LC_ALL", lcAll.c_str(), 1);
    std::vector<std::string> argv = {SIEVELINE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(SIEVELINE_CLI, cargs.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lcAll;
  return out;
}

TEST(TerminalText, TheLocalesCharacterSetOnATerminalOnly) {
  TempDir dir;
  // "#S" then "Привет" in windows-1251, and in UTF-8.
  const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";
  const std::string utf8 = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";
  dir.write("d.txt", "#S\r\n" + cp1251 + "\r\n");
  const std::vector<std::string> show = {"show",    "d.txt",      "-s",    "#S",
                                         "--first", "--encoding", "cp1251"};
  const auto with = [&](std::vector<std::string> args, const std::string& extra) {
    if (!extra.empty()) args.push_back(extra);
    return args;
  };
  // The session, an empty line, the trailer (empty: the file has ended)
  // and one empty line more, as the view shows them.
  const std::string inUtf8 = "#S\n" + utf8 + "\n\n\n\n";
  const std::string asBytes = "#S\n" + cp1251 + "\n\n\n\n";
  const struct {
    const char* where;
    std::string lcAll, option, want;
    bool terminal;
  } cases[] = {
      {"a UTF-8 terminal", "C.UTF-8", "", inUtf8, true},
      {"a terminal under C", "C", "", asBytes, true},
      {"a terminal under POSIX", "POSIX", "", asBytes, true},
      {"a terminal, --raw", "C.UTF-8", "--raw", asBytes, true},
      {"a terminal under C, --utf8", "C", "--utf8", inUtf8, true},
      {"a pipe", "C.UTF-8", "", asBytes, false},
      {"a pipe, --utf8", "C.UTF-8", "--utf8", inUtf8, false},
  };
  for (const auto& c : cases) {
    std::string got;
    if (c.terminal) {
      got = onTerminal(dir, c.lcAll, with(show, c.option));
    } else {
      got = runTool("/usr/bin/env",
                    with({"LC_ALL=" + c.lcAll, SIEVELINE_CLI, "show", "d.txt", "-s", "#S",
                          "--first", "--encoding", "cp1251"},
                         c.option),
                    inFolder(dir.path().string()))
                .out;
    }
    EXPECT_EQ(got, c.want) << c.where;
  }
  const testing::ToolRun both =
      runTool(SIEVELINE_CLI, with(with(show, "--raw"), "--utf8"), inFolder(dir.path().string()));
  EXPECT_EQ(both.status, 2);
  EXPECT_TRUE(both.err.starts_with("sieveline-cli: --utf8 and --raw: give one of them\n"))
      << both.err;
}

}  // namespace
}  // namespace sieve
