// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/byte_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compiles in the vector versions below and the wrappers that choose between them. Without it the
// public functions go straight to the plain loops.
#define SIEVE_X86 1
#endif

namespace sieve {
namespace {

// The plain loops: the tails of the vector loops, and everything elsewhere.
size_t countTail(const char* p, size_t n) {
  size_t count = 0;
  // The comparison is 0 or 1, so it is added without a branch.
  for (size_t i = 0; i < n; ++i) count += p[i] == kLf;
  return count;
}

// Goes on from index i, with p still the start of the whole range, so callers can hand over their
// position as it is.
const char* runBreakTail(const char* p, size_t i, size_t n) {
  for (; i < n; ++i) {
    // The test for the last byte comes before the look at p[i + 1], so nothing past the range is
    // read. In "a\r\n\r" the CR at 1 is passed over and the one at 3 is returned.
    if (p[i] == kEndOfText || (p[i] == kCr && (i + 1 == n || p[i + 1] != kLf))) return p + i;
  }
  return nullptr;
}

// Must get the start of the whole range, not p + i: at the first index left over, p[i - 1] is a
// byte the vector loop has already passed.
const char* bareLfTail(const char* p, size_t i, size_t n) {
  for (; i < n; ++i) {
    if (p[i] == kLf && (i == 0 || p[i - 1] != kCr)) return p + i;
  }
  return nullptr;
}

// Here k is what remains to be found after the vector loop, and must be at least 1: a zero would
// wrap round at the first decrement.
const char* afterTail(const char* p, size_t i, size_t n, size_t k) {
  for (; i < n; ++i) {
    if (p[i] == kLf && --k == 0) return p + i + 1;
  }
  return nullptr;
}

const char* beforeTail(const char* begin, const char* end, size_t k) {
  while (end > begin) {
    // `end` is exclusive, so it steps back before each read; on a match it already points at the
    // LF itself.
    if (*--end == kLf && --k == 0) return end;
  }
  return nullptr;
}

const char* eitherTail(const char* p, size_t i, size_t n, char a, char b) {
  for (; i < n; ++i) {
    if (p[i] == a || p[i] == b) return p + i;
  }
  return nullptr;
}

// Adds to lineFeeds without clearing it, as the vector loop has put its own count there. The match
// is tested before the LF is counted, so a search for LF itself never counts the one it finds.
const char* byteCountingTail(const char* p, size_t i, size_t n, char c, size_t& lineFeeds) {
  for (; i < n; ++i) {
    if (p[i] == c) return p + i;
    lineFeeds += p[i] == kLf;
  }
  return nullptr;
}

const char* lineByteTail(const char* p, size_t i, size_t n) {
  for (; i < n; ++i) {
    if (p[i] == kLf || p[i] == kCr || p[i] == kEndOfText) return p + i;
  }
  return nullptr;
}

// Each macro level adds two bits to the index: B2(0) gives 0, 1, 1, 2, the counts for 0 to 3, and
// the four B6 rows of 64 fill the table.
int popcount16(unsigned mask) {
  // Without the processor's popcount instruction the builtin is a library
  // call; a 16-bit mask is cheap to count by halves.
  static constexpr unsigned char kBits[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
      B6(0), B6(1), B6(1), B6(2)
#undef B2
#undef B4
#undef B6
  };
  // One lookup for each half: 0x0103 gives 2 for the low byte and 1 for the high one, 3 in all.
  return kBits[mask & 0xFF] + kBits[(mask >> 8) & 0xFF];
}

#if defined(SIEVE_X86)

// ---- SSE2: every x86-64 processor has it. ----

inline unsigned eq16(__m128i v, char c) {
  // Bit j of the result stands for byte j of the block, so the lowest set bit is the earliest
  // match. Bits 16 to 31 are zero, which the callers' ~ and bit scans rely on.
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
inline __m128i load16(const char* p) {
  // An unaligned load, since callers pass any address, such as p + i + 1. All 16 bytes must lie in
  // the range.
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

size_t countSse2(const char* p, size_t n) {
  // Each compare gives 0xFF per LF; subtracting it counts per byte lane, and
  // the lanes are summed before any of them can pass 255.
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i zero = _mm_setzero_si128();
  size_t count = 0, i = 0;
  while (i + 16 <= n) {
    __m128i lanes = zero;
    // A lane gains at most 1 per block, so 255 blocks is the most it can hold. With n = 5000 there
    // are 312 whole blocks: one batch of 255, one of 57, and 8 bytes left for the plain loop.
    const size_t blocks = std::min<size_t>((n - i) / 16, 255);
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(load16(p + i), lf));
    }
    // Differences from zero add up the lanes eight at a time, one sum in each 64-bit half. A sum
    // is at most 8 * 255 = 2040, so reading its low 32 bits loses nothing.
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  return count + countTail(p + i, n - i);
}

const char* runBreakSse2(const char* p, size_t n) {
  size_t i = 0;
  // Bytes compared with CR and the bytes one further on with LF; the last
  // byte of the range is left to the plain loop.
  for (; i + 17 <= n; i += 16) {
    const __m128i here = load16(p + i);
    // The second load is shifted by one, so bit j tells whether byte j + 1 is an LF. With a CR at
    // 5 and an LF at 6 both masks have bit 5 set, and the pair cancels out. The high bits set by ~
    // are cleared again by the CR mask.
    const unsigned hit = eq16(here, kEndOfText) | (eq16(here, kCr) & ~eq16(load16(p + i + 1), kLf));
    if (hit != 0) return p + i + static_cast<size_t>(__builtin_ctz(hit));
  }
  return runBreakTail(p, i, n);
}

const char* bareLfSse2(const char* p, size_t n) {
  // The first byte has no byte before it to load, so it is settled here.
  if (n > 0 && p[0] == kLf) return p;
  // From 1 on, the load at i - 1 stays inside the range. An empty range leaves i past n, and the
  // plain loop returns null at once.
  size_t i = 1;
  for (; i + 16 <= n; i += 16) {
    const unsigned bare = eq16(load16(p + i), kLf) & ~eq16(load16(p + i - 1), kCr);
    if (bare != 0) return p + i + static_cast<size_t>(__builtin_ctz(bare));
  }
  return bareLfTail(p, i, n);
}

const char* afterSse2(const char* p, size_t n, size_t k) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    unsigned mask = eq16(load16(p + i), kLf);
    const size_t here = static_cast<size_t>(popcount16(mask));
    // Whole blocks are passed over while the k-th LF lies beyond them, and k drops by what they
    // held. With k = 5 and 3 LFs in the first block, the second is searched for its 2nd.
    if (here < k) {
      k -= here;
      continue;
    }
    while (--k > 0) mask &= mask - 1;  // drop the LFs before the k-th
    // If mask was 10110 in binary and k was 2, one LF has been dropped, bit 2 is the lowest left,
    // and the result is p + i + 3. It may equal p + n when the LF is the last byte.
    return p + i + static_cast<size_t>(__builtin_ctz(mask)) + 1;
  }
  return afterTail(p, i, n, k);
}

const char* beforeSse2(const char* begin, const char* end, size_t k) {
  // Blocks are taken from the back, so `end` moves down, and the fewer than 16 bytes at the front
  // go to the plain loop with the k still wanted.
  while (end - begin >= 16) {
    unsigned mask = eq16(load16(end - 16), kLf);
    const size_t here = static_cast<size_t>(popcount16(mask));
    if (here < k) {
      k -= here;
      end -= 16;
      continue;
    }
    while (--k > 0) mask &= ~(1u << (31 - __builtin_clz(mask)));  // drop the later LFs
    // The highest set bit is the LF nearest the end. For mask 10110 in binary and k = 2, bit 4 is
    // dropped and bit 2 gives end - 14.
    return end - 16 + (31 - __builtin_clz(mask));
  }
  return beforeTail(begin, end, k);
}

const char* eitherSse2(const char* p, size_t n, char a, char b) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load16(p + i);
    const unsigned hit = eq16(v, a) | eq16(v, b);
    if (hit != 0) return p + i + static_cast<size_t>(__builtin_ctz(hit));
  }
  return eitherTail(p, i, n, a, b);
}

