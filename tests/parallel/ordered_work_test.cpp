// SPDX-License-Identifier: GPL-3.0-or-later
// The work shared among threads: the order the calling thread takes it in,
// the bound on what waits, the stops and the failures; how large the parts
// are.
#include "parallel/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/error.h"
#include "io/line_reader.h"
#include "tests/fixtures.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using Work = OrderedWork<std::string, int>;

// A few microseconds of waiting that differ from task to task, so that the
// workers finish out of order.
void jitter(size_t task) {
  std::this_thread::sleep_for(std::chrono::microseconds((task * 37) % 200));
}

TEST(OrderedWork, TakesPiecesAndSummariesInTaskOrder) {
  struct Case {
    unsigned workers;
    size_t tasks;
  };
  for (const Case c :
       {Case{1, 5}, Case{2, 40}, Case{3, 7}, Case{16, 100}, Case{16, 3}, Case{0, 4}}) {
    std::vector<std::string> taken;
    std::vector<int> summaries;
    Work::run(
        c.workers, c.tasks, {2, 3},
        [](size_t task, unsigned, Work::Out& out) {
          for (size_t k = 0; k < task % 5; ++k) {
            jitter(task + k);
            out.put(std::to_string(task) + "." + std::to_string(k), 1);
          }
          return static_cast<int>(task * 10);
        },
        [&](size_t task, std::string& piece) {
          EXPECT_EQ(piece.substr(0, piece.find('.')), std::to_string(task));
          taken.push_back(piece);
        },
        [&](size_t task, int summary) {
          EXPECT_EQ(summary, static_cast<int>(task * 10));
          summaries.push_back(summary);
          return true;
        });
    std::vector<std::string> expected;
    std::vector<int> expectedSummaries;
    for (size_t t = 0; t < c.tasks; ++t) {
      for (size_t k = 0; k < t % 5; ++k)
        expected.push_back(std::to_string(t) + "." + std::to_string(k));
      expectedSummaries.push_back(static_cast<int>(t * 10));
    }
    EXPECT_EQ(taken, expected) << c.workers << " workers";
    EXPECT_EQ(summaries, expectedSummaries) << c.workers << " workers";
  }
  // No task, no call.
  Work::run(
      4, 0, {1, 1},
      [](size_t, unsigned, Work::Out&) -> int {
        ADD_FAILURE();
        return 0;
      },
      [](size_t, std::string&) { ADD_FAILURE(); },
      [](size_t, int) {
        ADD_FAILURE();
        return true;
      });
}

// However slow the calling thread, what the workers have put and it has not
// taken stays within the tasks begun ahead times (a task's waiting weight +
// one piece), plus a piece being filled per worker.
TEST(OrderedWork, WhatWaitsStaysBounded) {
  constexpr unsigned kWorkers = 8;
  constexpr size_t kAhead = 3, kQueued = 4;
  std::atomic<int> waiting{0}, most{0};
  Work::run(
      kWorkers, 60, {kAhead, kQueued},
      [&](size_t, unsigned, Work::Out& out) {
        for (int k = 0; k < 20; ++k) {
          const int now = ++waiting;
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          out.put("p", 1);
        }
        return 0;
      },
      [&](size_t, std::string&) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        --waiting;
      },
      [](size_t, int) { return true; });
  EXPECT_LE(most.load(), static_cast<int>(kAhead * (kQueued + 1) + kWorkers));
  EXPECT_GT(most.load(), 1) << "the workers worked ahead of the calling thread";
}

