// SPDX-License-Identifier: GPL-3.0-or-later
// The letters' two cases in every single-byte encoding, and the terms of a
// find: literal, in any case, and patterns, in every encoding.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/error.h"
#include "text/case_table.h"
#include "text/encoding.h"
#include "text/matcher.h"
#include "text/text_errors.h"
#include "text/yo_as_e.h"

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
      {"[^ё]ж", "ёж", true, true, false},  // ё is е inside a class too
      {"[^ё]ж", "еж", true, true, false},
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

// Ignoring case, a ё that stands for the letter finds е, Ё and ё wherever
// the pattern has it: quoted, in a class, quoted in a class, by its code;
// and a range with ё at an end still takes е.
TEST(TermTest, YoIsEInEveryPlaceOfAPattern) {
  for (Encoding e : kEncodings) {
    const std::string code = e == Encoding::kUtf8 ? "\\x{451}" : "\\x" + [&] {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", *byteOf("ё", e));
      return std::string(hex);
    }();
    for (const std::string& term :
         {std::string("[\\Qё\\E]"), std::string("[ё]"), std::string("\\Qё\\E"), std::string("ё"),
          std::string("\\ё"), std::string("[\\Qё\\E]жик"), std::string("(?#[)[ё]"), code,
          "[" + code + "]", std::string("[ё-ё]")}) {
      for (const char* line : {"ёжик", "Ёжик", "ежик", "ЕЖИК"}) {
        EXPECT_TRUE(holds(term, line, e, true, true))
            << encodingName(e) << ": " << term << " in " << line;
      }
      EXPECT_FALSE(holds(term, "жук", e, true, true)) << encodingName(e) << ": " << term;
    }
    if (e == Encoding::kUtf8) {  // elsewhere ё's byte is below а's: out of order
      EXPECT_TRUE(holds("[а-ё]", "я", e, true, true));
      EXPECT_TRUE(holds("[а-ё]", "Е", e, true, true));
    }
    EXPECT_FALSE(holds("[^ёЁ]ж", "Еж", e, true, true)) << encodingName(e);
  }
}

// On lower-case lines without е and ё, ignoring case changes nothing: the
// pattern PCRE2 gets is the one given, however its parts are written.
TEST(TermTest, IgnoringCaseLeavesOtherPatternsAsTheyAre) {
  const char* const patterns[] = {
      "[\\Qж\\E]",     "\\Q[a-\\E]", "[]ж]",    "[^]ж]",    "[\\]ж]", "[[:alpha:]]+$",
      "[^[:digit:]ж]", "[а-я]{4}",   "[а\\-я]", "[-ж]",     "ж[-]",   "\\x{436}",
      "\\c]",          "[\\c]]",     "(?#[ё)ж", "ж(?#ё]).", "\\p{L}", "(?<ёж>ж)\\k<ёж>",
      "\\bжук\\b",     "^.у",        "к$",      "[\\d\\s]", "(?i)Ж",  "[\\w]+",
  };
  const char* const lines[] = {"жук", "ж-к", "]ж", "нож 12", "-", "ab[a-c", "ччч"};
  for (Encoding e : kEncodings) {
    for (const char* p : patterns) {
      std::optional<bool> expected;
      for (const char* line : lines) {
        bool with = false, without = false;
        try {
          without = holds(p, line, e, false, true);
        } catch (const PatternError&) {
          EXPECT_THROW(holds(p, line, e, true, true), PatternError) << encodingName(e) << ": " << p;
          continue;
        } catch (const UnencodableText&) {
          continue;
        }
        with = holds(p, line, e, true, true);
        EXPECT_EQ(with, without) << encodingName(e) << ": " << p << " in " << line;
      }
    }
  }
}

// The same over patterns made at random of the pieces PCRE2 reads apart:
// quotes, classes and their ranges, escapes, comments, groups, ё among
// them. Errors too must be the same, at the same offset.
TEST(TermTest, IgnoringCaseLeavesRandomPatternsAsTheyAre) {
  const char* const pieces[] = {"ж",   "у",   "к",        "ё",   "[", "]", "^", "-",  "\\Q",
                                "\\E", "(?#", ")",        "(",   "|", ".", "*", "\\", "[:alpha:]",
                                "x",   "{2}", "\\x{436}", "\\b", "$", "а", "я", "?",  "+"};
  const char* const lines[] = {"жук", "ж-к", "]жж", "нож [12]", "-", "x{2}", "ччч уж", "\\ж"};
  std::mt19937 random(30);
  for (int n = 0; n < 3000; ++n) {
    std::string p;
    const size_t length = 1 + random() % 8;
    for (size_t k = 0; k < length; ++k) p += pieces[random() % std::size(pieces)];
    const Encoding e = kEncodings[random() % kEncodings.size()];
    const auto outcome = [&](bool ignoreCase) {
      std::string told;
      try {
        const TermTest t(p, e, ignoreCase, true);
        for (const char* line : lines) told += t.in(encode(line, e).value()) ? '1' : '0';
      } catch (const PatternError& error) {
        told = "error at " + error.values()[1];
      }
      return told;
    };
    EXPECT_EQ(outcome(true), outcome(false)) << encodingName(e) << ": " << p;
  }
}

