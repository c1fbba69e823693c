// SPDX-License-Identifier: GPL-3.0-or-later
// The working state of a worker: how many there are, and the readers that
// share one open file.
#include "session/worker_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "io/error.h"
#include "parallel/ordered_work.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

TEST(WorkerState, WorkerCount) {
  WorkingState st;
  EXPECT_GE(processorsAvailable(), 1u);
  EXPECT_EQ(workerCount(st), processorsAvailable());
  st.settings.workers = 3;
  EXPECT_EQ(workerCount(st), 3u);
}

// Readers attached to one open file read their own offsets at the same
// time, and leave the owner's reading and its descriptor as they were.
TEST(WorkerState, AttachedReadersShareTheOpenFile) {
  testing::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += std::to_string(i) + "\n";
  const std::string path = dir.write("f.txt", bytes);
  WorkingState owner(64);
  owner.source.srcPath = path;
  owner.source.srcFile.open(path);
  owner.source.srcFile.seek(5);
  ASSERT_GT(owner.source.srcFile.fill(), 0u);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::unique_ptr<WorkingState> ws = workerState(owner);
      for (uint64_t at = static_cast<uint64_t>(t) * 7; at < bytes.size(); at += 997) {
        ws->source.srcFile.seek(at);
        if (ws->source.srcFile.fill() == 0 && ws->source.srcFile.buffered().empty()) ++wrong;
        const std::string_view got = ws->source.srcFile.buffered();
        if (got != std::string_view(bytes).substr(at, got.size())) ++wrong;
      }
      ws->source.srcFile.close();  // leaves the owner's descriptor open
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(owner.source.srcFile.offset(), 5u);
  EXPECT_EQ(owner.source.srcFile.buffered(), std::string_view(bytes).substr(5, 64));
  owner.source.srcFile.consume(owner.source.srcFile.buffered().size());
  ASSERT_GT(owner.source.srcFile.fill(), 0u);
  EXPECT_EQ(owner.source.srcFile.buffered(), std::string_view(bytes).substr(69, 64));
  owner.source.srcFile.close();
  WorkingState closed;
  EXPECT_THROW(workerState(closed), Error);
}

}  // namespace
}  // namespace sieve
