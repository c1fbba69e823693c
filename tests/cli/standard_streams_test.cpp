// SPDX-License-Identifier: GPL-3.0-or-later
// FILE "-" reads standard input, from a pipe or a FIFO, kept for the
// commands that read their source twice; its outputs are named after
// "stdin". -o names the new file; -o - writes it to standard output, the
// messages to standard error, and a closed pipe ends the run by SIGPIPE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/fault_support.h"
#include "tests/fixtures.h"

extern char** environ;

namespace sieve {
namespace {

using testing::inFolder;
using testing::readFile;
using testing::runTool;
using testing::TempDir;
using testing::ToolOptions;
using testing::ToolRun;

struct Piped {
  int status = -1, signal = 0;
  std::string out, err;
};

// How the input comes: through a pipe, a FIFO, or from a regular file
// (which the tool reads where it is).
enum class Feed { kPipe, kFifo, kFile };

// The tool in `dir` with `input` on its standard input through a pipe or a
// FIFO; with `readOut` false, standard output is a pipe closed before the
// tool writes (and standard input must be large enough to keep it busy).
Piped runPiped(const TempDir& dir, const std::vector<std::string>& args, const std::string& input,
               Feed feed = Feed::kPipe, bool readOut = true) {
  int in[2], out[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  const TempDir own;  // the errors and the FIFO, apart from the tool's folder
  const std::string errPath = own.file("err");
  const std::string fifo = own.file("fifo");
  if (feed == Feed::kFifo) {
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  const std::string file = own.write("input", input);
  // The input is written by a thread of its own, started first: a FIFO's
  // opens wait for each other, and neither pipe may block the other. A
  // reader gone early makes the writes fail, not kill.
  std::thread writer([&] {
    const sighandler_t old = ::signal(SIGPIPE, SIG_IGN);
    const int fd = feed == Feed::kFifo   ? ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC)
                   : feed == Feed::kFile ? -1
                                         : in[1];
    for (size_t done = 0; fd >= 0 && done < input.size();) {
      const ssize_t k = ::write(fd, input.data() + done, input.size() - done);
      if (k <= 0) break;
      done += static_cast<size_t>(k);
    }
    if (fd >= 0) ::close(fd);
    ::signal(SIGPIPE, old);
  });
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed == Feed::kFifo) {
    posix_spawn_file_actions_addopen(&actions, 0, fifo.c_str(), O_RDONLY, 0);
  } else if (feed == Feed::kFile) {
    posix_spawn_file_actions_addopen(&actions, 0, file.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> argv = {SIEVELINE_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, SIEVELINE_CLI, &actions, &attr, cargs.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  if (feed != Feed::kPipe) ::close(in[1]);
  ::close(out[1]);
  if (!readOut) ::close(out[0]);
  Piped r;
  if (readOut) {
    char buf[65536];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
      r.out.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  writer.join();
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.err = readFile(errPath);
  return r;
}

const std::string kDigest = "#S one\na\n#S two\nb\n";

TEST(StandardStreams, StandardInputFromAPipeAFifoOrAFile) {
  for (const Feed feed : {Feed::kPipe, Feed::kFifo, Feed::kFile}) {
    TempDir dir;
    dir.write("d.txt", kDigest);
    const ToolRun plain =
        runTool(SIEVELINE_CLI, {"scan", "d.txt", "-s", "#S"}, inFolder(dir.path().string()));
    Piped r = runPiped(dir, {"scan", "-", "-s", "#S"}, kDigest, feed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    // The export reads it twice; its output is named after stdin.
    r = runPiped(dir, {"export", "-", "-s", "#S"}, kDigest, feed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "File \"stdin\" was successfully filtered and saved as \"stdin_fil.txt\" !!!\n");
    ASSERT_EQ(runTool(SIEVELINE_CLI, {"export", "d.txt", "-s", "#S"}, inFolder(dir.path().string()))
                  .status,
              0);
    EXPECT_EQ(readFile(dir.file("stdin_fil.txt")), readFile(dir.file("d_fil.txt")));
    r = runPiped(dir, {"clean", "-", "-t", "a", "-o", "kept.txt"}, kDigest, feed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("kept.txt")), "#S one\r\n#S two\r\nb\r\n");
  }
}

TEST(StandardStreams, OutputToStandardOutput) {
  TempDir dir;
  dir.write("d.txt", kDigest);
  ASSERT_EQ(
      runTool(SIEVELINE_CLI, {"export", "d.txt", "-s", "#S"}, inFolder(dir.path().string())).status,
      0);
  const Piped r = runPiped(dir, {"export", "-", "-s", "#S", "-o", "-"}, kDigest);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, readFile(dir.file("d_fil.txt")));
  EXPECT_EQ(r.err, "File \"stdin\" was successfully filtered and written to standard output !!!\n");
  const Piped some =
      runPiped(dir, {"export", "-", "-s", "#S", "-o", "-", "--not-containing", "zzz"}, kDigest);
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(some.err, "File \"stdin\": 2 of 2 sessions were written to standard output !!!\n");
  const Piped c =
      runPiped(dir, {"clean", "-", "--empty", "-o", "-", "--line-ends", "lf"}, "x\r\n\r\ny");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, "x\ny\n");
  EXPECT_EQ(c.err, "Left out of the copy of \"stdin\" on standard output: the empty lines.\n");
  // No temporary file was left in the folder.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }
}

TEST(StandardStreams, AFailureOnStandardOutputNamesTheLine) {
  TempDir dir;
  // "«" has no form in KOI8-R: the export stops at its line, which names no
  // file. What was still in the writer's buffer is dropped: of an export this
  // small nothing goes out.
  const Piped r =
      runPiped(dir, {"export", "-", "-s", "#S", "-o", "-", "--output-encoding", "KOI8-R"},
               "#S one\r\nok\r\n\xab\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "sieveline-cli: Line 3: the character \"\xc2\xab\" (U+00AB) has no form in "
            "KOI8-R.\n");
  EXPECT_EQ(r.out, "");
}

// Started without a standard output (">&-"), the run writes its export
// whole and only its message fails: no file it opens takes the closed
// output's place to receive what is printed.
TEST(StandardStreams, AClosedStandardOutputTakesNothingIn) {
  TempDir dir;
  dir.write("d.txt", kDigest);
  ASSERT_EQ(runTool(SIEVELINE_CLI, {"export", "d.txt", "-s", "#S", "-o", "want.txt"},
                    inFolder(dir.path().string()))
                .status,
            0);
  ToolOptions closed = inFolder(dir.path().string());
  closed.outClosed = true;
  const ToolRun r = runTool(SIEVELINE_CLI, {"export", "d.txt", "-s", "#S"}, closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: Standard output is closed.\n");
  EXPECT_EQ(readFile(dir.file("d_fil.txt")), readFile(dir.file("want.txt")));
  // A new file that would go there is refused before anything is read.
  using Args = std::vector<std::string>;
  for (const Args& args : {Args{"export", "d.txt", "-s", "#S", "-o", "-"},
                           Args{"clean", "d.txt", "--empty", "-o", "-"}}) {
    const ToolRun o = runTool(SIEVELINE_CLI, args, closed);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.err, "sieveline-cli: Standard output is closed.\n") << args[0];
  }
}

TEST(StandardStreams, AClosedPipeEndsTheRunBySigpipe) {
  TempDir dir;
  std::string big;
  while (big.size() < (8u << 20)) big += "#S " + std::to_string(big.size()) + "\nline\n";
  const Piped r = runPiped(dir, {"export", "-", "-s", "#S", "-o", "-"}, big, Feed::kPipe, false);
  EXPECT_EQ(r.signal, SIGPIPE) << r.status << " " << r.err;
}

TEST(StandardStreams, UsageErrors) {
  TempDir dir;
  dir.write("a.txt", "#S\n");
  dir.write("b.txt", "#S\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"export", "a.txt", "b.txt", "-s", "#S", "-o", "x"},
       "sieveline-cli: --output names one file: give one FILE\n"},
      {{"clean", "a.txt", "--empty", "-o", "x", "-d", "."},
       "sieveline-cli: --output and --out-dir: give one of them\n"},
      {{"export", "-", "-", "-s", "#S"},
       "sieveline-cli: '-' and '-' would both be written to stdin_fil.txt\n"},
      {{"scan", "a.txt", "-s", "#S", "-o", "x"}, "sieveline-cli: unknown option '-o' for scan\n"},
  };
  for (const auto& c : cases) {
    const ToolRun r = runTool(SIEVELINE_CLI, c.args, inFolder(dir.path().string()));
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
  }
}

}  // namespace
}  // namespace sieve