const char* byteCountingSse2(const char* p, size_t n, char c, size_t& lineFeeds) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load16(p + i);
    const unsigned lfs = eq16(v, kLf);
    if (const unsigned hit = eq16(v, c)) {
      // Isolates the lowest match; one less than it is a mask of all the bytes before. A hit of
      // 101000 in binary gives 1000, then 0111, so only LFs in bytes 0 to 2 are counted.
      const unsigned first = hit & (0u - hit);
      lineFeeds += static_cast<size_t>(popcount16(lfs & (first - 1)));
      return p + i + static_cast<size_t>(__builtin_ctz(hit));
    }
    lineFeeds += static_cast<size_t>(popcount16(lfs));
  }
  return byteCountingTail(p, i, n, c, lineFeeds);
}

const char* lineByteSse2(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load16(p + i);
    const unsigned hit = eq16(v, kLf) | eq16(v, kCr) | eq16(v, kEndOfText);
    if (hit != 0) return p + i + static_cast<size_t>(__builtin_ctz(hit));
  }
  return lineByteTail(p, i, n);
}

// ---- AVX2: twice as wide, where the processor has it. ----

// clang ignores GCC's target pragma; it takes the attribute for every
// function up to the pop instead.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

// This and the functions up to the pop may use AVX2 and popcnt instructions, so they must be
// reached only after hasAvx2() has said yes. All 32 bits of the mask stand for bytes here.
inline unsigned eq32(__m256i v, char c) {
  return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
}
inline __m256i load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

