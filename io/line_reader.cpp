// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/copy_growth.h"
#include "io/error.h"

namespace sieve {

namespace {

// The identity of `path`, or of the descriptor `fd` when `path` is empty.
FileIdentity identityFrom(int fd, const char* path) {
  struct statx sx;
  // An empty path makes statx describe the descriptor `fd` itself; a relative path is looked up
  // from `fd`. A failed call yields the all-zero identity instead of an error.
  const int flags = *path == '\0' ? AT_EMPTY_PATH : 0;
  if (::statx(fd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return {};
  const auto ns = [](const struct statx_timestamp& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return {makedev(sx.stx_dev_major, sx.stx_dev_minor),
          static_cast<ino_t>(sx.stx_ino),
          static_cast<off_t>(sx.stx_size),
          ns(sx.stx_mtime),
          ns(sx.stx_ctime),
          (sx.stx_mask & STATX_BTIME) != 0 ? ns(sx.stx_btime) : 0};
}

}  // namespace

FileIdentity identityOf(const std::string& path) {
  // An empty path has to stop here: identityFrom would take it for the descriptor form and
  // describe the current folder.
  return path.empty() ? FileIdentity{} : identityFrom(AT_FDCWD, path.c_str());
}

// With a buffer of 0 bytes fill() would find it full each time and return 0 without reading.
LineReader::LineReader(size_t bufferSize) : buf_(std::max<size_t>(bufferSize, 1)) {}

LineReader::~LineReader() {
  if (fd_ >= 0 && !attached_) ::close(fd_);
}

void LineReader::open(const std::string& path) {
  if (fd_ >= 0) {
    if (!attached_) ::close(fd_);
    fd_ = -1;
  }
  attached_ = false;
  path_ = path;
  watcher_ = nullptr;
  pos_ = end_ = 0;
  bufOffset_ = 0;
  eof_ = false;
  // Without a writer a FIFO would block the open; no source is one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw IoError(ioCodeFromErrno(errno), path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Saved first, since close() may change errno.
    const int err = errno;
    ::close(fd);
    throw IoError(ioCodeFromErrno(err), path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) throw IoError::folder(path);
    // A device, a FIFO or a socket: its reads may block or never end.
    throw IoError(io_code::kNotARegularFile, path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  growth_ = growthOf(st.st_dev, st.st_ino);
}

void LineReader::attach(const LineReader& owner) {
  // Checked before anything changes, so a throw leaves this reader as it was. The kept range and
  // stop flag are copied as they stand now; later changes to the owner's do not reach this reader.
  owner.requireOpen();
  if (fd_ >= 0 && !attached_) ::close(fd_);
  path_ = owner.path_;
  watcher_ = nullptr;
  pos_ = end_ = 0;
  bufOffset_ = 0;
  eof_ = false;
  fd_ = owner.fd_;
  attached_ = true;
  growth_ = owner.growth_;
  stop_ = owner.stop_;
  keptFrom_ = owner.keptFrom_;
  keptTo_ = owner.keptTo_;
}

void LineReader::keepBytes(uint64_t from, uint64_t to) {
  keptFrom_ = from;
  // A range given backwards becomes an empty one: (5, 3) keeps [5, 5).
  keptTo_ = std::max(from, to);
  pos_ = end_ = 0;
  bufOffset_ = 0;
  eof_ = false;
  // The whole file is read on from the descriptor's own position.
  if (fd_ >= 0 && !attached_) (void)::lseek(fd_, 0, SEEK_SET);
}

void LineReader::close() {
  requireOpen();
  if (!attached_) ::close(fd_);
  fd_ = -1;
  attached_ = false;
}

void LineReader::requireOpen() const {
  if (fd_ < 0) throw IoError(io_code::kFileNotOpen, path_);
}

size_t LineReader::fill() {
  requireOpen();
  if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw Cancelled();
  const size_t unread = end_ - pos_;
  // Makes room by dropping the consumed bytes: with pos_ 65000 and end_ 65536, the last 536 bytes
  // move to the front, bufOffset_ grows by 65000 and 65000 bytes are free.
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, unread);
    bufOffset_ += pos_;
    pos_ = 0;
    end_ = unread;
  }
  // A full buffer also returns 0, but leaves eof_ alone: callers tell the two cases apart by
  // atFileEnd().
  if (end_ == buf_.size()) return 0;
  const bool part = keptFrom_ != 0 || keptTo_ != UINT64_MAX;
  const uint64_t start = part ? keptFrom_ + bufOffset_ + end_ : bufOffset_ + end_;
  // Of the bytes kept, only those left before their end.
  const size_t room = buf_.size() - end_;
  // After keepBytes(100, 300) the first fill asks for 200 bytes at 100. The next starts at 300 and
  // asks for none, which sets eof_ below. The test against keptTo_ comes first because the
  // unsigned difference would wrap.
  const size_t want = !part ? room
                      : start >= keptTo_
                          ? 0
                          : static_cast<size_t>(std::min<uint64_t>(room, keptTo_ - start));
  size_t got = 0;
  while (got < want) {
    const uint64_t at = start + got;
    ssize_t n;
    do {
      n = part || attached_
              ? ::pread(fd_, buf_.data() + end_ + got, want - got, static_cast<off_t>(at))
              : ::read(fd_, buf_.data() + end_ + got, want - got);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw IoError(ioCodeFromErrno(errno), path_);
    got += static_cast<size_t>(n);
    // A file still written fills the buffer as the whole file would: with
    // all the bytes asked for, unless the writer ends before them.
    if (growth_ == nullptr || (n == 0 && !growth_->waitBeyond(at))) break;
  }
  end_ += got;
  eof_ = got == 0;
  checkBuffer();
  if (watcher_ && got > 0) watcher_(bufOffset_ + end_);
  return got;
}

void LineReader::seek(uint64_t offset) {
  requireOpen();
  // The end of the held bytes counts as within: the buffer is then empty and the next fill reads
  // on from there. The descriptor already stands at that point, so no lseek is needed.
  if (offset >= bufOffset_ && offset <= bufOffset_ + end_) {
    pos_ = static_cast<size_t>(offset - bufOffset_);
    checkBuffer();
    return;
  }
  // An attached reader must not move the descriptor's position, which the owner's read() depends
  // on; its own pread takes the offset from bufOffset_.
  if (!attached_ && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw IoError(ioCodeFromErrno(errno), path_);
  }
  bufOffset_ = offset;
  pos_ = end_ = 0;
  eof_ = false;
}

bool LineReader::growing() const { return growth_ != nullptr && !growth_->ended(); }

void LineReader::waitForWhole() const {
  if (growth_ != nullptr) growth_->waitForEnd();
}

FileIdentity LineReader::identity() const {
  return fd_ < 0 ? FileIdentity{} : identityFrom(fd_, "");
}

uint64_t LineReader::readableBytes() const {
  const auto size = static_cast<uint64_t>(identity().size);
  const uint64_t to = std::min(size, keptTo_);
  // For keepBytes(100, 300), a file of 250 bytes gives 150 and one of 80 gives 0, where the
  // subtraction would wrap.
  return to > keptFrom_ ? to - keptFrom_ : 0;
}

}  // namespace sieve
