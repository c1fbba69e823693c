#include "io/line_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/byte_scan.h"
#include "io/error.h"

namespace sieve {

LineWriter::LineWriter(size_t bufferSize) : buf_(std::max<size_t>(bufferSize, 1)) {}

LineWriter::~LineWriter() { release(); }

void LineWriter::release() noexcept {
  if (fd_ < 0) return;
  flushQuietly();
  ::close(fd_);
  fd_ = -1;
}

void LineWriter::open(const std::string& path) {
  release();
  path_ = path;
  pending_ = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EISDIR) throw IoError::folder(path);
    throw IoError(ioCodeFromErrno(errno), path);
  }
  fd_ = fd;
}

void LineWriter::requireOpen() const {
  if (fd_ < 0) throw IoError(io_code::kFileNotOpen, path_);
}

void LineWriter::flushQuietly() noexcept {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (const IoError&) {
    // The failure that left the file open has been reported already.
  }
}

void LineWriter::flush() {
  size_t done = 0;
  while (done < pending_) {
    const ssize_t n = ::write(fd_, buf_.data() + done, pending_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // Keep what did not go out, so a retry writes each byte once.
      std::memmove(buf_.data(), buf_.data() + done, pending_ - done);
      pending_ -= done;
      throw IoError(ioCodeFromErrno(err), path_);
    }
    done += static_cast<size_t>(n);
  }
  pending_ = 0;
}

void LineWriter::write(std::string_view bytes) {
  requireOpen();
  const size_t cap = buf_.size();
  while (!bytes.empty()) {
    if (pending_ == cap) flush();
    const size_t k = std::min(bytes.size(), cap - pending_);
    std::memcpy(buf_.data() + pending_, bytes.data(), k);
    pending_ += k;
    bytes.remove_prefix(k);
  }
}

void LineWriter::writeLine(std::string_view text) {
  write(text);
  write(kCrLf);
}

void LineWriter::close() {
  requireOpen();
  flush();  // on failure the file stays open
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw IoError(ioCodeFromErrno(errno), path_);
}

}  // namespace sieve
