// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "io/env.h"
#include "io/error.h"
#include "io/temp_files.h"

namespace sieve {
namespace {

// The process's umask, read without changing it where the system tells it.
mode_t currentUmask() {
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(f);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The longest name a file in `folder` ("" for the current one) may have.
size_t folderLongestName(const std::string& folder) {
  const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : NAME_MAX;
}

// The pattern of the temporary file for the file `name` in `folder`:
// "." + name + ".XXXXXX", with as much of the name as the folder's longest
// name leaves room for (any output name that fits gets a temporary file),
// cut where no UTF-8 character is cut.
std::string temporaryPattern(const std::string& folder, const std::string& name, size_t longest) {
  constexpr std::string_view kEnd = ".XXXXXX";
  size_t keep = std::min(name.size(), longest - 1 - kEnd.size());
  const auto continues = [&](size_t at) {
    return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;  // a UTF-8 continuation byte
  };
  while (keep > 0 && keep < name.size() && continues(keep)) --keep;
  return folder + "." + name.substr(0, keep) + std::string(kEnd);
}

// Whether the user may replace the regular file `path` (its lstat in `st`):
// one they may not write, one without any write bit (root may write it, but
// its owner made it read-only, and an editor asks before it writes one), and
// an immutable one are left alone.
bool mayReplace(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return false;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    return false;
  }
  struct statx sx;
  return !(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &sx) == 0 &&
           (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 &&
           (sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0);
}

// Replaces the last six characters of `pattern` (mkstemp's XXXXXX) with
// letters and digits chosen at random.
void fillInName(std::string& pattern) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy to be had: the time and the process tell tries apart well
    // enough, and a name taken is tried again.
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(x);
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      b ^= static_cast<unsigned char>(x >> 56);
    }
  }
  for (size_t i = 0; i < 6; ++i) {
    pattern[pattern.size() - 6 + i] = kChars[bytes[i] % (sizeof kChars - 1)];
  }
}

// Gives the unnamed file open on `fd` the name `pattern` with a fresh
// ending, registered for removal by a signal in `slot`. Returns 0 or the
// errno of the failure.
int nameUnnamed(int fd, std::string& pattern, int& slot) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    fillInName(pattern);
    const temp_files::HeldSignals held;
    int r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs a privilege).
    if (r != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
      r = ::linkat(fd, "", AT_FDCWD, pattern.c_str(), AT_EMPTY_PATH);
    }
    if (r == 0) {
      slot = temp_files::remember(pattern);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The folder of `path`, "" for the current one, and its file name.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Whether the file `st` (through links) is one that is written into rather
// than replaced.
bool writtenInto(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }

// What stands at the path a new file is to replace.
struct Target {
  bool writtenInto = false;  // a device or a FIFO (through links): written into
  unsigned mode = 0;         // the mode the new file gets
};

// Checks what stands at `path` for a new file to replace it: a folder, one
// of `sources` (through any link) and a regular file the user may not
// replace are refused (IoError naming `path`). A link at the path is
// replaced, and the mode kept is that of a regular file there; with none,
// the new file gets `newMode`.
Target inspectTarget(const std::string& path, std::span<const FileIdentity> sources,
                     unsigned newMode) {
  Target t;
  struct stat target;
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) throw IoError::folder(path);
  for (const FileIdentity& source : sources) {
    if (exists && source.inode != 0 && target.st_dev == source.device &&
        target.st_ino == source.inode) {
      throw IoError(io_code::kOutputIsSource, path);
    }
  }
  if (exists && writtenInto(target)) {
    t.writtenInto = true;
    return t;
  }
  struct stat here;
  const bool regularHere = ::lstat(path.c_str(), &here) == 0 && S_ISREG(here.st_mode);
  if (regularHere && !mayReplace(path, here)) throw IoError(io_code::kAccessDenied, path);
  t.mode = regularHere ? here.st_mode & 07777 : newMode;
  return t;
}

// Links the unnamed file open on `fd` at `path`. Returns 0 or the errno of
// the failure (EEXIST: something stands there).
int linkUnnamed(int fd, const std::string& path) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  int r = ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  // Without /proc, the descriptor itself (which needs a privilege).
  if (r != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    r = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
  }
  return r == 0 ? 0 : errno;
}

}  // namespace

int DiskSync::syncFile(int fd) const { return ::fsync(fd) == 0 ? 0 : errno; }

