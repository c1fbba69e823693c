// SPDX-License-Identifier: GPL-3.0-or-later
// Every way the commands can read: runs of lines at once or a line at a time,
// with the real buffer or one of a few bytes, so that every line crosses a
// buffer's edge and every long-line path is taken, on one thread or shared
// among workers with parts of a few bytes, so that parts end inside CR LF,
// inside a mark, right before a 0x1A and inside long lines. Each way must
// leave exactly what the plainest one leaves, command by command.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "session/state.h"
#include "tests/diff/command_runs.h"
#include "tests/diff/sources.h"

namespace sieve {
namespace {

using testing::ReadingPath;
using testing::Result;
using testing::runAll;
using testing::Scenario;

constexpr size_t kBlock = LineReader::kBlockSize;

// The ways of reading shared among workers, with parts of a few bytes so
// that parts end inside CR LF, inside a mark, right before a 0x1A and
// inside long lines.
constexpr ReadingPath kSharedPaths[] = {
    {"2 workers, 1-byte parts", true, kBlock, kKeptLineLimit, 2, 1},
    {"3 workers, 7-byte parts", true, kBlock, kKeptLineLimit, 3, 7},
    {"16 workers, 61-byte parts", true, kBlock, kKeptLineLimit, 16, 61},
    {"16 workers, 4096-byte parts", true, kBlock, kKeptLineLimit, 16, 4096},
    {"3 workers, 7-byte buffer, 13-byte parts", true, 7, kKeptLineLimit, 3, 13},
    {"2 workers, 1-byte buffer, 5-byte parts", true, 1, kKeptLineLimit, 2, 5},
    {"2 workers, lines kept up to 4 bytes, 29-byte parts", true, kBlock, 4, 2, 29},
    {"3 workers, a line at a time, 7-byte parts", false, kBlock, kKeptLineLimit, 3, 7},
    {"2 workers, a line at a time, no line kept, 3-byte parts", false, kBlock, 0, 2, 3},
    {"3 workers, sizes for speed", true, kBlock, kKeptLineLimit, 3, 0},
};

// Every way: on one thread first, so that each shared way finds the
// one-thread way of the same reader before it.
std::vector<ReadingPath> allPaths() {
  std::vector<ReadingPath> all(std::begin(testing::kPaths), std::end(testing::kPaths));
  all.insert(all.end(), std::begin(kSharedPaths), std::end(kSharedPaths));
  return all;
}

// Sources that put lines across the edges of the real buffer as well.
std::vector<std::string> sources() {
  std::mt19937 rng(20261222);
  std::vector<std::string> all;
  for (int round = 0; round < 24; ++round) {
    all.push_back(testing::generate(rng, 1 + static_cast<int>(rng() % 90), round % 3 == 2));
  }
  all.push_back(testing::generate(rng, 5000, false));  // several real buffers
  const std::string longLine(LineReader::kBlockSize + 100, 'w');
  all.push_back("#S one\r\n" + longLine + "\r\nEND\r\n#S two\r\nlast without a break");
  all.push_back(
      "#S\r\n\r\n   \r\n\x1A"
      "after the end\r\n");
  all.push_back("");
  return all;
}

TEST(ReadingPaths, EveryPathLeavesWhatALineAtATimeLeaves) {
  const Scenario scenarios[] = {
      {"#S", "", 0}, {"#S", "END", -7}, {"#S", "END", 1}, {"w", "", 3}, {"#S", "news", 7},
  };
  for (const std::string& source : sources()) {
    for (const Scenario& s : scenarios) {
      const std::vector<Result> reference = runAll(testing::kPaths[0], source, s);
      // The results of each one-thread path, for the resume points of the
      // same reader shared among workers.
      std::vector<std::pair<const ReadingPath*, std::vector<Result>>> oneThread;
      const std::vector<ReadingPath> paths = allPaths();
      for (const ReadingPath& path : paths) {
        // A read a byte at a time, and parts of a few bytes, are for small
        // sources only.
        if ((path.bufferSize == 1 || (path.partBytes > 0 && path.partBytes < 64)) &&
            source.size() > 20000) {
          continue;
        }
        const std::vector<Result> got = runAll(path, source, s);
        const std::string where = std::string(path.name) + ", mark " + s.startMark + ", end mark " +
                                  s.endMark + ", offset " + std::to_string(s.offset) +
                                  ", source of " + std::to_string(source.size()) + " bytes";
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i) {
          ASSERT_EQ(got[i], reference[i]) << where << ", command " << i;
        }
        if (path.workers == 1) {
          oneThread.emplace_back(&path, got);
          continue;
        }
        for (const auto& [one, theirs] : oneThread) {
          if (one->runs != path.runs || one->bufferSize != path.bufferSize ||
              one->keptLineLimit != path.keptLineLimit) {
            continue;
          }
          for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].points, theirs[i].points)
                << where << " against " << one->name << ", command " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sieve
