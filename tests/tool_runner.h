// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the tests start a program and capture what it writes: the
// command-line tool, for its own suite (tests/cli) and for the fault tests
// (tests/faults), with its output in files or on a terminal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures.h"

namespace sieve::testing {

// How a run of a program ended: its exit status (-1 when it did not exit),
// the signal that ended it (0 when none did), and what it wrote to its
// standard output and error, and to its terminal when it had one.
struct ToolRun {
  int status = -1;
  int signal = 0;
  std::string out, err;
  std::string terminal;  // ToolOptions::terminal: what reached the terminal
};

// How a program is started: the folder it starts in (a path, or an open
// folder, which may have been removed since), its environment, limits, and
// where its output goes.
struct ToolOptions {
  std::string folder;         // empty: the test's own
  int folderFd = -1;          // when not -1, this folder instead
  uint64_t addressSpace = 0;  // RLIMIT_AS, when not 0
  // When not 0, a run still going after this many seconds ends by SIGALRM:
  // a program that blocks fails its test instead of hanging it.
  unsigned alarmSeconds = 0;
  // When not empty, standard output goes to this file (/dev/full too), and
  // is not read back into ToolRun::out (an output of gigabytes).
  std::string outPath;
  // Changes to the test's environment, in order: "NAME=VALUE" sets NAME,
  // "NAME" alone unsets it.
  std::vector<std::string> environment;
  // When kErr or kOutAndErr, standard error (and with kOutAndErr standard
  // output too) is a pseudo-terminal of 80 columns and 24 rows, the
  // program's controlling terminal; ToolRun::terminal gets what it wrote
  // there, and ToolRun::err (or out) stays empty.
  enum Terminal { kNone, kErr, kOutAndErr };
  Terminal terminal = kNone;
  // Standard output a pipe whose reading end is closed.
  bool outToClosedPipe = false;
  // No standard output at all, as ">&-" leaves it.
  bool outClosed = false;
  // Signals ignored when the program starts, as nohup or a shell's
  // background job leaves them.
  std::vector<int> ignored;
  // RLIMIT_FSIZE, when not 0 (ulimit -f).
  uint64_t fileSize = 0;
  // When not 0, the program runs as this user (and its group): only root
  // may start it so.
  uid_t user = 0;
  gid_t group = 0;
};

// The options of a run that starts in `folder`, the others as they are.
inline ToolOptions inFolder(std::string folder) {
  ToolOptions options;
  options.folder = std::move(folder);
  return options;
}

// A program started with standard input from /dev/null, the default action
// for every signal and none blocked; its output and errors go to files, so
// that neither can block the other.
class ToolProcess {
 public:
  ToolProcess(const std::string& program, const std::vector<std::string>& args,
              const ToolOptions& options = {});
  // A process not waited for is killed.
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it has ended (and so is reaped).
  bool ended();
  // Stops it with SIGSTOP; returns once it is stopped, or false when it
  // ended first.
  bool pause();
  void resume();
  // Waits for the end; on a terminal, reads what reaches it until the
  // program and its children have all let it go.
  ToolRun wait();

 private:
  bool reap(int flags);

  TempDir capture_;
  bool outRead_ = true;  // whether wait() reads standard output back
  int terminal_ = -1;    // the pseudo-terminal's master side, when there is one
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wstatus_ = 0;
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options = {});

// `program` where the user `user` (group `group`) may run it: a clone in a
// folder of mode 0700, such as root's home, keeps the build tree from every
// other user, so a copy is made in a new folder of the system's temporary
// folder, open to all (the program needs nothing else of the build tree in
// the program's own language). The copy is removed with this object.
class ProgramFor {
 public:
  ProgramFor(const std::string& program, uid_t user, gid_t group);
  // The path to run; empty when the user cannot run even the copy.
  const std::string& path() const { return path_; }
  // Why the path is empty.
  const std::string& whyNot() const { return whyNot_; }

 private:
  TempDir folder_;
  std::string path_;
  std::string whyNot_;
};

#ifdef SIEVELINE_CLI
// The command-line tool (SIEVELINE_CLI, which the test program defines)
// run in the folder `dir`.
inline ToolRun runCliIn(const TempDir& dir, const std::vector<std::string>& args) {
  ToolOptions options;
  options.folder = dir.path().string();
  return runTool(SIEVELINE_CLI, args, options);
}
#endif

}  // namespace sieve::testing
