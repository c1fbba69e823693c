// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/test_env.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "io/env.h"

namespace sieve::testing {
namespace {

// The default Env with the tests' answers over it. Read by the workers'
// threads while a command runs: every answer is an atomic.
class TestEnv final : public EnvWrapper {
 public:
  explicit TestEnv(Env& target) : EnvWrapper(target) {}

  // Each permitted thread uses up one unit of the limit, even if the wrapped Env then refuses it.
  // With a limit of 2, the first call sees 2 and leaves 1, the second sees 1 and leaves 0, and the
  // third sees 0 and is refused. A negative value skips the loop and is never counted down.
  bool threadAllowed() override {
    int left = threads.load(std::memory_order_relaxed);
    // A failed exchange reloads `left`, so the loop tests the fresh count again; a successful one
    // keeps the old, positive value in `left` for the test below.
    while (left > 0 && !threads.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0 && EnvWrapper::threadAllowed();
  }
  bool namesTemporaries() override { return named.load() || EnvWrapper::namesTemporaries(); }
  uint64_t fixedPartBytes() override {
    const uint64_t fixed = parts.load(std::memory_order_relaxed);
    return fixed != 0 ? fixed : EnvWrapper::fixedPartBytes();
  }
  bool runsOfLines() override {
    return runs.load(std::memory_order_relaxed) && EnvWrapper::runsOfLines();
  }
  // Unlike its neighbours, this answer does not consult the wrapped Env.
  size_t countAfterCopiedParts() override { return countHeld.load(std::memory_order_relaxed); }
  bool countPartFails(size_t part) override {
    return part == countFailing.load(std::memory_order_relaxed) || EnvWrapper::countPartFails(part);
  }

  void wholeLineCopied() override {
    std::function<void()> then;
    {
      // The hook is copied under the lock but called after its release, so a hook may set another
      // without deadlock, and threads can run it at the same time.
      const std::lock_guard<std::mutex> hold(hooksLock);
      then = copied;
    }
    if (then) then();
    EnvWrapper::wholeLineCopied();
  }

  void lookReads() override {
    std::function<void()> then;
    {
      const std::lock_guard<std::mutex> hold(hooksLock);
      then = reads;
    }
    if (then) then();
    EnvWrapper::lookReads();
  }
  int noticeRefused(NoticeStep step) override {
    const int refused = refusals[static_cast<size_t>(step)].load(std::memory_order_relaxed);
    return refused != 0 ? refused : EnvWrapper::noticeRefused(step);
  }

  // A step's value is the index, unchecked, so a further NoticeStep value needs a larger array.
  std::array<std::atomic<int>, 3> refusals{};  // by NoticeStep
  std::mutex hooksLock;
  std::function<void()> copied;  // guarded by hooksLock
  std::function<void()> reads;   // guarded by hooksLock
  std::atomic<int> threads{-1};
  std::atomic<bool> named{false};
  std::atomic<uint64_t> parts{0};
  std::atomic<bool> runs{true};
  std::atomic<size_t> countHeld{0};
  std::atomic<size_t> countFailing{SIZE_MAX};
};

// The wrapped Env is the one in effect at the first call, taken before the ScopedEnv replaces it.
// Statics are destroyed in reverse order, so the ScopedEnv goes before the Env it refers to.
TestEnv& testEnv() {
  static TestEnv e(env());
  static ScopedEnv inEffect(e);
  return e;
}

}  // namespace

void usePartsOf(uint64_t bytes) { testEnv().parts.store(bytes, std::memory_order_relaxed); }
void limitThreads(int threads) { testEnv().threads.store(threads, std::memory_order_relaxed); }
void nameTemporaries(bool named) { testEnv().named.store(named); }
void useRunsOfLines(bool on) { testEnv().runs.store(on, std::memory_order_relaxed); }
void holdCleanedCopyCount(size_t copiedParts, size_t failingPart) {
  testEnv().countHeld.store(copiedParts, std::memory_order_relaxed);
  testEnv().countFailing.store(failingPart, std::memory_order_relaxed);
}

// A thread that has already copied the previous hook may still call it after this returns.
void whenWholeLineCopied(std::function<void()> then) {
  TestEnv& e = testEnv();
  const std::lock_guard<std::mutex> hold(e.hooksLock);
  e.copied = std::move(then);
}

void whenLookReads(std::function<void()> then) {
  TestEnv& e = testEnv();
  const std::lock_guard<std::mutex> hold(e.hooksLock);
  e.reads = std::move(then);
}

void refuseNotices(NoticeStep step, int error) {
  testEnv().refusals[static_cast<size_t>(step)].store(error, std::memory_order_relaxed);
}

}  // namespace sieve::testing
