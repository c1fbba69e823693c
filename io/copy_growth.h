// SPDX-License-Identifier: GPL-3.0-or-later
// A file that another thread is still writing, front to back: how many of
// its bytes are there, and whether that is all of them. A reader of such a
// file (LineReader) that reaches the bytes written so far waits for more,
// on a condition, until the writer says the end; the writer's failure is
// thrown to every reader that waits for bytes it will never write.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace sieve {

class CopyGrowth {
 public:
  // Of the file with `device` and `inode`, which readers that open it find
  // (growthOf) while this lives.
  CopyGrowth(dev_t device, ino_t inode);
  ~CopyGrowth();
  CopyGrowth(const CopyGrowth&) = delete;
  CopyGrowth& operator=(const CopyGrowth&) = delete;

  // The writer: the file now holds its first `size` bytes.
  void grew(uint64_t size);
  // The writer: nothing more comes; with `failure`, which the readers that
  // wait throw, the file is not whole.
  void end(std::exception_ptr failure = nullptr);

  // Waits until the file holds more than `size` bytes (true) or the writer
  // ended without writing them (false); throws the writer's failure.
  bool waitBeyond(uint64_t size);
  // Waits for the writer's end; throws its failure.
  void waitForEnd();
  // Whether the writer has ended.
  bool ended() const;

  // For tests: waits until a reader waits for bytes past `size`, or
  // `patience` has passed (false): a reader that never comes fails the
  // test instead of holding it.
  bool waitForReaderAt(uint64_t size, std::chrono::milliseconds patience);

 private:
  dev_t device_;
  ino_t inode_;
  mutable std::mutex m_;
  std::condition_variable changed_;
  uint64_t size_ = 0;
  bool ended_ = false;
  std::exception_ptr failure_;
  std::vector<uint64_t> waiting_;  // the sizes the readers that wait wait past
  std::condition_variable readerWaits_;

  friend void registerGrowth(const std::shared_ptr<CopyGrowth>& growth);
};

// The growth of the file with `device` and `inode` while its writer's
// CopyGrowth lives; null for every other file (at once when there is none).
std::shared_ptr<CopyGrowth> growthOf(dev_t device, ino_t inode);

// Makes `growth` found by growthOf until forgetGrowth, or until it goes:
// it is shared so that a reader that found it may wait on it after its
// owner forgot it.
void registerGrowth(const std::shared_ptr<CopyGrowth>& growth);
void forgetGrowth(const CopyGrowth& growth);

}  // namespace sieve
