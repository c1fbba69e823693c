// SPDX-License-Identifier: GPL-3.0-or-later
// The chunked vector the session table grows in: entries across the chunks'
// edges, growing to a size, clearing, and the bound its invariant checks.
#include "parallel/chunked_vector.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sieve {
namespace {

TEST(ChunkedVector, EntriesAcrossTheChunksEdges) {
  ChunkedVector<int64_t, 4> v;
  EXPECT_TRUE(v.empty());
  for (int64_t i = 0; i < 10; ++i) v.push_back(i * 10);
  ASSERT_EQ(v.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(v[i], static_cast<int64_t>(i) * 10) << i;
  EXPECT_EQ(v.back(), 90);
  v[4] = -1;  // the first entry of the second chunk
  EXPECT_EQ(v[4], -1);
  EXPECT_EQ(v[3], 30);

  v.growTo(13, 7);
  EXPECT_EQ(v.size(), 13u);
  EXPECT_EQ(v[9], 90);
  EXPECT_EQ(v[12], 7);
  v.growTo(5, 0);  // never shrinks
  EXPECT_EQ(v.size(), 13u);

  v.clear();
  EXPECT_TRUE(v.empty());
  v.push_back(3);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 3);
}

TEST(ChunkedVectorDeathTest, AnEntryPastTheEndStopsTheProgramWhenChecked) {
  if (!kInvariantsChecked) GTEST_SKIP() << "this build does not check invariants";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ChunkedVector<int, 4> v;
  for (int i = 0; i < 4; ++i) v.push_back(i);
  // Entry 4 would be in a chunk not yet made.
  EXPECT_DEATH((void)v[4], "invariant broken: i < size_");
}

}  // namespace
}  // namespace sieve
