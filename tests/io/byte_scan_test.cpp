// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "io/byte_scan.h"

namespace sieve {
namespace {

// Plain definitions of what each search finds.
struct Model {
  // Ranges here are half-open, from `from` up to but not including `to`, and offsets count from
  // the start of `s`. The comparison adds 1 for a line feed and 0 otherwise.
  static size_t count(const std::string& s, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from; i < to; ++i) n += s[i] == '\n';
    return n;
  }
  // A CR as the range's last byte is a break even when `s` has its LF just past `to`: for "a\r\n"
  // the answer is 1 with `to` at 2, and -1 with `to` at 3. Testing `i + 1 == to` first keeps the
  // look-ahead inside the range.
  static long runBreak(const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (s[i] == 0x1A || (s[i] == '\r' && (i + 1 == to || s[i + 1] != '\n')))
        return static_cast<long>(i);
    }
    return -1;
  }
  // A LF at `from` counts as bare whatever precedes it, since a search handed only the range
  // cannot see the byte before. For "\r\n" the answer is -1 from 0 and 1 from 1.
  static long bareLf(const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (s[i] == '\n' && (i == from || s[i - 1] != '\r')) return static_cast<long>(i);
    }
    return -1;
  }
  // The offset just past the k-th LF, which may equal `to`: "a\nb\n" with k = 2 gives 4. `k` must
  // be at least 1, as the countdown would wrap from 0.
  static long after(const std::string& s, size_t from, size_t to, size_t k) {
    for (size_t i = from; i < to; ++i) {
      if (s[i] == '\n' && --k == 0) return static_cast<long>(i + 1);
    }
    return -1;
  }
  // The k-th LF counted from the end: "a\nb\n" with k = 2 gives 1. `i` stays one past the byte it
  // tests, so the unsigned index stops at `from` without going below 0.
  static long before(const std::string& s, size_t from, size_t to, size_t k) {
    for (size_t i = to; i > from; --i) {
      if (s[i - 1] == '\n' && --k == 0) return static_cast<long>(i - 1);
    }
    return -1;
  }
  static long either(const std::string& s, size_t from, size_t to, char a, char b) {
    for (size_t i = from; i < to; ++i) {
      if (s[i] == a || s[i] == b) return static_cast<long>(i);
    }
    return -1;
  }
  static long lineByte(const std::string& s, size_t from, size_t to) {
    // As an unsigned long, a -1 for "none" becomes the largest value, so the minimum picks
    // whichever search found something. When both found nothing it converts back to -1.
    return std::min<unsigned long>(either(s, from, to, '\n', '\r'),
                                   either(s, from, to, 0x1A, 0x1A));
  }
};

// Measured from the start of `s`, not of the range, so that hits compare directly with the model's
// offsets.
long at(const char* hit, const std::string& s) {
  return hit ? static_cast<long>(hit - s.data()) : -1;
}

// Every search, with the widest vectors and with the baseline ones, on
// random ranges of bytes dense in the bytes they look for, against the
// plain definitions.
TEST(ByteScan, VectorSearchesAgreeWithPlainLoops) {
  // The fixed seed makes each run repeat the same ranges, so a round number from a failure can be
  // found again.
  std::mt19937 rng(8);
  const std::string alphabet = "\r\n\x1A:ab";
  for (bool baseline : {false, true}) {
    useBaselineVectorsOnly(baseline);
    for (int round = 0; round < 4000; ++round) {
      std::string s(rng() % 200, 'x');
      for (char& c : s) c = rng() % 3 == 0 ? alphabet[rng() % alphabet.size()] : 'x';
      const size_t from = s.empty() ? 0 : rng() % s.size();
      // The + 1 lets `to` reach the end of `s` or equal `from`, so empty ranges are tried too. The
      // two conditions keep an empty string from causing a remainder by zero.
      const size_t to = from + (s.size() == from ? 0 : rng() % (s.size() - from + 1));
      const char* p = s.data() + from;
      const size_t n = to - from;
      const size_t k = 1 + rng() % 6;
      ASSERT_EQ(countLineFeeds(p, n), Model::count(s, from, to)) << round;
      ASSERT_EQ(at(findRunBreak(p, n), s), Model::runBreak(s, from, to)) << round;
      ASSERT_EQ(at(findBareLf(p, n), s), Model::bareLf(s, from, to)) << round;
      ASSERT_EQ(at(afterLineFeeds(p, n, k), s), Model::after(s, from, to, k)) << round;
      ASSERT_EQ(at(beforeLineFeeds(p, p + n, k), s), Model::before(s, from, to, k)) << round;
      ASSERT_EQ(at(findEither(p, n, ':', 'a'), s), Model::either(s, from, to, ':', 'a')) << round;
      ASSERT_EQ(at(findLineByte(p, n), s), Model::lineByte(s, from, to)) << round;
      // The 99 shows that the search sets the count itself, even when it is 0.
      size_t lineFeeds = 99;
      const long colon = at(findByteCounting(p, n, ':', lineFeeds), s);
      ASSERT_EQ(colon, Model::either(s, from, to, ':', ':')) << round;
      // The count covers the line feeds before the hit, or the whole range when there is no hit.
      ASSERT_EQ(lineFeeds, Model::count(s, from, colon < 0 ? to : static_cast<size_t>(colon)))
          << round;
    }
  }
  // The switch outlives the loop, so the wider vectors are allowed again for tests that run later
  // in the same process.
  useBaselineVectorsOnly(false);
}

}  // namespace
}  // namespace sieve
