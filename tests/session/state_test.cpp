// SPDX-License-Identifier: GPL-3.0-or-later
// The session table: what its slots read, how it grows, and the slots its
// invariant refuses.
#include "session/state.h"

#include <gtest/gtest.h>

namespace sieve {
namespace {

TEST(SessionTable, SlotsReadAsWrittenAndZeroElsewhere) {
  SessionTable t;
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t[0], 0);
  t.set(0, 0);
  t.set(1, 3);
  t.set(2, 9);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1], 3);
  EXPECT_EQ(t[2], 9);
  EXPECT_EQ(t[3], 0) << "never written";
  EXPECT_EQ(t[-1], 0) << "below 0";
  // A slot far past the end: the ones between read as 0.
  t.set(10000, 5);
  EXPECT_EQ(t.size(), 10001u);
  EXPECT_EQ(t[9999], 0);
  EXPECT_EQ(t[10000], 5);
  // A later, shorter scan rewrites the first slots; the ones above stay.
  t.set(1, 4);
  EXPECT_EQ(t[1], 4);
  EXPECT_EQ(t[2], 9);
  EXPECT_EQ(t.size(), 10001u);
}

TEST(SessionTableDeathTest, ASlotOrLineBelowZeroStopsTheProgramWhenChecked) {
  if (!kInvariantsChecked) GTEST_SKIP() << "this build does not check invariants";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SessionTable t;
  EXPECT_DEATH(t.set(-1, 3), "invariant broken: slot >= 0 && line >= 0");
  EXPECT_DEATH(t.set(1, -3), "invariant broken: slot >= 0 && line >= 0");
}

}  // namespace
}  // namespace sieve
