// SPDX-License-Identifier: GPL-3.0-or-later
// The letters of the supported encodings and their two cases, for finding a
// text in any case: Latin and Cyrillic letters (the Russian, Ukrainian and
// Belarusian ones among them). The tables are made from the encodings'
// own byte tables (text/encoding.h), never from a locale.
#pragma once

#include <array>
#include <cstdint>

#include "text/encoding.h"

namespace sieve {

// The small letter of a Latin or Cyrillic capital letter (U+0041..U+005A,
// U+0400..U+042F, U+0490); any other code point stays as it is.
char32_t smallLetterOf(char32_t c);
// The capital of a Latin or Cyrillic small letter; any other stays.
char32_t capitalLetterOf(char32_t c);
// Whether `c` is a Latin or Cyrillic letter of either case.
bool isCaseLetter(char32_t c);

// What each byte of a single-byte encoding is.
struct ByteClass {
  enum Bits : std::uint16_t {
    kLetter = 1 << 0,
    kSmall = 1 << 1,
    kCapital = 1 << 2,
    kDigit = 1 << 3,
    kSpace = 1 << 4,
    kPunct = 1 << 5,
    kGraph = 1 << 6,  // printed with ink: letters, digits, punctuation
    kPrint = 1 << 7,  // graph and the spaces that print (' ', no-break space)
    kCntrl = 1 << 8,
    kXdigit = 1 << 9,
  };
};

// A single-byte encoding's letters, byte by byte.
struct CaseTable {
  std::array<unsigned char, 256> small;    // the byte of the small letter, or the byte itself
  std::array<unsigned char, 256> capital;  // the byte of the capital, or the byte itself
  std::array<std::uint16_t, 256> classes;  // ByteClass bits
};

// The table of `e`, made once; `e` must be single-byte.
const CaseTable& caseTable(Encoding e);

}  // namespace sieve
