// SPDX-License-Identifier: GPL-3.0-or-later
// The invariant checks: in the builds that check them (asan, tsan) a broken
// one stops the program and says which; elsewhere they cost nothing, their
// conditions not even evaluated.
#include "io/invariant.h"

#include <gtest/gtest.h>

#include "io/line_reader.h"

namespace sieve {
namespace {

TEST(Invariant, ConditionEvaluatedOnlyWhenChecked) {
  int evaluated = 0;
  SIEVE_INVARIANT(++evaluated == 1);
  EXPECT_EQ(evaluated, kInvariantsChecked ? 1 : 0);
  SIEVE_INVARIANT(evaluated >= 0);  // one that holds goes by in every build
}

// A reader told to consume a byte it does not hold breaks the buffer's
// invariant (pos_ <= end_).
TEST(InvariantDeathTest, ABrokenOneStopsTheProgramWhenChecked) {
  if (kInvariantsChecked) {
    EXPECT_DEATH(
        {
          LineReader reader;
          reader.consume(1);
        },
        "io/line_reader.h:[0-9]+: invariant broken: n <= end_ - pos_");
  } else {
    LineReader reader;
    reader.consume(1);
    EXPECT_EQ(reader.offset(), 1u) << "unchecked, the broken call goes through";
  }
}

}  // namespace
}  // namespace sieve