int DiskSync::syncFolder(int fd) const {
  // Some file systems sync no folder (EINVAL): their rename is as safe as
  // they make it.
  return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

int DiskSync::syncData(int fd) const { return ::fdatasync(fd) == 0 ? 0 : errno; }

const DiskSync& DiskSync::system() {
  static const DiskSync sync;
  return sync;
}

void ReplacingFile::discard() noexcept {
  if (fd_ < 0) return;
  if (stream_) {
    fd_ = -1;
    stream_ = false;
    return;
  }
  ::close(fd_);
  fd_ = -1;
  direct_ = false;
  freeIn_ = nullptr;
  removeTemporary();
}

void ReplacingFile::removeTemporary() noexcept {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_files::forget(tempSlot_);
  tempSlot_ = -1;
  temp_.clear();
}

void ReplacingFile::fail(int err) {
  discard();
  throw IoError(ioCodeFromErrno(err), path_);
}

void ReplacingFile::open(const std::string& path, const FileIdentity* source) {
  open(path, source != nullptr ? std::span<const FileIdentity>(source, 1)
                               : std::span<const FileIdentity>());
}

void ReplacingFile::open(const std::string& path, std::span<const FileIdentity> sources) {
  FolderRun one(folderAndName(path).first, {});
  openWith(path, sources, one);
}

FolderRun::FolderRun(const std::string& folder, std::span<const FileIdentity> sources)
    : mode_(0666 & ~currentUmask()),
      longest_(folderLongestName(folder)),
      unnamed_(!env().namesTemporaries()),
      sources_(sources.begin(), sources.end()) {}

void ReplacingFile::openWith(const std::string& path, std::span<const FileIdentity> sources,
                             FolderRun& run) {
  discard();
  path_ = path;
  written_ = 0;
  const Target target = inspectTarget(path, sources, run.mode_);
  if (target.writtenInto) {
    // Replaced by a regular file, /dev/null would be gone for every
    // program, and a pipe's reader would get nothing: the bytes go into it.
    // A FIFO's open waits for its reader, as a shell's redirection does.
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw IoError(ioCodeFromErrno(errno), path);
    fd_ = fd;
    direct_ = true;
    return;
  }
  mode_ = target.mode;
  makeTemporary(run, 0600);
}

void ReplacingFile::openInRun(FolderRun& run, const std::string& path, NameAt at) {
  if (at == NameAt::kTaken) {
    openWith(path, run.sources_, run);
    return;
  }
  discard();
  path_ = path;
  written_ = 0;
  // Made with its final mode: a file without a name has no one to hide from.
  mode_ = run.mode_;
  makeTemporary(run, run.mode_);
  freeIn_ = &run;
}

void ReplacingFile::makeTemporary(FolderRun& run, unsigned mode) {
  const size_t longest = run.longest_;
  const auto [folder, name] = folderAndName(path_);
  if (name.size() > longest) throw IoError(ioCodeFromErrno(ENAMETOOLONG), path_);
  std::string temp = temporaryPattern(folder, name, longest);
  // First a file without a name, which no end of the process can leave
  // behind; it gets a name only when complete (commit). Where the folder's
  // file system makes none, a named temporary file, removed on failures and
  // by the signals the process handles (and where the Env asks for one).
  if (run.triesUnnamed()) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd >= 0) {
      fd_ = fd;
      pattern_ = std::move(temp);
      return;
    }
    // The folder's file system makes none: the run's other files are not
    // tried so either.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) run.unnamed_.store(false);
  }
  int fd;
  int slot = -1;
  {
    const temp_files::HeldSignals held;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) slot = temp_files::remember(temp);
  }
  if (fd < 0) {
    // A missing folder says the same of the file as of its folder.
    throw IoError(ioCodeFromErrno(errno), path_);
  }
  fd_ = fd;
  pattern_.clear();
  temp_ = std::move(temp);
  tempSlot_ = slot;
}

void ReplacingFile::openOn(int fd) {
  discard();
  path_.clear();
  written_ = 0;
  fd_ = fd;
  stream_ = true;
}

void ReplacingFile::write(const char* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    const uint64_t room = limit_ - written_;
    if (room == 0) fail(ENOSPC);
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n - done, room));
    const ssize_t k = ::write(fd_, p + done, chunk);
    if (k < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<size_t>(k);
    written_ += static_cast<uint64_t>(k);
  }
}