// Where the pattern takes ё as е itself, a line gets the answer it gets
// read with ё as е (the way kept for back references), over random
// patterns of the pieces the reader reads apart and lines with е, ё and
// their capitals: PCRE2 compiled here without its quick checks, so that
// they are no part of the answer. (No (?x): there PCRE2 passes over byte
// 0x85 as a space, which is Е in IBM866 and x-mac-cyrillic, so a line read
// as е loses it.)
TEST(TermTest, ThePatternTakingBothLettersAnswersAsTheLinesReadAsE) {
  const char* const pieces[] = {"е",        "ё",    "Е",     "Ё",   "ж",         "а",   "я", "[",
                                "]",        "^",    "-",     "|",   "\\Q",       "\\E", "(", ")",
                                "(?:",      "(?s)", "#",     "\n",  "[:alpha:]", ".",   "*", "{2}",
                                "\\x{451}", "\\w",  "(?-i)", "\\b", "$",         "?",   "+"};
  const char* const lines[] = {"ёж",    "еж", "ЁЖ",   "ЕЖ",    "жёлтый ежа", "я-ёа",   "[ёе]",
                               "ее ёё", "ж",  "Ёё#е", "ЁЕ{2}", "\nё-я",      "жЕёЖ ]", "а ё я"};
  std::mt19937 random(34);
  int compared = 0;
  for (int n = 0; n < 4000; ++n) {
    std::string p;
    const size_t length = 1 + random() % 7;
    for (size_t k = 0; k < length; ++k) p += pieces[random() % std::size(pieces)];
    const Encoding e = kEncodings[random() % kEncodings.size()];
    const PatternRewrite both = rewriteForPcre2(p, true, true, e);
    if (both.yo != YoWay::kInPattern) continue;
    std::string told;
    try {
      const TermTest t(p, e, true, true);
      for (const char* line : lines) told += t.in(encode(line, e).value()) ? '1' : '0';
    } catch (const PatternError&) {
      continue;  // the offsets are AnErrorsOffsetIsInThePatternAsGiven's
    }
    const std::string read =
        encode(rewriteForPcre2(p, true, true, e, YoWay::kInLines).pattern, e).value();
    uint32_t options = PCRE2_CASELESS | PCRE2_NO_START_OPTIMIZE;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (e == Encoding::kUtf8) {
      options |= PCRE2_UTF | PCRE2_UCP;
    } else {
      pcre2_set_character_tables(context, pcre2TablesFor(e));
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(read.data()), read.size(),
                                     options, &error, &offset, context);
    pcre2_compile_context_free(context);
    ASSERT_NE(code, nullptr) << encodingName(e) << ": " << p;
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    const YoAsE yo(e);
    std::string expected;
    for (const char* line : lines) {
      const std::string bytes = encode(line, e).value();
      std::string buffer;
      const std::string_view asE = yo.apply(bytes, buffer);
      expected += pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(asE.data()), asE.size(), 0, 0,
                              data, nullptr) >= 0
                      ? '1'
                      : '0';
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    EXPECT_EQ(told, expected) << encodingName(e) << ": " << p;
    ++compared;
  }
  EXPECT_GT(compared, 1000);
}

// Where the two ways differ, and what the lines read as е still do: a range
// with ё inside takes ё and е, with a back reference too; a # comment in (?x) is no pattern; a back
// reference takes ё for е; the pair keeps its case under (?-i).
TEST(TermTest, YoIsEWhereTheLettersAreComparedOrRangesHoldIt) {
  const MatchCase cases[] = {
      {"[ѐ-ђ]ж", "ёж", true, true, true},        {"[ѐ-ђ]ж", "Еж", true, true, true},
      {"[^ѐ-ђ]ж", "еж", true, true, false},      {"[^ѐ-ђ]ж", "аж", true, true, true},
      {"(?x)#[\nё-ж", "Ё-Ж", true, true, true},  {"(?x)# \\Q\nё+$", "ёЕ", true, true, true},
      {"(ё)\\1", "ЕЁ", true, true, true},        {"(ё)\\1", "еж", true, true, false},
      {"([ѐ-ђ])\\1", "ЁЕ", true, true, true},    {"([^ѐ-ђ])\\1", "ЁЕ", true, true, false},
      {"(?-i)е", "Ё", true, true, false},        {"(?-i)е", "ё", true, true, true},
      {"(?-i)[^Е]", "Ё", true, true, false},     {"[]ё]ж", "еж", true, true, true},
      {"[]ё]ж", "]ж", true, true, true},         {"[^-е]ж", "ёж", true, true, false},
      {"[^-е]ж", "-ж", true, true, false},       {"[^-е]ж", "аж", true, true, true},
      {"\\Qжё\\E{2}$", "жЕЁ", true, true, true}, {"\\Qжё\\E{2}$", "жё", true, true, false},
  };
  for (Encoding e : kEncodings) {
    for (const MatchCase& c : cases) {
      if (!encode(c.term, e) || !encode(c.line, e)) continue;
      EXPECT_EQ(holds(c.term, c.line, e, c.ignoreCase, c.regex), c.holds)
          << encodingName(e) << ": " << c.term << " in " << c.line;
    }
  }
}