TEST(OrderedWork, DoneAnsweringFalseTakesNoFurtherTask) {
  std::vector<size_t> done;
  std::atomic<size_t> begun{0};
  Work::run(
      4, 1000, {2, 1},
      [&](size_t task, unsigned, Work::Out& out) {
        ++begun;
        out.put("x", 1);
        return static_cast<int>(task);
      },
      [](size_t, std::string&) {},
      [&](size_t task, int) {
        done.push_back(task);
        return task < 5;
      });
  EXPECT_EQ(done, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  // Tasks begun ahead at most: the rest never began.
  EXPECT_LE(begun.load(), 6u + 2u);
}

// A failure reaches the calling thread at its task, after the pieces put
// before it; a later task's failure that came first is not the one seen;
// the workers waiting to put are let go.
TEST(OrderedWork, TheFirstFailureInTaskOrderIsTheOneSeen) {
  std::vector<std::string> taken;
  try {
    Work::run(
        3, 50, {3, 1},
        [](size_t task, unsigned, Work::Out& out) -> int {
          if (task == 4) throw std::runtime_error("task 4");  // at once
          out.put(std::to_string(task), 1);
          if (task == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("task 2");
          }
          out.put(std::to_string(task), 1);
          return 0;
        },
        [&](size_t, std::string& piece) { taken.push_back(piece); },
        [](size_t, int) { return true; });
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 2");
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"0", "0", "1", "1", "2"}));
}

TEST(OrderedWork, AFailureOfTheCallingThreadStopsTheWorkers) {
  std::atomic<int> stopped{0};
  std::atomic<bool> waitingToPut{false};
  EXPECT_THROW(Work::run(
                   4, 100, {4, 1},
                   [&](size_t task, unsigned, Work::Out& out) {
                     try {
                       for (int k = 0; k < 5; ++k) {
                         // A later task's second piece waits for room: nothing of
                         // that task is taken before the calling thread gets there.
                         if (task >= 2 && k == 1) waitingToPut = true;
                         out.put("x", 1);
                       }
                     } catch (const WorkStopped&) {
                       ++stopped;
                       throw;
                     }
                     return 0;
                   },
                   [&](size_t task, std::string&) {
                     if (task < 1) return;
                     while (!waitingToPut) std::this_thread::yield();
                     throw std::runtime_error("the output failed");
                   },
                   [](size_t, int) { return true; }),
               std::runtime_error);
  EXPECT_GE(stopped.load(), 1);
}

TEST(OrderedWork, SparesComeBackToTheWorkers) {
  std::atomic<int> reused{0};
  OrderedWork<std::vector<char>, int>::run(
      2, 20, {2, 2},
      [&](size_t, unsigned, OrderedWork<std::vector<char>, int>::Out& out) {
        for (int k = 0; k < 4; ++k) {
          std::vector<char> piece = out.spare();
          if (piece.capacity() >= 1000) ++reused;
          piece.assign(1000, 'x');
          out.put(std::move(piece), 1);
        }
        return 0;
      },
      [](size_t, std::vector<char>& piece) { EXPECT_EQ(piece.size(), 1000u); },
      [](size_t, int) { return true; });
  EXPECT_GT(reused.load(), 0);
}

TEST(OrderedWork, PartSizes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  sieve::testing::usePartsOf(0);
  EXPECT_EQ(partBytes(1000 * kMiB, 1), 0u) << "one worker reads as one thread";
  EXPECT_EQ(partBytes(0, 8), 0u) << "a size of 0 (a file of /proc) is read as it comes";
  EXPECT_EQ(partBytes(kMiB, 8), 0u) << "a small file is not worth sharing";
  EXPECT_EQ(partBytes(2 * kMiB - 1, 8), 0u);
  EXPECT_EQ(partBytes(2 * kMiB, 8), kMiB);
  EXPECT_EQ(partBytes(1024 * kMiB, 16), 8 * kMiB);
  EXPECT_EQ(partBytes(256 * kMiB, 16), 2 * kMiB);
  EXPECT_EQ(partBytes(1024 * kMiB, 16, kOutputPartMost), kOutputPartMost);
  EXPECT_EQ(partBytes(4 * kMiB, 16, kOutputPartMost), kMiB);
  // Two tasks' output of a worker stay within 8 MiB.
  EXPECT_LE(2 * outputWaiting(kOutputPartMost), 8 * kMiB);
  EXPECT_GE(outputWaiting(kOutputPartMost), kOutputPartMost);
  sieve::testing::usePartsOf(3);
  EXPECT_EQ(partBytes(10, 2), 3u);
  EXPECT_EQ(partBytes(0, 2), 0u) << "even with parts forced";
  EXPECT_EQ(partBytes(10, 1), 0u) << "even with parts forced";
  sieve::testing::usePartsOf(0);
}

}  // namespace
}  // namespace sieve