void ReplacingFile::commit(Durability durability) {
  if (stream_) {
    fd_ = -1;
    stream_ = false;
    return;
  }
  if (direct_) {
    const int fd = fd_;
    fd_ = -1;
    direct_ = false;
    if (::close(fd) != 0 && errno != EINTR) throw IoError(ioCodeFromErrno(errno), path_);
    return;
  }
  const bool synced = durability == Durability::kSynced;
  if (synced) {
    if (const int err = sync_->syncFile(fd_)) fail(err);
  }
  if (freeIn_ != nullptr && commitFree()) {
    if (synced) syncFolderOf(path_);
    return;
  }
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) fail(errno);
  if (temp_.empty()) {
    // The unnamed file, complete: a name beside the path, then the rename.
    std::string temp = pattern_;
    int slot = -1;
    if (const int err = nameUnnamed(fd_, temp, slot)) fail(err);
    temp_ = std::move(temp);
    tempSlot_ = slot;
  }
  const int fd = fd_;
  fd_ = -1;
  // A full disk can show itself first when the file is closed.
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (!closed || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    removeTemporary();
    throw IoError(ioCodeFromErrno(err), path_);
  }
  temp_files::forget(tempSlot_);
  tempSlot_ = -1;
  temp_.clear();
  if (synced) syncFolderOf(path_);
}

bool ReplacingFile::commitFree() {
  FolderRun& run = *freeIn_;
  if (temp_.empty()) {
    // Unnamed: its own name at once, where the path is still free.
    if (const int err = linkUnnamed(fd_, path_)) {
      if (err != EEXIST) fail(err);
      freeIn_ = nullptr;
      takeOverTaken(run);  // then the rename, as for a path found taken
      return false;
    }
    freeIn_ = nullptr;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      const int err = errno;
      ::unlink(path_.c_str());
      throw IoError(ioCodeFromErrno(err), path_);
    }
    return true;
  }
  // Named: renamed to the path only while it is free.
  freeIn_ = nullptr;
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  if (closed &&
      ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
    temp_files::forget(tempSlot_);
    tempSlot_ = -1;
    temp_.clear();
    return true;
  }
  // EEXIST: something stands there; EINVAL: the file system cannot tell.
  const int err = errno;
  if (!closed || (err != EEXIST && err != EINVAL)) {
    removeTemporary();
    throw IoError(ioCodeFromErrno(err), path_);
  }
  const unsigned before = mode_;
  try {
    const Target target = inspectTarget(path_, run.sources_, run.mode_);
    // A device or a FIFO come to stand there takes no file made to replace it.
    if (target.writtenInto) throw IoError(io_code::kAccessDenied, path_);
    mode_ = target.mode;
  } catch (...) {
    removeTemporary();
    throw;
  }
  if ((mode_ != before && ::chmod(temp_.c_str(), static_cast<mode_t>(mode_)) != 0) ||
      ::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    removeTemporary();
    throw IoError(ioCodeFromErrno(e), path_);
  }
  temp_files::forget(tempSlot_);
  tempSlot_ = -1;
  temp_.clear();
  return true;
}

void ReplacingFile::takeOverTaken(FolderRun& run) {
  Target target;
  try {
    target = inspectTarget(path_, run.sources_, run.mode_);
  } catch (...) {
    discard();
    throw;
  }
  if (target.writtenInto) {
    discard();
    throw IoError(io_code::kAccessDenied, path_);
  }
  mode_ = target.mode;
}

void ReplacingFile::syncFolderOf(const std::string& path) {
  // The rename is on the disk once the folder is: until then a power cut
  // may leave the old file, though never a part of the new one.
  if (const int err = syncFolderOfFile(path, *sync_)) throw IoError(ioCodeFromErrno(err), path);
}

int syncFolderOfFile(const std::string& path, const DiskSync& sync) {
  const std::string folder = folderAndName(path).first;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int err = fd < 0 ? errno : sync.syncFolder(fd);
  if (fd >= 0) ::close(fd);
  return err;
}

AppendingFile::AppendingFile(AppendingFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), sync_(other.sync_) {}

AppendingFile& AppendingFile::operator=(AppendingFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    sync_ = other.sync_;
  }
  return *this;
}

bool AppendingFile::create(const std::string& path) {
  close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0 && errno == EEXIST) return false;
  if (fd_ < 0) fail(errno);
  if (const int err = syncFolderOfFile(path, *sync_)) fail(err);
  return true;
}

bool AppendingFile::named() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

void AppendingFile::append(std::string_view bytes) {
  if (fd_ < 0) fail(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (const int err = sync_->syncData(fd_)) fail(err);
}

void AppendingFile::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AppendingFile::fail(int err) {
  close();
  throw IoError(ioCodeFromErrno(err), path_);
}

}  // namespace sieve
