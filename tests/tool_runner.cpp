// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/tool_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

// Runs a program in a forked child and gathers how it ended and what it wrote. The constructor
// prepares strings, paths and the terminal, forks, and lets the child set itself up before execve;
// a setup step that is checked and fails ends the child with status 127. wait() empties the
// terminal first, then reaps the child, then reads the captured files. reap() alone records the
// end in reaped_ and wstatus_, and signals are sent only before that, since a reaped pid may be
// given to another process. ProgramFor forks separately, to try out another user's access.
extern char** environ;

namespace sieve::testing {

namespace {

// The test's environment with `changes` made to it.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
  // Changes apply in order and each first removes the old entry, so "A=1" then "A=2" leaves a
  // single A.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    // Without '=' find() gives npos, and substr then takes the whole string as the name.
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&name](const std::string& v) {
      // The '=' must stand right after the name: for PATH this drops "PATH=/bin" but keeps
      // "PATHS=x". The size is compared first so that the index stays in range.
      return v.size() > name.size() && v[name.size()] == '=' && v.starts_with(name);
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The result points into `strings`, which must stay alive and unchanged while it is used. execve
// finds the end of each list by the null pointer.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ToolProcess::ToolProcess(const std::string& program, const std::vector<std::string>& args,
                         const ToolOptions& options) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe there.
  const std::string outPath = options.outPath.empty() ? capture_.file("out") : options.outPath;
  const std::string errPath = capture_.file("err");
  // Read back only when the child makes the file "out" in capture_. With outClosed it still makes
  // that file before closing descriptor 1.
  outRead_ = options.outPath.empty() && options.terminal != ToolOptions::kOutAndErr &&
             !options.outToClosedPipe;
  // By convention the first argument is the program itself.
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(argStrings);
  std::vector<std::string> envStrings = environmentWith(options.environment);
  std::vector<char*> envp = pointers(envStrings);
  // Soft and hard limits are equal, so a program without privileges cannot raise them again.
  const rlimit limit = {options.addressSpace, options.addressSpace};
  const rlimit fileSize = {options.fileSize, options.fileSize};
  const rlimit noCore = {0, 0};
  int slave = -1;
  if (options.terminal != ToolOptions::kNone) {
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 24;
    if (::openpty(&terminal_, &slave, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
  }

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The parent leaves here; everything below runs in the child alone and ends in execve or _exit,
  // never in a return to the test.
  if (pid_ > 0) {
    if (slave >= 0) ::close(slave);  // so that the reads end when the program's copies close
    return;
  }

  // The signal mask and ignored signals survive execve, so what the test runner left there would
  // otherwise reach the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  // The calls for SIGKILL and SIGSTOP fail, which does no harm: their action cannot be changed.
  // This loop must come before the one that ignores signals, or it would undo it.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  struct sigaction ign;
  std::memset(&ign, 0, sizeof ign);
  ign.sa_handler = SIG_IGN;
  for (int sig : options.ignored) ::sigaction(sig, &ign, nullptr);
  // A signal that dumps core (SIGQUIT) leaves no core file in the folder.
  ::setrlimit(RLIMIT_CORE, &noCore);
  const int in = ::open("/dev/null", O_RDONLY);
  int out = -1;
  if (options.terminal == ToolOptions::kOutAndErr) {
    out = slave;
  } else if (options.outToClosedPipe) {
    int ends[2];
    if (::pipe(ends) == 0) {
      ::close(ends[0]);
      // With no reader left, a write raises SIGPIPE, or fails with EPIPE when that signal is
      // ignored.
      out = ends[1];
    }
  } else {
    // Opened before the change of folder and user, so a relative outPath is taken from the test's
    // own folder and the file is opened with the test's rights.
    out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const int err = slave >= 0 ? slave : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Only a session leader can take a controlling terminal, so setsid comes first. It succeeds
  // because a newly forked child leads no process group.
  if (slave >= 0 && (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0)) ::_exit(127);
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0) {
    ::_exit(127);
  }
  // Closed only after the dup2 calls, as they would open descriptor 1 again.
  if (options.outClosed) ::close(1);
  // An open folder goes before a path, and fchdir needs no name, so it can enter a folder already
  // removed. With neither given the child stays where it is.
  if (options.folderFd >= 0 ? ::fchdir(options.folderFd) != 0
                            : !options.folder.empty() && ::chdir(options.folder.c_str()) != 0) {
    ::_exit(127);
  }
  if (options.addressSpace != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
  if (options.fileSize != 0 && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(127);
  // The user is changed last: after setuid the process would lack the right to change its groups.
  if (options.user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(options.group) != 0 ||
                            ::setuid(options.user) != 0)) {
    ::_exit(127);
  }
  // A pending alarm survives execve, so the time also counts for the program.
  if (options.alarmSeconds != 0) ::alarm(options.alarmSeconds);
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait is for an end already on its way; without
    // it a zombie would remain.
    reap(0);
  }
  if (terminal_ >= 0) ::close(terminal_);
}

// True only when the end has been recorded. False covers a child still running under WNOHANG, one
// that is stopped, and a failed waitpid.
bool ToolProcess::reap(int flags) {
  for (;;) {
    int ws = 0;
    const pid_t r = ::waitpid(pid_, &ws, flags);
    if (r < 0 && errno == EINTR) continue;
    if (r != pid_) return false;
    if (WIFEXITED(ws) || WIFSIGNALED(ws)) {
      reaped_ = true;
      wstatus_ = ws;
      return true;
    }
    return false;  // stopped
  }
}

// Once reaped, the pid must not be waited for again, so the recorded answer comes first.
bool ToolProcess::ended() { return reaped_ || reap(WNOHANG); }

bool ToolProcess::pause() {
  if (reaped_) return false;
  ::kill(pid_, SIGSTOP);
  // Returns at the stop, or at the end when the process ended first.
  return !reap(WUNTRACED);
}

void ToolProcess::resume() {
  if (!reaped_) ::kill(pid_, SIGCONT);
}

ToolRun ToolProcess::wait() {
  ToolRun r;
  if (terminal_ >= 0) {
    // Read while the program runs: a full terminal would block its writes.
    char buf[256];
    for (;;) {
      const ssize_t n = ::read(terminal_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EIO once every copy of the other side is closed
      r.terminal.append(buf, static_cast<size_t>(n));
    }
  }
  // An earlier ended() or pause() may have reaped the child already; its status is then still in
  // wstatus_.
  if (!reaped_) reap(0);
  if (reaped_ && WIFEXITED(wstatus_)) r.status = WEXITSTATUS(wstatus_);
  if (reaped_ && WIFSIGNALED(wstatus_)) r.signal = WTERMSIG(wstatus_);
  // Read after the reap, when the program itself can write no more.
  if (outRead_) r.out = readFile(capture_.file("out"));
  // With a terminal, standard error went there and no file "err" was made.
  if (terminal_ < 0) r.err = readFile(capture_.file("err"));
  return r;
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options) {
  // The temporary object lives until wait() has returned, so its files are still there to be read.
  return ToolProcess(program, args, options).wait();
}

ProgramFor::ProgramFor(const std::string& program, uid_t user, gid_t group) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path copy = folder_.path() / fs::path(program).filename();
  fs::copy_file(program, copy, ec);
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
  // The new folder must be opened as well: without execute permission on it, other users could not
  // reach the copy.
  if (!ec) fs::permissions(folder_.path(), open, ec);
  if (!ec) fs::permissions(copy, open, ec);
  if (ec) {
    whyNot_ = "cannot copy " + program + ": " + ec.message();
    return;
  }
  // Whether the user may run it where it is now: the folders above it may
  // still be closed to them (TMPDIR in a folder of mode 0700).
  const pid_t pid = ::fork();
  if (pid == 0) {
    // access() judges by the real user, which setuid called by root changes along with the
    // effective one.
    const bool runs = ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0 &&
                      ::access(copy.c_str(), X_OK) == 0;
    ::_exit(runs ? 0 : 1);
  }
  int ws = 0;
  // Repeats only when a signal interrupts the wait. A failed fork skips it and ends in the branch
  // that fills whyNot_.
  while (pid > 0 && ::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  if (pid > 0 && WIFEXITED(ws) && WEXITSTATUS(ws) == 0) {
    path_ = copy.string();
  } else {
    whyNot_ = "user " + std::to_string(user) + " cannot run " + copy.string() +
              ": a folder above it is closed to them";
  }
}

}  // namespace sieve::testing
