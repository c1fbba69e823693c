// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/copy_growth.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace sieve {
namespace {

// Lets readers of a file still being written find its writer's progress by device and inode, and
// sleep until enough bytes are there. The registry holds each CopyGrowth weakly under one mutex,
// while size, end and failure sit under the CopyGrowth's own. The writer changes these under the
// lock, then wakes the readers.
struct Entry {
  const CopyGrowth* owner;
  dev_t device;
  ino_t inode;
  std::weak_ptr<CopyGrowth> growth;
};

// The files being written: few (one a compressed source chosen), so a list.
struct Registry {
  std::mutex m;
  std::vector<Entry> entries;
  // Read without the lock first: a reader of a file that grows nowhere
  // (every plain source) pays for no lock.
  std::atomic<size_t> count{0};
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

CopyGrowth::CopyGrowth(dev_t device, ino_t inode) : device_(device), inode_(inode) {}

CopyGrowth::~CopyGrowth() { forgetGrowth(*this); }

void forgetGrowth(const CopyGrowth& growth) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  // The address identifies the entry because the destructor also comes here, when the weak pointer
  // has already expired.
  std::erase_if(r.entries, [&growth](const Entry& e) { return e.owner == &growth; });
  r.count = r.entries.size();
}

void registerGrowth(const std::shared_ptr<CopyGrowth>& growth) {
  Registry& r = registry();
  std::lock_guard lock(r.m);
  r.entries.push_back({growth.get(), growth->device_, growth->inode_, growth});
  r.count = r.entries.size();
}

std::shared_ptr<CopyGrowth> growthOf(dev_t device, ino_t inode) {
  Registry& r = registry();
  if (r.count.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(r.m);
  for (const Entry& e : r.entries) {
    // Gives null when the last owner has gone but its destructor has not yet removed the entry.
    if (e.device == device && e.inode == inode) return e.growth.lock();
  }
  return nullptr;
}

void CopyGrowth::grew(uint64_t size) {
  {
    std::lock_guard lock(m_);
    // The size never shrinks: after 100, a late 80 leaves 100.
    size_ = std::max(size_, size);
  }
  changed_.notify_all();
}

void CopyGrowth::end(std::exception_ptr failure) {
  {
    std::lock_guard lock(m_);
    ended_ = true;
    failure_ = std::move(failure);
  }
  changed_.notify_all();
}

bool CopyGrowth::waitBeyond(uint64_t size) {
  std::unique_lock lock(m_);
  if (size_ <= size && !ended_) {
    waiting_.push_back(size);
    readerWaits_.notify_all();
    changed_.wait(lock, [&] { return size_ > size || ended_; });
    // Removes one entry only, since two readers waiting past the same size each added their own.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), size));
  }
  // Size comes before failure, so bytes already written stay readable: with 100 written and a
  // failure, 60 returns true and 100 throws.
  if (size_ > size) return true;
  if (failure_) std::rethrow_exception(failure_);
  return false;
}

void CopyGrowth::waitForEnd() {
  std::unique_lock lock(m_);
  changed_.wait(lock, [&] { return ended_; });
  if (failure_) std::rethrow_exception(failure_);
}

bool CopyGrowth::ended() const {
  std::lock_guard lock(m_);
  return ended_;
}

bool CopyGrowth::waitForReaderAt(uint64_t size, std::chrono::milliseconds patience) {
  std::unique_lock lock(m_);
  return readerWaits_.wait_for(lock, patience, [&] {
    return std::find(waiting_.begin(), waiting_.end(), size) != waiting_.end();
  });
}

}  // namespace sieve