size_t countAvx2(const char* p, size_t n) {
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i zero = _mm256_setzero_si256();
  size_t count = 0, i = 0;
  while (i + 32 <= n) {
    __m256i lanes = zero;
    const size_t blocks = std::min<size_t>((n - i) / 32, 255);
    for (size_t b = 0; b < blocks; ++b, i += 32) {
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(load32(p + i), lf));
    }
    const __m256i sums = _mm256_sad_epu8(lanes, zero);
    // The 256-bit form leaves four sums, one for each eight lanes.
    count += static_cast<size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return count + countTail(p + i, n - i);
}

const char* runBreakAvx2(const char* p, size_t n) {
  size_t i = 0;
  // 33 bytes are needed, as the shifted load reads one past the 32 being tested.
  for (; i + 33 <= n; i += 32) {
    const __m256i here = load32(p + i);
    const unsigned hit = eq32(here, kEndOfText) | (eq32(here, kCr) & ~eq32(load32(p + i + 1), kLf));
    if (hit != 0) return p + i + static_cast<size_t>(__builtin_ctz(hit));
  }
  return runBreakTail(p, i, n);
}

const char* bareLfAvx2(const char* p, size_t n) {
  if (n > 0 && p[0] == kLf) return p;
  size_t i = 1;
  for (; i + 32 <= n; i += 32) {
    const unsigned bare = eq32(load32(p + i), kLf) & ~eq32(load32(p + i - 1), kCr);
    if (bare != 0) return p + i + static_cast<size_t>(__builtin_ctz(bare));
  }
  return bareLfTail(p, i, n);
}

const char* afterAvx2(const char* p, size_t n, size_t k) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    unsigned mask = eq32(load32(p + i), kLf);
    // The builtin can be the processor's instruction here, as popcnt is in the target above;
    // hasAvx2() tests for it too.
    const size_t here = static_cast<size_t>(__builtin_popcount(mask));
    if (here < k) {
      k -= here;
      continue;
    }
    while (--k > 0) mask &= mask - 1;
    return p + i + static_cast<size_t>(__builtin_ctz(mask)) + 1;
  }
  return afterTail(p, i, n, k);
}

const char* beforeAvx2(const char* begin, const char* end, size_t k) {
  while (end - begin >= 32) {
    unsigned mask = eq32(load32(end - 32), kLf);
    const size_t here = static_cast<size_t>(__builtin_popcount(mask));
    if (here < k) {
      k -= here;
      end -= 32;
      continue;
    }
    while (--k > 0) mask &= ~(1u << (31 - __builtin_clz(mask)));
    return end - 32 + (31 - __builtin_clz(mask));
  }
  return beforeTail(begin, end, k);
}

