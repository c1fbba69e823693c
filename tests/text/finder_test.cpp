// SPDX-License-Identifier: GPL-3.0-or-later
// The text finder against the plain search, with the line feeds it counts
// on the way.
#include "text/finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "text/substring.h"

namespace sieve {
namespace {

TEST(Finder, FinderAgreesWithPosition) {
  // Small alphabets make near misses and overlaps common.
  std::mt19937 rng(5);
  const std::string alphabet = " a\xd0\xe0:";
  auto random = [&](size_t max) {
    std::string t(rng() % (max + 1), ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    return t;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string needle = random(4), hay = random(40);
    const size_t expected = pos(needle, hay);
    const Finder finder(needle);
    const size_t got = finder.find(hay.data(), hay.size());
    ASSERT_EQ(got == Finder::npos ? 0 : got + 1, expected) << needle << "|" << hay;
    // Counting the line feeds before the hit on the way, with LF standing
    // in for one of the letters.
    std::string lined = hay;
    std::replace(lined.begin(), lined.end(), 'a', '\n');
    size_t lineFeeds = 0;
    const size_t counted = finder.findCounting(lined.data(), lined.size(), lineFeeds);
    const size_t plain = finder.find(lined.data(), lined.size());
    ASSERT_EQ(counted, plain) << needle << "|" << lined;
    ASSERT_EQ(
        lineFeeds,
        static_cast<size_t>(std::count(
            lined.begin(),
            plain == Finder::npos ? lined.end() : lined.begin() + static_cast<long>(plain), '\n')));
  }
}

}  // namespace
}  // namespace sieve
