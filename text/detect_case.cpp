// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/detect_case.h"

#include <array>

namespace sieve {
namespace {

// What a byte reads as in a single-byte encoding, as far as the checks
// below care: a Russian small or capital letter, and whether it is one of
// the ten commonest letters of Russian (о е а и н т с р в л, about two
// thirds of the letters of running text).
struct LetterKind {
  bool small = false;
  bool capital = false;
  bool common = false;
};
using LetterTable = std::array<LetterKind, 256>;

constexpr std::string_view kCommonLetters = "оеаинтсрвлОЕАИНТСРВЛ";  // two bytes each

LetterTable letterTable(Encoding e) {
  LetterTable t{};
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const std::string c = decode(std::string(1, static_cast<char>(b)), e);
    if (c.size() != 2) continue;  // Russian letters are two bytes in UTF-8
    const unsigned cp = (static_cast<unsigned char>(c[0]) & 0x1Fu) << 6 |
                        (static_cast<unsigned char>(c[1]) & 0x3Fu);
    t[b].small = (cp >= 0x430 && cp <= 0x44F) || cp == 0x451;    // а..я, ё
    t[b].capital = (cp >= 0x410 && cp <= 0x42F) || cp == 0x401;  // А..Я, Ё
    for (std::size_t i = 0; i < kCommonLetters.size(); i += 2) {
      t[b].common = t[b].common || kCommonLetters.substr(i, 2) == c;
    }
  }
  return t;
}

const LetterTable& letters(Encoding e) {
  static const auto tables = [] {
    std::array<LetterTable, kEncodings.size()> all{};
    for (Encoding x : kEncodings) {
      if (isSingleByte(x)) all[static_cast<std::size_t>(x)] = letterTable(x);
    }
    return all;
  }();
  return tables[static_cast<std::size_t>(e)];
}

// How a sample reads in one encoding.
struct Reading {
  std::size_t capitalsInWords = 0;  // a capital right after a small letter: «слОво»
  std::size_t capitalsOpening = 0;  // a capital after a non-letter, before a small letter: « Слово»
  std::size_t commonLetters = 0;
};

Reading read(std::string_view s, Encoding e) {
  const LetterTable& t = letters(e);
  auto kind = [&](std::size_t i) -> const LetterKind& {
    return t[static_cast<unsigned char>(s[i])];
  };
  Reading r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    r.commonLetters += kind(i).common;
    if (!kind(i).capital) continue;
    const bool afterSmall = i > 0 && kind(i - 1).small;
    const bool afterLetter = afterSmall || (i > 0 && kind(i - 1).capital);
    r.capitalsInWords += afterSmall;
    r.capitalsOpening += !afterLetter && i + 1 < s.size() && kind(i + 1).small;
  }
  return r;
}

}  // namespace

bool readsBetterThanWindows1251(std::string_view sample, Encoding e) {
  const Reading w = read(sample, Encoding::kWindows1251);
  const Reading x = read(sample, e);
  if (w.capitalsInWords != x.capitalsInWords) return x.capitalsInWords < w.capitalsInWords;
  if (w.capitalsOpening != x.capitalsOpening) return x.capitalsOpening > w.capitalsOpening;
  const bool koi8 = e == Encoding::kKoi8R || e == Encoding::kKoi8U;
  return koi8 && x.commonLetters > w.commonLetters;
}

}  // namespace sieve
