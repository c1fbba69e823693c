/*
 * Scans raw buffers for line-ending bytes, sixteen at a time under SSE2 and byte by byte
 * otherwise. The searches turn comparisons into bit masks in which bit 0 is the lowest address, so
 * the lowest set bit is the earliest match. A plain loop resumes at the index where the blocks
 * stopped, so the tail needs no padding. No state is kept between calls and no byte outside the
 * range is read, so a CR LF pair split across two calls is not recognised as a pair.
 */
#include "session/byte_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sieve {

size_t countLineFeeds(const char* p, size_t n) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Each compare gives 0xFF per LF; subtracting it counts per byte lane, and
  // the lanes are summed before any of them can pass 255.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i lanes = zero;
    // A lane grows by at most 1 per block, so 255 blocks (4080 bytes) is the most it can take
    // before wrapping to 0.
    const size_t blocks = std::min<size_t>((n - i) / 16, 255);
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
    }
    // Adds the lanes in two groups of eight, one total per 64-bit half. A total is at most 8 * 255
    // = 2040, so reading 32 bits of each half loses nothing.
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

const char* findLoneCr(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Each block compares its bytes with CR and the bytes one further on with
  // LF; the last byte of the range is left to the plain loop.
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // This load ends at byte i + 16, which is why the loop asks for 17 bytes rather than 16.
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, cr)));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
    // For "a\r\r\n", crs has bits 1 and 2 and lfs has bit 2, leaving bit 1: the first CR is lone,
    // the second belongs to the LF.
    const unsigned lone = crs & ~lfs;
    if (lone != 0) return p + i + static_cast<size_t>(__builtin_ctz(lone));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')) return p + i;
  }
  return nullptr;
}

const char* findBareLf(const char* p, size_t n) {
  // The first byte has no predecessor in the range, so an LF here counts as bare whatever precedes
  // p. Starting at 1 afterwards keeps p[i - 1] inside the range.
  if (n > 0 && p[0] == '\n') return p;
  size_t i = 1;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  // Compares bytes with LF and the bytes one before with CR.
  for (; i + 16 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
    const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, cr)));
    const unsigned bare = lfs & ~crs;
    if (bare != 0) return p + i + static_cast<size_t>(__builtin_ctz(bare));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' && p[i - 1] != '\r') return p + i;
  }
  return nullptr;
}

const char* afterLineFeeds(const char* p, size_t n, size_t k) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const size_t here = static_cast<size_t>(__builtin_popcount(mask));
    // The k-th LF lies beyond this block, and k stays at least 1 for the next one.
    if (here < k) {
      k -= here;
      continue;
    }
    while (--k > 0) mask &= mask - 1;  // drop the LFs before the k-th
    // With LFs at bits 2, 5 and 9 and k = 3, two are dropped and the result is p + i + 10. It may
    // equal p + n when the LF is the last byte.
    return p + i + static_cast<size_t>(__builtin_ctz(mask)) + 1;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' && --k == 0) return p + i + 1;
  }
  return nullptr;
}

const char* findLineByte(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i sub = _mm_set1_epi8(0x1A);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmpeq_epi8(v, sub));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(any));
    if (mask != 0) return p + i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\n' || p[i] == '\r' || p[i] == 0x1A) return p + i;
  }
  return nullptr;
}

}  // namespace sieve