// A pattern's error names the offset in the pattern as given, ignoring case
// or not, in every encoding.
TEST(TermTest, AnErrorsOffsetIsInThePatternAsGiven) {
  const std::pair<const char*, const char*> cases[] = {
      {"(ёж", "3"},      {"ё\\", "2"},  {"[ё", "2"},      {"ё(?<", "4"},
      {"[\\Qё\\E", "6"}, {"ёёё)", "3"}, {"[а-ё]ё(", "7"},
  };
  for (Encoding e : kEncodings) {
    for (const auto& [pattern, offset] : cases) {
      std::vector<std::string> offsets;
      for (bool ignoreCase : {false, true}) {
        try {
          TermTest(pattern, e, ignoreCase, true);
          offsets.push_back("compiled");
        } catch (const PatternError& error) {
          offsets.push_back(error.values()[1]);
        }
      }
      EXPECT_EQ(offsets[0], offsets[1]) << encodingName(e) << ": " << pattern;
      // In windows-1251 and the like [а-ё] is out of order: ё's byte is below а's.
      if (std::string(pattern) != "[а-ё]ё(" || e == Encoding::kUtf8) {
        EXPECT_EQ(offsets[1], offset) << encodingName(e) << ": " << pattern;
      }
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

// Every letter pair of every single-byte encoding, at the start, in the
// middle and at the end of a term, and of its line: each way of finding a
// letter in any case gives the answer UTF-8 gives. The letter at a term's
// end or start is what the library's quick checks before a match look at.
TEST(TermTest, EveryLetterInAnyCaseWhereverItStands) {
  std::vector<std::pair<std::string, std::string>> pairs;  // capital, small
  for (size_t i = 0; i < kCapitals.size(); i += 2) {
    pairs.emplace_back(kCapitals.substr(i, 2), kSmalls.substr(i, 2));
  }
  for (char c = 'A'; c <= 'Z'; ++c) pairs.emplace_back(std::string(1, c), std::string(1, c + 32));
  // The letter stands for %: "дн%" is the letter at the term's end.
  const auto put = [](std::string_view shape, const std::string& letter) {
    std::string out;
    for (char c : shape) out += c == '%' ? letter : std::string(1, c);
    return out;
  };
  struct Way {
    const char* name;
    bool ignoreCase, regex;
    bool classOfBoth;  // the term writes the letter as [small capital]
  };
  const Way ways[] = {{"-i", true, false, false},
                      {"-i --regex", true, true, false},
                      {"--regex class", false, true, true},
                      {"-i --regex class", true, true, true}};
  for (Encoding e : kEncodings) {
    if (!isSingleByte(e)) continue;
    int tried = 0;
    for (const auto& [cap, small] : pairs) {
      if (!encode(cap, e) || !encode(small, e)) continue;
      for (std::string_view shape : {"%дн", "д%н", "дн%"}) {
        // The term in one case, the line in the other, ended by a mark or
        // by the line's end.
        for (const auto& [inTerm, inLine] : {std::pair{small, cap}, std::pair{cap, small}}) {
          for (const Way& w : ways) {
            const std::string term = put(shape, w.classOfBoth ? "[" + small + cap + "]" : inTerm);
            for (std::string_view around : {"ОН % ждал", "%.", "%"}) {
              const std::string line = put(around, put(shape, inLine));
              const bool inUtf8 = holds(term, line, Encoding::kUtf8, w.ignoreCase, w.regex);
              EXPECT_TRUE(inUtf8) << w.name << " " << term << " in " << line;
              EXPECT_EQ(holds(term, line, e, w.ignoreCase, w.regex), inUtf8)
                  << encodingName(e) << " " << w.name << ": " << term << " in " << line;
              ++tried;
            }
          }
        }
      }
    }
    EXPECT_GT(tried, 0) << encodingName(e);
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
