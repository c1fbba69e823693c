// SPDX-License-Identifier: GPL-3.0-or-later
// What the fault tests share: the outcome of a command that may fail, a
// fingerprint of a file's bytes to show that nothing wrote to it, what stands
// under an output's name; and, from tests/tool_runner.h, the runs of the
// command-line tool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fixtures.h"
#include "tests/tool_runner.h"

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
// The bytes the process `pid` has read so far, by /proc's count of its
// reads (0 once it is gone).
uint64_t bytesRead(pid_t pid);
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

}  // namespace sieve::testing
