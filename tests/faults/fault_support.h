// SPDX-License-Identifier: GPL-3.0-or-later
// What the fault tests share: the outcome of a command that may fail, a
// fingerprint of a file's bytes to show that nothing wrote to it, what stands
// under an output's name, and runs of the command-line tool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures.h"

namespace sieve::testing {

// How a command ended: code 0 and an empty message when it did not fail;
// the I/O error's code, or -1 for a conversion error, and the text of the
// standard error box otherwise.
struct Outcome {
  int code = 0;
  std::string box;
};
Outcome outcomeOf(const std::function<void()>& command);

// A 64-bit hash of a file's bytes, with its size.
struct Fingerprint {
  uint64_t size = 0;
  uint64_t hash = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// The fingerprint of bytes given in pieces of any size: the same as that of
// a file that holds them one after another, so an expected file of gigabytes
// needs no room anywhere.
class FingerprintBuilder {
 public:
  FingerprintBuilder& add(std::string_view bytes);
  FingerprintBuilder& addRepeated(char byte, uint64_t count);
  Fingerprint result() const;

 private:
  void word(uint64_t w);

  uint64_t hash_ = 0x9E3779B97F4A7C15ull;
  uint64_t size_ = 0;
  char carry_[8] = {};  // the bytes of a word not yet whole
  size_t carried_ = 0;
};

Fingerprint fingerprint(const std::string& path);
Fingerprint fingerprintOf(std::string_view bytes);

// What stands under a name, to show that a failed command replaced nothing:
// nothing, a symbolic link and where it points, or a file and its bytes.
struct NameState {
  enum Kind { kNothing, kLink, kFile, kOther };
  Kind kind = kNothing;
  std::string target;  // kLink
  ino_t inode = 0;     // kFile
  Fingerprint bytes;   // kFile
  friend bool operator==(const NameState&, const NameState&) = default;
};
NameState nameState(const std::string& path);

// The names in `folder` that are the writer's temporary files: ".NAME.XXXXXX".
std::vector<std::string> temporaries(const std::string& folder);

// What the process `pid` has open: the targets of its descriptors, as
// /proc shows them (an unnamed file as "FOLDER/#INODE (deleted)").
std::vector<std::string> openFiles(pid_t pid);
// Whether one of them lies in `folder` (an output being written there, named
// or not), and how many of those hold bytes.
size_t openOutputsIn(pid_t pid, const std::string& folder, bool withBytesOnly);

// A file system of its own at `path` (a tmpfs of `bytes`), mounted while it
// lives: a full disk for a separate process, which no seam in the engine
// reaches. Only root may mount; mounted() says whether it worked.
class SmallDisk {
 public:
  SmallDisk(std::string path, size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Takes what room is left, with a file named kFiller.
  void fill();
  static constexpr const char* kFiller = "filler";

 private:
  std::string path_;
  bool mounted_ = false;
};

// How a run of a program ended: its exit status (-1 when it did not exit),
// the signal that ended it (0 when none did), and what it wrote to its
// standard output and error.
struct ToolRun {
  int status = -1;
  int signal = 0;
  std::string out, err;
};

// How a program is started: the folder it starts in (a path, or an open
// folder, which may have been removed since), and limits.
struct ToolOptions {
  std::string folder;      // empty: the test's own
  int folderFd = -1;       // when not -1, this folder instead
  uint64_t addressSpace = 0;  // RLIMIT_AS, when not 0
  // When not 0, a run still going after this many seconds ends by SIGALRM:
  // a program that blocks fails its test instead of hanging it.
  unsigned alarmSeconds = 0;
  // When not empty, standard output goes to this file, and is not read back
  // into ToolRun::out (an output of gigabytes).
  std::string outPath;
  // Standard output a pipe whose reading end is closed.
  bool outToClosedPipe = false;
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
  ToolRun wait();

 private:
  bool reap(int flags);

  TempDir capture_;
  bool outRead_ = true;  // whether wait() reads standard output back
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wstatus_ = 0;
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options = {});

}  // namespace sieve::testing
