// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "io/compressed_source.h"
#include "io/error.h"

namespace sieve::cli {

// Gives standard input a /proc/self/fd name, kept in path_ by the first path() call that succeeds;
// a copied input's name opens only while fd_ is held, so this object must outlive such opens.
StandardInput::~StandardInput() {
  if (fd_ >= 0) ::close(fd_);
}

const std::string& StandardInput::path() {
  if (!path_.empty()) return path_;
  struct stat in {};
  if (::fstat(STDIN_FILENO, &in) != 0) throw IoError(ioCodeFromErrno(errno), "-");
  if (S_ISREG(in.st_mode)) {
    path_ = "/proc/self/fd/0";
    return path_;
  }
  const std::string folder = temporaryFolder();
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) throw IoError(ioCodeFromErrno(errno), folder);
  // Stored before the copying, so the destructor closes it if a step below throws.
  fd_ = fd;
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(ioCodeFromErrno(errno), "-");
    }
    // A write may take less than asked: after 300 of 1000 bytes, the next starts at 300.
    for (ssize_t done = 0; done < n;) {
      const ssize_t k = ::write(fd, block.data() + done, static_cast<size_t>(n - done));
      if (k < 0) {
        if (errno == EINTR) continue;
        throw IoError(ioCodeFromErrno(errno), folder);
      }
      done += k;
    }
  }
  // Opening this name starts at byte 0, though fd itself now stands at the end.
  path_ = "/proc/self/fd/" + std::to_string(fd);
  return path_;
}

}  // namespace sieve::cli
