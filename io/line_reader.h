// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a source file, read a block at a time into a buffer that the
// line rules (io/line_rules.h) and the commands' loops look at and consume.
// The reader only holds bytes: it knows where its buffer stands in the file,
// nothing of lines.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/invariant.h"

namespace sieve {

class CopyGrowth;

// What identifies the contents of an open file well enough to trust byte
// offsets recorded from it earlier.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  // The time of the last change to the file's data or attributes: unlike
  // the modification time, no program can set it back after a rewrite.
  int64_t ctimeNs = 0;
  // When the file was made, where the file system tells it (0 elsewhere): a
  // file made at the same path may get the inode number of one removed.
  int64_t birthNs = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `path` names now, through links; all zero when
// there is none.
FileIdentity identityOf(const std::string& path);

class LineReader {
 public:
  // Bytes read per system call, and the buffer's size: large enough that
  // calls are few, small enough that the buffer stays in the cache.
  static constexpr size_t kBlockSize = 64 * 1024;

  // `bufferSize` (at least 1) is for tests that move the buffer's edges.
  explicit LineReader(size_t bufferSize = kBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path` for reading at its first byte, closing the file open
  // before (or leaving the one attached to), if any. Only a regular file is opened: a folder is
  // refused access, a device, FIFO or socket is refused as no regular file, without waiting for it.
  // Throws IoError naming `path`.
  void open(const std::string& path);
  // Reads the file open on `owner` through the same descriptor, at offsets
  // of its own, from the first byte: for a worker that reads part of the
  // file while the owner stays open, which it must while this reader reads.
  // This reader reads with pread, so neither moves the other's position,
  // and readers on other threads may read at the same time. The file open
  // before is closed. Throws IoError 103 when `owner` has no file open.
  void attach(const LineReader& owner);
  // Closes the file, or leaves the one attached to. Throws IoError 103 when
  // none is open.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // The path last opened (kept after a close).
  const std::string& path() const { return path_; }

  // The bytes read and not yet consumed.
  std::string_view buffered() const { return {buf_.data() + pos_, end_ - pos_}; }
  // Marks the first `n` buffered bytes (at most those there are) as
  // consumed.
  void consume(size_t n) {
    SIEVE_INVARIANT(n <= end_ - pos_);
    pos_ += n;
  }
  // Reads more after the buffered bytes, which move to the buffer's start
  // first; the bytes consumed before are dropped. Returns how many bytes
  // came in: 0 at the end of the file, and when the buffered bytes fill the
  // buffer already. Throws IoError on a failed read or when no file is open.
  size_t fill();
  // Whether the file's end lies right after the buffered bytes.
  bool atFileEnd() const { return eof_; }
  // Whether the buffered bytes fill the whole buffer.
  bool full() const { return pos_ == 0 && end_ == buf_.size(); }
  // The buffer's size: the most bytes one fill holds.
  size_t capacity() const { return buf_.size(); }

  // The file offset of the first buffered byte.
  uint64_t offset() const { return bufOffset_ + pos_; }
  // Every byte the buffer holds, the consumed ones since the last fill
  // included, and the file offset of the first: for a look a few lines back.
  std::string_view held() const { return {buf_.data(), end_}; }
  uint64_t heldOffset() const { return bufOffset_; }

  // Goes to `offset` (which must be the start of a line as the line rules
  // read): within the held bytes without a read, else by a seek.
  void seek(uint64_t offset);

  // Reads only the bytes [from, to) of the file, as if they were all of it:
  // offsets count from `from` and the file ends at `to` (or before, where
  // it is shorter). Holds across open(); a reader attached to this one
  // reads the same bytes. keepBytes(0, UINT64_MAX) reads the whole file.
  void keepBytes(uint64_t from, uint64_t to);
  // The first byte of the file the offsets count from.
  uint64_t keptFrom() const { return keptFrom_; }
  uint64_t keptTo() const { return keptTo_; }
  // The identity of the open file, all of it, also while it reads a part
  // (keepBytes); all zero when none is open.
  FileIdentity identity() const;
  // The bytes it reads: the file's, or those of the part keepBytes keeps.
  uint64_t readableBytes() const;

  // Calls `watcher` with the file offset reached after each block read,
  // for a progress display. open() forgets it.
  void watchReads(std::function<void(uint64_t)> watcher) { watcher_ = std::move(watcher); }

  // Once `*flag` is set, reading stops: each fill() looks at it before it
  // reads a block and throws Cancelled. The flag holds across open(), and
  // a reader attached to this one looks at it too; null looks at none.
  void stopWhen(const std::atomic<bool>* flag) { stop_ = flag; }
  // That flag, for work on the source done before it is read (its
  // decompression); null when there is none.
  const std::atomic<bool>* stopFlag() const { return stop_; }

  // Whether the file open is one another thread still writes (a compressed
  // source's copy, io/copy_growth.h): a fill at the bytes written so far
  // then waits for more, and the end of the file is the writer's end. Its
  // size (identity()) is the size so far.
  bool growing() const;
  // Waits until such a file is whole; throws its writer's failure. At once
  // for any other file.
  void waitForWhole() const;

 private:
  void requireOpen() const;
  // The invariant of the buffer's fields below.
  void checkBuffer() const { SIEVE_INVARIANT(pos_ <= end_ && end_ <= buf_.size()); }

  std::string path_;       // the file opened last; empty before the first
  int fd_ = -1;            // the open descriptor, or -1
  bool attached_ = false;  // fd_ is another reader's: read with pread, never closed
  std::vector<char> buf_;  // the buffer; its size is fixed at construction
  // Invariant: 0 <= pos_ <= end_ <= buf_.size(); buf_[0, end_) are the bytes
  // of the file from bufOffset_ on, and [pos_, end_) those not consumed.
  size_t pos_ = 0;
  size_t end_ = 0;
  uint64_t bufOffset_ = 0;  // the file offset of buf_[0]
  bool eof_ = false;        // a read returned nothing since the last seek
  std::function<void(uint64_t)> watcher_;
  const std::atomic<bool>* stop_ = nullptr;
  std::shared_ptr<CopyGrowth> growth_;  // of a file still written; else null
  // keepBytes: the bytes read, as file offsets.
  uint64_t keptFrom_ = 0;
  uint64_t keptTo_ = UINT64_MAX;
};

}  // namespace sieve
