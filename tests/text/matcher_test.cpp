// SPDX-License-Identifier: GPL-3.0-or-later
// The letters' two cases in every single-byte encoding, and the terms of a
// find: literal, in any case, and patterns, in every encoding.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <cstring>
#include <string>

#include "io/error.h"
#include "text/case_table.h"
#include "text/encoding.h"
#include "text/matcher.h"
#include "text/text_errors.h"

namespace sieve {
namespace {

// Each capital over its small letter, written out: Russian, then the
// Ukrainian and Belarusian letters, then Latin.
constexpr std::string_view kCapitals = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЄІЇЎҐ";
constexpr std::string_view kSmalls = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяєіїўґ";

std::optional<unsigned char> byteOf(std::string_view utf8, Encoding e) {
  const std::optional<std::string> b = encode(utf8, e);
  if (!b || b->size() != 1) return std::nullopt;
  return static_cast<unsigned char>((*b)[0]);
}

TEST(CaseTable, EveryLetterOfEveryEncodingHasItsOtherCase) {
  for (Encoding e : kEncodings) {
    if (!isSingleByte(e)) continue;
    SCOPED_TRACE(std::string(encodingName(e)));
    const CaseTable& t = caseTable(e);
    int pairs = 0;
    for (size_t i = 0; i < kCapitals.size(); i += 2) {
      const auto cap = byteOf(kCapitals.substr(i, 2), e);
      const auto small = byteOf(kSmalls.substr(i, 2), e);
      if (!cap || !small) continue;  // the encoding lacks the letter (ґ in IBM866)
      ++pairs;
      SCOPED_TRACE(std::string(kSmalls.substr(i, 2)));
      EXPECT_EQ(t.small[*cap], *small);
      EXPECT_EQ(t.capital[*small], *cap);
      EXPECT_EQ(t.small[*small], *small);
      EXPECT_EQ(t.classes[*cap] & (ByteClass::kLetter | ByteClass::kCapital),
                ByteClass::kLetter | ByteClass::kCapital);
      EXPECT_EQ(t.classes[*small] & (ByteClass::kLetter | ByteClass::kSmall),
                ByteClass::kLetter | ByteClass::kSmall);
    }
    EXPECT_GE(pairs, 33);  // the Russian alphabet at least
    for (char c = 'A'; c <= 'Z'; ++c) {
      EXPECT_EQ(t.small[static_cast<unsigned char>(c)], c + 32);
      EXPECT_EQ(t.capital[static_cast<unsigned char>(c + 32)], c);
    }
    // ё and е stay two letters in the table: a find makes them one.
    EXPECT_NE(t.small[*byteOf("Ё", e)], *byteOf("е", e));
    // Marks and digits have no case and are no letters.
    for (std::string_view mark : {"1", "-", "№", "«"}) {
      if (const auto b = byteOf(mark, e)) {
        EXPECT_EQ(t.small[*b], *b) << mark;
        EXPECT_EQ(t.capital[*b], *b) << mark;
        EXPECT_EQ(t.classes[*b] & ByteClass::kLetter, 0) << mark;
      }
    }
  }
}

TEST(CaseTable, Pcre2TablesKeepTheLibrarysLayoutForAscii) {
  // The library's own tables of the C locale (this process never sets
  // another) hold the layout the tables of the encodings are made in.
  const unsigned char* library = pcre2_maketables(nullptr);
  for (Encoding e : kEncodings) {
    if (!isSingleByte(e)) continue;
    const unsigned char* ours = pcre2TablesFor(e);
    for (size_t b = 0; b < 128; ++b) {
      for (size_t table : {size_t{0}, size_t{256}, size_t{832}}) {  // lower, other case, kinds
        EXPECT_EQ(ours[table + b], library[table + b]) << encodingName(e) << " byte " << b;
      }
    }
    for (size_t map = 0; map < 10; ++map) {  // the class maps, their ASCII half
      EXPECT_EQ(std::memcmp(ours + 512 + 32 * map, library + 512 + 32 * map, 16), 0)
          << encodingName(e) << " map " << map;
    }
  }
  pcre2_maketables_free(nullptr, library);
}

// A term and a line, both UTF-8, tested in `e`.
bool holds(std::string_view term, std::string_view line, Encoding e, bool ignoreCase, bool regex) {
  const TermTest t(term, e, ignoreCase, regex);
  return t.in(encode(line, e).value());
}

struct MatchCase {
  const char* term;
  const char* line;
  bool ignoreCase, regex, holds;
};

TEST(TermTest, LiteralsAndPatternsInEveryEncoding) {
  const MatchCase cases[] = {
      {"жена", "Моя жена", false, false, true},
      {"Жена", "Моя жена", false, false, false},
      {"Жена", "Моя ЖЕНА", true, false, true},
      {"ёжик", "ЕЖИК в тумане", true, false, true},  // ё is е ignoring case
      {"ежик", "Ёжик", true, false, true},
      {"ёжик", "ежик", false, false, false},                // but not in its case
      {"Цитата: (1)", "цитата: (1) x", true, false, true},  // marks stand for themselves
      {"a.b", "axb", true, false, false},
      {"\\bжен[аеуы]\\b", "Его ЖЕНА пришла", true, true, true},
      {"\\bжен[аеуы]\\b", "женатый сосед", true, true, false},
      {"^\\w+$", "Соседка", false, true, true},  // \w knows Cyrillic
      {"^[[:alpha:]]+$", "Соседка", false, true, true},
      {"^[[:upper:]]", "Сосед", false, true, true},
      {"^[[:upper:]]", "сосед", false, true, false},
      {"ёлк[аи]", "ЕЛКИ", true, true, true},
      {"[^ё]ж", "ёж", true, true, false},  // ё made a class inside a class too
      {"\\Qё.\\E", "Е.", true, true, true},
      {"\\Qё.\\E", "ЕX", true, true, false},
      {"(?i)ЖЕНА", "жена", false, true, true},
  };
  for (Encoding e : kEncodings) {
    for (const MatchCase& c : cases) {
      EXPECT_EQ(holds(c.term, c.line, e, c.ignoreCase, c.regex), c.holds)
          << encodingName(e) << ": " << c.term << " in " << c.line;
    }
  }
}

TEST(TermTest, UkrainianAndBelarusianLettersInEitherCase) {
  for (Encoding e : kEncodings) {
    for (const auto& [term, line] : {std::pair{"ґанок", "ҐАНОК"}, std::pair{"їжак", "ЇЖАК"},
                                     std::pair{"Європа", "єВРОПА"}, std::pair{"ўсё", "ЎСЁ"}}) {
      if (!encode(term, e) || !encode(line, e)) continue;
      EXPECT_TRUE(holds(term, line, e, true, false)) << encodingName(e) << ": " << term;
      EXPECT_TRUE(holds(term, line, e, true, true)) << encodingName(e) << ": " << term;
    }
  }
}

TEST(TermTest, AUtf8SourceWithIllFormedBytesIsStillSearched) {
  const TermTest t("жена", Encoding::kUtf8, true, false);
  EXPECT_TRUE(t.in("\xff\xfe ЖЕНА \xc3"));
  const TermTest p("^.жена", Encoding::kUtf8, false, true);
  EXPECT_FALSE(p.in("\xffжена"));  // an ill-formed byte is no character
}

TEST(TermTest, RefusalsNameTheTermAndWhy) {
  try {
    TermTest("ab(c", Encoding::kKoi8R, false, true);
    FAIL() << "compiled";
  } catch (const PatternError& e) {
    EXPECT_EQ(e.wording(), kPatternError);
    EXPECT_EQ(e.values()[0], "ab(c");
    EXPECT_EQ(e.values()[1], "4");
    EXPECT_EQ(e.values()[2], "missing closing parenthesis");
  }
  try {
    TermTest("жж[", Encoding::kUtf8, false, true);  // the offset counts characters
    FAIL() << "compiled";
  } catch (const PatternError& e) {
    EXPECT_EQ(e.values()[1], "3");
  }
  for (bool regex : {false, true}) {
    for (bool ignoreCase : {false, true}) {
      EXPECT_THROW(TermTest("«x»", Encoding::kKoi8R, ignoreCase, regex), UnencodableText);
    }
  }
  // A bracket is a mark of a literal, never a pattern's.
  EXPECT_NO_THROW(TermTest("ab(c", Encoding::kKoi8R, true, false));
}

TEST(TermTest, RunsAreSearchedAsTheirLinesAre) {
  const std::string run = "ab x\r\nb y\r\nzz\n";
  // A pattern is matched a line at a time: ^ at each line's start, and the
  // CR before a LF is no text of the line.
  EXPECT_EQ(TermTest("^b", Encoding::kUtf8, false, true).firstIn(run.data(), run.size()), 6u);
  EXPECT_EQ(TermTest("y\\s", Encoding::kUtf8, false, true).firstIn(run.data(), run.size()),
            LineTest::npos);
  EXPECT_EQ(TermTest("zz$", Encoding::kUtf8, false, true).firstIn(run.data(), run.size()), 11u);
  // A literal is looked for across the run: where it stands.
  EXPECT_EQ(TermTest("B Y", Encoding::kUtf8, true, false).firstIn(run.data(), run.size()), 6u);
  EXPECT_EQ(TermTest("x", Encoding::kUtf8, false, false).firstIn(run.data(), run.size()), 3u);
  // A literal that holds a line's end is in no line.
  EXPECT_FALSE(TermTest("x\r\nb", Encoding::kUtf8, false, false).in("x\r\nb"));
  EXPECT_FALSE(TermTest("x\nb", Encoding::kUtf8, true, false).in("x\nb"));
}

TEST(TermTest, OccurrencesForHighlighting) {
  const std::string line = encode("Жена, жёны и ЖЕНА", Encoding::kWindows1251).value();
  const TermTest literal("жена", Encoding::kWindows1251, true, false);
  EXPECT_EQ(literal.occurrence(line, 0), std::pair(size_t{0}, size_t{4}));
  EXPECT_EQ(literal.occurrence(line, 1), std::pair(size_t{13}, size_t{17}));
  EXPECT_EQ(literal.occurrence(line, 14), std::nullopt);
  const TermTest exact("жёны", Encoding::kWindows1251, false, false);
  EXPECT_EQ(exact.occurrence(line, 0), std::pair(size_t{6}, size_t{10}));
  // An empty match marks nothing; the next one that is not empty does.
  const TermTest pattern("ж?[её]ны|x*", Encoding::kWindows1251, false, true);
  EXPECT_EQ(pattern.occurrence(line, 0), std::pair(size_t{6}, size_t{10}));
  EXPECT_TRUE(pattern.in("abc"));  // but it is a match
}

TEST(QueryTest, RequiredTermsComeFirst) {
  const QueryTest q({{"a", "b"}, {"c"}, true, false}, Encoding::kUtf8);
  ASSERT_EQ(q.terms().size(), 3u);
  EXPECT_EQ(q.required(), 2u);
  EXPECT_TRUE(q.terms()[2].in("xCx"));
  EXPECT_FALSE(q.terms()[2].in("ab"));
}

}  // namespace
}  // namespace sieve
