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
  const PatternRewrite kept = rewriteForPcre2("(ёж", true, true, Encoding::kUtf8);
  EXPECT_EQ(kept.pattern, "(еж");
  EXPECT_EQ(kept.from, (std::vector<size_t>{0, 1, 1, 3, 4, 5}));  // е stands where ё began
  const PatternRewrite code = rewriteForPcre2("a\\x{451}b", true, true, Encoding::kUtf8);
  EXPECT_EQ(code.pattern, "aеb");
  EXPECT_EQ(code.from, (std::vector<size_t>{0, 1, 1, 8, 9}));
  const PatternRewrite range = rewriteForPcre2("[а-ё]x", true, true, Encoding::kUtf8);
  EXPECT_EQ(range.pattern, "[а-ёе]x");
  EXPECT_EQ(range.from.size(), range.pattern.size() + 1);
  EXPECT_EQ(range.from[5], 5u);  // the range as it is
  EXPECT_EQ(range.from[6], 6u);  // the е added stands at the class's end
  EXPECT_EQ(range.from[8], 6u);
  EXPECT_EQ(range.from[9], 7u);
  EXPECT_EQ(range.from[10], 8u);
  // Without -i a pattern is given as it is; a literal has its marks escaped.
  EXPECT_EQ(rewriteForPcre2("[ё]", false, true, Encoding::kUtf8).pattern, "[ё]");
  EXPECT_EQ(rewriteForPcre2("ё.", true, false, Encoding::kUtf8).pattern, "е\\.");
  EXPECT_EQ(rewriteForPcre2("ё.", false, false, Encoding::kUtf8).pattern, "ё\\.");
  // \xB8 is ё in windows-1251, and no letter in KOI8-R.
  EXPECT_EQ(rewriteForPcre2("\\xB8", true, true, Encoding::kWindows1251).pattern, "е");
  EXPECT_EQ(rewriteForPcre2("\\xB8", true, true, Encoding::kKoi8R).pattern, "\\xB8");
}

}  // namespace
}  // namespace sieve
