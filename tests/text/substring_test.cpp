// SPDX-License-Identifier: GPL-3.0-or-later
// The searches and cuts on a line's bytes.
#include "text/substring.h"

#include <gtest/gtest.h>

#include <string>

namespace sieve {
namespace {

// Checks the two byte-level helpers that count positions from 1: pos, which returns 0 when there
// is no hit, and cut, which edits the line in place.
TEST(Substring, Position) {
  struct Case {
    std::string text, line;
    size_t expected;
  };
  const Case cases[] = {
      {"b", "abcb", 2}, {"abc", "abc", 1}, {"", "abc", 0},     {"a", "", 0},
      {"", "", 0},      {"ABC", "abc", 0}, {"abcd", "abc", 0}, {"\xe0", "x\xe0", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(pos(c.text, c.line), c.expected) << c.text << "|" << c.line;
}

TEST(Substring, Cut) {
  struct Case {
    std::string line;
    long long at, count;
    std::string expected;
  };
  // From abcdef, position 3 with count 2 takes out c and d. A count past the end is clipped; a
  // position outside the line or a count below 1 changes nothing.
  const Case cases[] = {
      {"abcdef", 3, 2, "abef"},    {"abcdef", 4, 100, "abc"},
      {"abcdef", 1, 6, ""},        {"abcdef", 0, 2, "abcdef"},
      {"abcdef", 7, 1, "abcdef"},  {"abcdef", 2, 0, "abcdef"},
      {"abcdef", 2, -1, "abcdef"}, {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    cut(line, c.at, c.count);
    EXPECT_EQ(line, c.expected) << c.line << " " << c.at << " " << c.count;
  }
}

}  // namespace
}  // namespace sieve
