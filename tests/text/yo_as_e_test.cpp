// SPDX-License-Identifier: GPL-3.0-or-later
// Ignoring case, ё read as е: in the lines, and in what PCRE2 is given.
#include "text/yo_as_e.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace sieve {
namespace {

// The lines are looked through for ё and Ё many bytes at a time: the
// letter at every place in and across those steps, and the letters whose
// bytes are like theirs (с is D1 81, Б is D0 91) mistaken for none. A line
// without them is not copied.
TEST(YoAsE, EveryYoIsReadAsEWhereverItStands) {
  for (Encoding e : kEncodings) {
    SCOPED_TRACE(std::string(encodingName(e)));
    const YoAsE fold(e);
    const auto in = [&](const std::string& utf8) { return encode(utf8, e).value(); };
    for (size_t before = 0; before < 20; ++before) {
      const std::string pad(before, 'x');
      for (const auto& [yo, plain] : {std::pair{"ё", "е"}, std::pair{"Ё", "Е"}}) {
        const std::string line = in(pad + "сБ" + yo + "ж" + yo + std::string(9, 'y') + yo);
        std::string buffer;
        EXPECT_EQ(fold.apply(line, buffer),
                  in(pad + "сБ" + plain + "ж" + plain + std::string(9, 'y') + plain))
            << before;
      }
      const std::string none = in(pad + "сБсБеЕ" + pad);
      std::string buffer;
      const std::string_view same = fold.apply(none, buffer);
      EXPECT_EQ(same.data(), none.data());
      EXPECT_EQ(same.size(), none.size());
    }
  }
}

// Each byte of what PCRE2 is given maps back to the byte of the pattern
// that gave it, so that an error's offset is told in the pattern as given.
TEST(YoAsE, ThePatternGivenMapsBackByteForByte) {
  constexpr YoWay kLines = YoWay::kInLines;
  const PatternRewrite kept = rewriteForPcre2("(ёж", true, true, Encoding::kUtf8, kLines);
  EXPECT_EQ(kept.pattern, "(еж");
  EXPECT_EQ(kept.from, (std::vector<size_t>{0, 1, 1, 3, 4, 5}));  // е stands where ё began
  const PatternRewrite code = rewriteForPcre2("a\\x{451}b", true, true, Encoding::kUtf8, kLines);
  EXPECT_EQ(code.pattern, "aеb");
  EXPECT_EQ(code.from, (std::vector<size_t>{0, 1, 1, 8, 9}));
  const PatternRewrite range = rewriteForPcre2("[а-ё]x", true, true, Encoding::kUtf8, kLines);
  EXPECT_EQ(range.pattern, "[а-ёе]x");
  EXPECT_EQ(range.from.size(), range.pattern.size() + 1);
  EXPECT_EQ(range.from[5], 5u);  // the range as it is
  EXPECT_EQ(range.from[6], 6u);  // the е added stands at the class's end
  EXPECT_EQ(range.from[8], 6u);
  EXPECT_EQ(range.from[9], 7u);
  EXPECT_EQ(range.from[10], 8u);
  // Without -i a pattern is given as it is; a literal has its marks escaped.
  EXPECT_EQ(rewriteForPcre2("[ё]", false, true, Encoding::kUtf8).pattern, "[ё]");
  EXPECT_EQ(rewriteForPcre2("ё.", true, false, Encoding::kUtf8, kLines).pattern, "е\\.");
  EXPECT_EQ(rewriteForPcre2("ё.", false, false, Encoding::kUtf8).pattern, "ё\\.");
  // \xB8 is ё in windows-1251, and no letter in KOI8-R.
  EXPECT_EQ(rewriteForPcre2("\\xB8", true, true, Encoding::kWindows1251, kLines).pattern, "е");
  EXPECT_EQ(rewriteForPcre2("\\xB8", true, true, Encoding::kKoi8R, kLines).pattern, "\\xB8");
}

// Mostly the pattern takes both letters and the lines are matched as they
// are: each е and ё stands as the pair, a class that takes one letter of a
// pair gets the other (the pair first, or around the class where first
// its ']' or '-' stands for itself); names, verbs and comments stay. What
// compares the text (a back reference, \C, a callout), a class PCRE2 does
// not compile alone, are left to the lines read with ё as е.
TEST(YoAsE, ThePatternTakesBothLettersWhereItCan) {
  struct Case {
    const char* given;
    Encoding e;
    bool regex;
    const char* pattern;
    YoWay yo;
  };
  constexpr Encoding kU = Encoding::kUtf8;
  constexpr YoWay kBoth = YoWay::kInPattern, kLines = YoWay::kInLines;
  const Case cases[] = {
      {"ёж.Е", kU, false, "[её]ж\\.[ЕЁ]", kBoth},
      {"ёжЕ", kU, true, "[её]ж[ЕЁ]", kBoth},
      {"\\x{451}\\x{415}\\N{U+435}", kU, true, "[её][ЕЁ][её]", kBoth},
      {"\\xB8\\xE5", Encoding::kWindows1251, true, "[её][её]", kBoth},
      {"\\xB8", Encoding::kKoi8R, true, "\\xB8", kBoth},  // no letter there
      {"\\Qаё.\\E+", kU, true, "\\Qа\\E[её]\\Q.\\E+", kBoth},
      {"[а-я]", kU, true, "[еёа-я]", kBoth},
      {"[А-Яа-я]", kU, true, "[еёЕЁА-Яа-я]", kBoth},
      {"[^ё]", kU, true, "[^еёё]", kBoth},
      {"[ѐ-ђ]", kU, true, "[еёѐ-ђ]", kBoth},
      {"[а-яё]", kU, true, "[а-яё]", kBoth},
      {"[[:alpha:]\\d]", kU, true, "[[:alpha:]\\d]", kBoth},
      {"[]е]", kU, true, "(?:[]е]|[её])", kBoth},
      {"[^-ё]", kU, true, "(?:(?![её])[^-ё])", kBoth},
      {"[\\Qё\\E]", kU, true, "(?:[\\Qё\\E]|[её])", kBoth},
      {"(?xx)[ ё]", kU, true, "(?xx)(?:[ ё]|[её])", kBoth},
      {"(?<ёж>ё)\\g<ёж>(?&ёж)", kU, true, "(?<ёж>[её])\\g<ёж>(?&ёж)", kBoth},
      {"(*MARK:ё)(*pla:ё)", kU, true, "(*MARK:ё)(*pla:[её])", kBoth},
      {"(?x)ё # ё [\n(?-x)#ё", kU, true, "(?x)[её] # ё [\n(?-x)#[её]", kBoth},
      {"(?x: # \\Q\n)ё", kU, true, "(?x: # \\Q\n)[её]", kBoth},
      {"(?#[)ё", kU, true, "(?#[)[её]", kBoth},
      {"(ё)\\1", kU, true, "(е)\\1", kLines},
      {"(?<ё>ж)\\k<ё>", kU, true, "(?<е>ж)\\k<е>", kLines},
      {"(?P<a>ё)(?P=a)", kU, true, "(?P<a>е)(?P=a)", kLines},
      {"ё\\g{-1}", kU, true, "е\\g{-1}", kLines},
      {"ё\\C", kU, true, "е\\C", kLines},
      {"ё(?C1)", kU, true, "е(?C1)", kLines},
      {"ё[ж", kU, true, "е[ж", kLines},        // not closed: PCRE2 tells where
      {"ё[я-а]", kU, true, "е[я-а]", kLines},  // out of order
  };
  for (const Case& c : cases) {
    const PatternRewrite r = rewriteForPcre2(c.given, true, c.regex, c.e);
    EXPECT_EQ(r.pattern, c.pattern) << c.given;
    EXPECT_EQ(r.yo, c.yo) << c.given;
    EXPECT_EQ(r.from.size(), r.pattern.size() + 1) << c.given;
  }
  // Without -i nothing is read as another letter.
  EXPECT_EQ(rewriteForPcre2("(ё)\\1", false, true, kU).yo, kBoth);
}

}  // namespace
}  // namespace sieve