const char* byteCountingAvx2(const char* p, size_t n, char c, size_t& lineFeeds) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = load32(p + i);
    const unsigned lfs = eq32(v, kLf);
    if (const unsigned hit = eq32(v, c)) {
      const unsigned first = hit & (0u - hit);
      lineFeeds += static_cast<size_t>(__builtin_popcount(lfs & (first - 1)));
      return p + i + static_cast<size_t>(__builtin_ctz(hit));
    }
    lineFeeds += static_cast<size_t>(__builtin_popcount(lfs));
  }
  return byteCountingTail(p, i, n, c, lineFeeds);
}

const char* eitherAvx2(const char* p, size_t n, char a, char b) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = load32(p + i);
    const unsigned hit = eq32(v, a) | eq32(v, b);
    if (hit != 0) return p + i + static_cast<size_t>(__builtin_ctz(hit));
  }
  return eitherTail(p, i, n, a, b);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool baselineOnly = false;

bool hasAvx2() {
  // The processor is asked once, but baselineOnly is read at each call, so the switch works even
  // after the first search.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return has && !baselineOnly;
}

#endif  // SIEVE_X86

}  // namespace

#if defined(SIEVE_X86)

void useBaselineVectorsOnly(bool on) { baselineOnly = on; }

size_t countLineFeeds(const char* p, size_t n) {
  return hasAvx2() ? countAvx2(p, n) : countSse2(p, n);
}
const char* findRunBreak(const char* p, size_t n) {
  return hasAvx2() ? runBreakAvx2(p, n) : runBreakSse2(p, n);
}
const char* findBareLf(const char* p, size_t n) {
  return hasAvx2() ? bareLfAvx2(p, n) : bareLfSse2(p, n);
}
const char* afterLineFeeds(const char* p, size_t n, size_t k) {
  return hasAvx2() ? afterAvx2(p, n, k) : afterSse2(p, n, k);
}
const char* beforeLineFeeds(const char* begin, const char* end, size_t k) {
  return hasAvx2() ? beforeAvx2(begin, end, k) : beforeSse2(begin, end, k);
}
const char* findEither(const char* p, size_t n, char a, char b) {
  return hasAvx2() ? eitherAvx2(p, n, a, b) : eitherSse2(p, n, a, b);
}
const char* findByteCounting(const char* p, size_t n, char c, size_t& lineFeeds) {
  // Cleared here because the loops only add to it.
  lineFeeds = 0;
  return hasAvx2() ? byteCountingAvx2(p, n, c, lineFeeds) : byteCountingSse2(p, n, c, lineFeeds);
}
const char* findLineByte(const char* p, size_t n) {
  // Lines are short: the narrower loop wastes less at their ends.
  return lineByteSse2(p, n);
}

#else

// There are no vector loops to turn off here.
void useBaselineVectorsOnly(bool) {}

size_t countLineFeeds(const char* p, size_t n) { return countTail(p, n); }
const char* findRunBreak(const char* p, size_t n) { return runBreakTail(p, 0, n); }
const char* findBareLf(const char* p, size_t n) { return bareLfTail(p, 0, n); }
const char* afterLineFeeds(const char* p, size_t n, size_t k) { return afterTail(p, 0, n, k); }
const char* beforeLineFeeds(const char* begin, const char* end, size_t k) {
  return beforeTail(begin, end, k);
}
const char* findEither(const char* p, size_t n, char a, char b) {
  return eitherTail(p, 0, n, a, b);
}
const char* findByteCounting(const char* p, size_t n, char c, size_t& lineFeeds) {
  // The plain loop only adds, so the count starts from zero here too.
  lineFeeds = 0;
  return byteCountingTail(p, 0, n, c, lineFeeds);
}
const char* findLineByte(const char* p, size_t n) { return lineByteTail(p, 0, n); }

#endif

}  // namespace sieve
