// SPDX-License-Identifier: GPL-3.0-or-later
// The export of chosen sessions against the export of all: each chosen
// session exactly as the full export writes it, in table order, once. The
// full export's sessions are told apart by exporting its first k sessions,
// which must be the front of it. On generated sources with every offset,
// whose first windows start before line 1 and take the line the session
// before left, and with the resume points on and off (a stale table).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "io/error.h"
#include "session/session_choice.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::readFile;

struct Exporter {
  Harness h;
  Exporter(const std::string& source, int offset, bool runs) : off(!runs) {
    h.source(source);
    h.scan("#S", "END", offset);
  }
  std::string run(std::optional<std::vector<SessionRange>> chosen) {
    h.st.outputs.chosenSessions = std::move(chosen);
    exportSessions(h.st, h.win, h.win.startMarkField());
    return readFile(h.st.outputs.filPath);
  }
  testing::RunsOff off;
};

TEST(SessionChoice, EachChosenSessionAsTheFullExportWritesIt) {
  std::mt19937 rng(41);
  int compared = 0;
  for (int round = 0; round < 16; ++round) {
    const std::string source =
        testing::generate(rng, 40 + static_cast<int>(rng() % 200), round % 2);
    const int offset = static_cast<int>(rng() % 15) - 7;
    for (const bool runs : {true, false}) {
      Exporter e(source, offset, runs);
      const int64_t total = e.h.st.table.sessTotal;
      if (total == 0) continue;
      const std::string full = e.run(std::nullopt);
      EXPECT_EQ(e.run(std::vector<SessionRange>{{1, total}}), full) << "round " << round;
      // Session k's bytes: the first k sessions' less the first k - 1's.
      std::vector<std::string> session(static_cast<size_t>(total) + 1);
      size_t before = 0;
      for (int64_t k = 1; k <= total; ++k) {
        const std::string front = e.run(std::vector<SessionRange>{{1, k}});
        ASSERT_EQ(full.compare(0, front.size(), front), 0) << "round " << round << ", k " << k;
        session[static_cast<size_t>(k)] = front.substr(before);
        before = front.size();
      }
      for (int pick = 0; pick < 6; ++pick) {
        std::vector<SessionRange> ranges;
        for (int i = 0; i < 3; ++i) {
          const int64_t a = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(total));
          const int64_t b = a + static_cast<int64_t>(rng() % 3);
          ranges.push_back({a, std::min(b, total)});
        }
        const std::vector<SessionRange> merged = mergedRanges(ranges);
        std::string want;
        for (const SessionRange& r : merged) {
          for (int64_t k = r.first; k <= r.last; ++k) want += session[static_cast<size_t>(k)];
        }
        EXPECT_EQ(e.run(merged), want) << "round " << round << ", offset " << offset;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

TEST(SessionChoice, RangesAreMergedInOrderAndOnce) {
  const struct {
    std::vector<SessionRange> given, merged;
  } cases[] = {
      {{{200, 200}, {5, 100}}, {{5, 100}, {200, 200}}},
      {{{3, 9}, {1, 4}, {9, 9}}, {{1, 9}}},
      {{{1, 2}, {3, 4}}, {{1, 4}}},  // adjoining
      {{{7, 7}, {7, 7}}, {{7, 7}}},
  };
  for (const auto& c : cases) EXPECT_EQ(mergedRanges(c.given), c.merged);
}

TEST(SessionChoice, ANumberPastTheTableWritesNothing) {
  Exporter e(testing::joinLines({"#S a", "x", "#S b"}), 0, true);
  const std::string existing = e.h.dir.write("src_fil.txt", "kept");
  try {
    e.run(std::vector<SessionRange>{{1, 1}, {3, 3}});
    ADD_FAILURE() << "no failure";
  } catch (const IoError& err) {
    EXPECT_EQ(err.message(), "There is no session 3 to export: the file has 2 sessions");
    EXPECT_EQ(err.path(), e.h.st.source.srcPath);
  }
  EXPECT_EQ(readFile(existing), "kept");
}

}  // namespace
}  // namespace sieve
