// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/line_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "io/compressed_source.h"
#include "io/env.h"
#include "io/error.h"
#include "io/temp_files.h"

namespace sieve {

LineCopy::~LineCopy() {
  if (map_ != nullptr) ::munmap(map_, mapped_);
  if (fd_ >= 0) ::close(fd_);
}

void LineCopy::open() {
  folder_ = temporaryFolder();
  fd_ =
      env().namesTemporaries() ? -1 : ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // Where the file system makes no file without a name (or the Env asks
  // for one), a named one, its name removed at once: the same file then.
  std::string name = folder_ + "/.sieveline-line-XXXXXX";
  {
    const temp_files::HeldSignals held;
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
  }
  if (fd_ < 0) throw IoError(ioCodeFromErrno(errno), folder_);
}

void LineCopy::clear() {
  stage_.clear();
  written_ = 0;
  size_ = 0;
  if (fd_ >= 0 && inFile_ > 0) {
    // The mapping stays, and is only ever read where a later copy has
    // written.
    if (::ftruncate(fd_, 0) == 0) inFile_ = 0;
  }
}

void LineCopy::append(std::string_view piece) {
  size_ += piece.size();
  if (stage_.size() + piece.size() < kStage) {
    stage_.append(piece);
    return;
  }
  flush();
  if (piece.size() < kStage) {
    stage_.append(piece);
    return;
  }
  stage_.assign(piece);
  flush();
}

void LineCopy::flush() {
  if (stage_.empty()) return;
  if (fd_ < 0) open();
  for (size_t done = 0; done < stage_.size();) {
    const ssize_t n = ::pwrite(fd_, stage_.data() + done, stage_.size() - done,
                               static_cast<off_t>(written_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(ioCodeFromErrno(errno), folder_);
    }
    done += static_cast<size_t>(n);
  }
  written_ += stage_.size();
  inFile_ = std::max(inFile_, written_);
  stage_.clear();
  if (stage_.capacity() > kStage) std::string().swap(stage_);
}

char* LineCopy::data() {
  flush();
  if (size_ == 0) return nullptr;
  if (mapped_ < size_) {
    if (map_ != nullptr) ::munmap(map_, mapped_);
    map_ = nullptr;
    // Room to grow: the next lines mostly take the same mapping. Pages past
    // the file's end are never read.
    const size_t length = std::max(size_, mapped_ * 2);
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      mapped_ = 0;
      // No room for the mapping is memory that runs out, as an allocation's.
      if (errno == ENOMEM) throw std::bad_alloc();
      throw IoError(ioCodeFromErrno(errno), folder_);
    }
    map_ = static_cast<char*>(p);
    mapped_ = length;
  }
  return map_;
}

}  // namespace sieve
