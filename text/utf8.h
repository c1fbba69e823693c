// SPDX-License-Identifier: GPL-3.0-or-later
// The structure of UTF-8, shared by the decoder, the encoder's check of its
// input and the detection. Inside the library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sieve::utf8 {

// What the bytes at a position begin.
struct Step {
  enum class Kind : std::uint8_t {
    kChar,     // a well-formed character of `length` bytes
    kInvalid,  // an ill-formed part of `length` bytes, to be shown as one U+FFFD
    kCut,      // the well-formed start of a character, cut by the end after `length` bytes
  };
  Kind kind;
  std::uint8_t length;
};

// The ranges of well-formed sequences (Unicode, table 3-7): the length a lead
// byte announces and the range of the byte after it; every later byte is
// 0x80 to 0xBF. Length 0 marks a byte that cannot begin a character.
struct Lead {
  std::uint8_t length;
  std::uint8_t low;
  std::uint8_t high;
};

constexpr Lead leadOf(unsigned b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

struct LeadTable {
  Lead lead[256];
  constexpr LeadTable() : lead() {
    for (unsigned b = 0; b < 256; ++b) lead[b] = leadOf(b);
  }
};
inline constexpr LeadTable kLeads;

// The step at p, where `avail` >= 1 bytes may be read. An ill-formed part is
// maximal: the lead byte and the continuation bytes that were still
// possible, so a byte that breaks a sequence starts the next step.
inline Step step(const unsigned char* p, std::size_t avail) {
  const Lead& l = kLeads.lead[p[0]];
  if (l.length == 1) return {Step::Kind::kChar, 1};
  if (l.length == 0) return {Step::Kind::kInvalid, 1};
  for (std::uint8_t i = 1; i < l.length; ++i) {
    if (i == avail) return {Step::Kind::kCut, i};
    const unsigned char low = i == 1 ? l.low : 0x80;
    const unsigned char high = i == 1 ? l.high : 0xBF;
    if (p[i] < low || p[i] > high) return {Step::Kind::kInvalid, i};
  }
  return {Step::Kind::kChar, l.length};
}

// The length of the run of ASCII bytes at the start of p[0, n).
inline std::size_t asciiPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if ((w & 0x8080808080808080ull) != 0) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The length of the longest well-formed prefix of p[0, n) that ends on a
// character boundary; what follows it is ill-formed or a cut character.
inline std::size_t validPrefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    i += asciiPrefix(p + i, n - i);
    // Cyrillic letters: two-byte characters, one after another.
    while (i + 1 < n && p[i] >= 0xC2 && p[i] <= 0xDF && (p[i + 1] & 0xC0) == 0x80) i += 2;
    if (i == n || p[i] < 0x80) continue;
    const Step s = step(p + i, n - i);
    if (s.kind != Step::Kind::kChar) break;
    i += s.length;
  }
  return i;
}

inline const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The UTF-8 bytes of the code point `c`, appended to `out`.
inline void append(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace sieve::utf8
