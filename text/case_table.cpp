// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/case_table.h"

#include <string>

namespace sieve {
namespace {

// The one code point `utf8` holds, or U+FFFD.
char32_t codePointOf(const std::string& utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  switch (utf8.size()) {
    case 1: return p[0];
    // Drops the UTF-8 marker bits and joins the rest: D0 90 gives 0x10 << 6 | 0x10 = 0x410.
    case 2: return char32_t{p[0] & 0x1Fu} << 6 | (p[1] & 0x3Fu);
    case 3: return char32_t{p[0] & 0x0Fu} << 12 | char32_t{p[1] & 0x3Fu} << 6 | (p[2] & 0x3Fu);
    default: return 0xFFFD;
  }
}

CaseTable makeTable(Encoding e) {
  CaseTable t{};
  std::array<char32_t, 256> code{};
  // The whole byte-to-character map must exist before the next loop, which searches it for each
  // letter's other case.
  for (unsigned b = 0; b < 256; ++b) {
    code[b] = codePointOf(decode(std::string(1, static_cast<char>(b)), e));
  }
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t c = code[b];
    // Each byte starts as its own partner and stays so unless the encoding also holds the letter's
    // other case.
    t.small[b] = t.capital[b] = static_cast<unsigned char>(b);
    std::uint16_t bits = 0;
    if (isCaseLetter(c)) {
      bits |= ByteClass::kLetter | ByteClass::kGraph | ByteClass::kPrint;
      const bool small = smallLetterOf(c) == c;
      bits |= small ? ByteClass::kSmall : ByteClass::kCapital;
      const char32_t other = small ? capitalLetterOf(c) : smallLetterOf(c);
      // Finds the other case by its code point: in windows-1251, byte 0xC0 is U+0410, whose small
      // letter U+0430 sits at 0xE0, so small[0xC0] becomes 0xE0.
      for (unsigned o = 0; o < 256; ++o) {
        if (code[o] == other && other != c)
          (small ? t.capital : t.small)[b] = static_cast<unsigned char>(o);
      }
    } else if (c >= '0' && c <= '9') {
      bits |= ByteClass::kDigit | ByteClass::kGraph | ByteClass::kPrint | ByteClass::kXdigit;
    } else if (c == ' ' || c == 0xA0) {
      bits |= ByteClass::kSpace | ByteClass::kPrint;
    } else if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      // Tested before the general control range, which would also match these and leave out
      // kSpace.
      bits |= ByteClass::kSpace | ByteClass::kCntrl;
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      bits |= ByteClass::kCntrl;
    } else if (c != 0xFFFD) {
      // Every other character the encoding defines is a mark of some kind:
      // punctuation, a sign, a line of a box.
      bits |= ByteClass::kPunct | ByteClass::kGraph | ByteClass::kPrint;
    }
    // Stands outside the chain because these letters have already taken the first branch; 'B'
    // gains kXdigit on top of its letter bits.
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= ByteClass::kXdigit;
    // A byte the encoding leaves undefined is U+FFFD here, matches no branch and gets no bits.
    t.classes[b] = bits;
  }
  return t;
}

}  // namespace

char32_t smallLetterOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ: Ё Є І Ї Ў and the others
  if (c == 0x490) return 0x491;                   // Ґ
  return c;
}

char32_t capitalLetterOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c == 0x491) return 0x490;
  return c;
}

bool isCaseLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x400 && c <= 0x45F) ||
         c == 0x490 || c == 0x491;
}

const CaseTable& caseTable(Encoding e) {
  // Built on the first call, for all single-byte encodings together; initialisation of a local
  // static is thread-safe. UTF-8's slot stays zeroed, hence the single-byte precondition.
  static const auto tables = [] {
    std::array<CaseTable, kEncodings.size()> all{};
    for (Encoding x : kEncodings) {
      if (isSingleByte(x)) all[static_cast<size_t>(x)] = makeTable(x);
    }
    return all;
  }();
  return tables[static_cast<size_t>(e)];
}

}  // namespace sieve
