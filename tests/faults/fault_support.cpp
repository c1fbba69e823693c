// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/fault_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "commands/messages.h"
#include "io/error.h"
#include "text/text_errors.h"

namespace sieve::testing {

// Turns what a test needs to check into values it can compare: a command's failure, a file's
// content, what stands under a name and what a process holds open. Content is hashed by
// FingerprintBuilder, which fingerprint() feeds from a file and fingerprintOf() from memory, so
// both give equal results for equal bytes; nameState() builds on the former. The process queries
// read /proc and report an empty list or zero when it cannot be opened. SmallDisk mounts a tmpfs
// for its own lifetime.
Outcome outcomeOf(const std::function<void()>& command) {
  try {
    command();
  } catch (const IoError& e) {
    return {e.code(), errorBoxText(e.message())};
  } catch (const ConversionError& e) {
    return {-1, errorBoxText(e.message())};
  }
  return {};
}

namespace {
constexpr uint64_t kPrime = 0x100000001B3ull;
}  // namespace

void FingerprintBuilder::word(uint64_t w) {
  hash_ = (hash_ ^ w) * kPrime;
  // Multiplying carries differences only towards the high bits; this shift brings them back down
  // before the next word.
  hash_ ^= hash_ >> 29;
}

// Hashes whole 8-byte words however the input is cut, keeping the rest in carry_. Pieces of 3 and
// 7 bytes: the second gives 5 bytes to complete the word, and its last 2 are carried.
FingerprintBuilder& FingerprintBuilder::add(std::string_view bytes) {
  if (bytes.empty()) return *this;  // whose data() may be null, which memcpy must not get
  size_ += bytes.size();
  if (carried_ > 0) {
    const size_t k = std::min(bytes.size(), 8 - carried_);
    std::memcpy(carry_ + carried_, bytes.data(), k);
    carried_ += k;
    bytes.remove_prefix(k);
    // Still short of a word: going on would reach the final copy, which overwrites carry_ from its
    // start.
    if (carried_ < 8) return *this;
    uint64_t w;
    std::memcpy(&w, carry_, 8);
    word(w);
    carried_ = 0;
  }
  while (bytes.size() >= 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data(), 8);
    word(w);
    bytes.remove_prefix(8);
  }
  // Fewer than 8 bytes are left and carry_ is free here, so the tail fits from index 0.
  std::memcpy(carry_, bytes.data(), bytes.size());
  carried_ = bytes.size();
  return *this;
}

FingerprintBuilder& FingerprintBuilder::addRepeated(char byte, uint64_t count) {
  const std::string block(1 << 20, byte);
  while (count > 0) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(count, block.size()));
    add(std::string_view(block).substr(0, k));
    count -= k;
  }
  return *this;
}

// Mixes the carried bytes into a copy of the hash, so more bytes can still be added afterwards.
Fingerprint FingerprintBuilder::result() const {
  uint64_t h = hash_;
  // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits where char is
  // signed.
  for (size_t i = 0; i < carried_; ++i) h = (h ^ static_cast<unsigned char>(carry_[i])) * kPrime;
  return {size_, h};
}

Fingerprint fingerprint(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> block(1 << 20);
  FingerprintBuilder b;
  ssize_t n;
  while ((n = ::read(fd, block.data(), block.size())) > 0) {
    b.add(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  ::close(fd);
  // The loop ends on both end of file (0) and error (-1); only here are they told apart, after the
  // descriptor is closed.
  if (n < 0) throw std::runtime_error("cannot read " + path);
  return b.result();
}

Fingerprint fingerprintOf(std::string_view bytes) {
  return FingerprintBuilder().add(bytes).result();
}

NameState nameState(const std::string& path) {
  struct stat st;
  NameState s;
  // lstat looks at the link itself, so a dangling link still counts as kLink.
  if (::lstat(path.c_str(), &st) != 0) return s;
  if (S_ISLNK(st.st_mode)) {
    s.kind = NameState::kLink;
    std::vector<char> target(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n > 0) s.target.assign(target.data(), static_cast<size_t>(n));
  } else if (S_ISREG(st.st_mode)) {
    s.kind = NameState::kFile;
    // The inode shows a replacement even when the new file holds the same bytes.
    s.inode = st.st_ino;
    s.bytes = fingerprint(path);
  } else {
    s.kind = NameState::kOther;
    s.inode = st.st_ino;
  }
  return s;
}

std::vector<std::string> temporaries(const std::string& folder) {
  std::vector<std::string> found;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return found;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // "." + the output's name + "." + six characters of mkstemp's.
    if (name.size() > 9 && name[0] == '.' && name[name.size() - 7] == '.') found.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order; sorting makes the result comparable with a fixed list.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> openFiles(pid_t pid) {
  std::vector<std::string> found;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(fds.c_str());
  if (d == nullptr) return found;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::vector<char> target(PATH_MAX);
    const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target.data(), target.size());
    // readlink adds no terminating null, so the length must come from n.
    if (n > 0) found.emplace_back(target.data(), static_cast<size_t>(n));
  }
  ::closedir(d);
  return found;
}

uint64_t bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

size_t openOutputsIn(pid_t pid, const std::string& folder, bool withBytesOnly) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  // /proc shows the folder's real path, whatever links led to it.
  std::string real = folder;
  if (char* r = ::realpath(folder.c_str(), nullptr)) {
    real = r;
    std::free(r);
  }
  // The closing slash keeps a sibling out: "/tmp/a/" does not match "/tmp/ab/x".
  const std::string prefix = real + "/";
  size_t count = 0;
  DIR* d = ::opendir(fds.c_str());
  if (d == nullptr) return 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string fd = fds + "/" + e->d_name;
    std::vector<char> target(PATH_MAX);
    const ssize_t n = ::readlink(fd.c_str(), target.data(), target.size());
    if (n <= 0 || std::string_view(target.data(), static_cast<size_t>(n)).find(prefix) != 0) {
      continue;
    }
    struct stat st;  // of the open file itself, through /proc
    if (!withBytesOnly || (::stat(fd.c_str(), &st) == 0 && st.st_size > 0)) ++count;
  }
  ::closedir(d);
  return count;
}

SmallDisk::SmallDisk(std::string path, size_t bytes) : path_(std::move(path)) {
  const std::string options = "size=" + std::to_string(bytes);
  // Without root no mount is tried, and a failed one throws nothing: callers must ask mounted().
  mounted_ = ::geteuid() == 0 &&
             ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH removes the mount from the tree even while files on it are open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
  const int fd = ::open((path_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) throw std::runtime_error("cannot fill " + path_);
  const std::vector<char> block(4096, 'f');
  // A nearly full disk may take part of a block; the loop goes on until a write takes nothing.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

}  // namespace sieve::testing
