// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "io/error.h"
#include "text/finder.h"
#include "text/month_stops.h"
#include "text/number.h"
#include "text/paths.h"
#include "text/text_ops.h"

namespace sieve {
namespace {

// Holds the text helpers to tables of exact results: searches, cuts, paths, numbers, escaping,
// error texts and month stops. Finder is checked differently, against pos on random bytes. The
// table tests use EXPECT and go on after a mismatch, while the random one uses ASSERT and ends at
// the first. Helpers that edit a line in place get a copy, which leaves the table's text for the
// message.
TEST(TextOps, Position) {
  struct Case {
    std::string text, line;
    size_t expected;
  };
  // Positions count from 1, so b in abcb is at 2 and 0 is free to mean no hit. An empty text is
  // never found, even in an empty line.
  const Case cases[] = {
      {"b", "abcb", 2}, {"abc", "abc", 1}, {"", "abc", 0},     {"a", "", 0},
      {"", "", 0},      {"ABC", "abc", 0}, {"abcd", "abc", 0}, {"\xe0", "x\xe0", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(pos(c.text, c.line), c.expected) << c.text << "|" << c.line;
}

// pos serves as the reference: for each random pair Finder must report the same first hit, and
// findCounting must agree with find. The fixed seed makes a failing pair come up again on the next
// run.
TEST(TextOps, FinderAgreesWithPosition) {
  // Small alphabets make near misses and overlaps common.
  std::mt19937 rng(5);
  // Five bytes, two of them above 0x7F, which are negative where char is signed.
  const std::string alphabet = " a\xd0\xe0:";
  auto random = [&](size_t max) {
    // The remainder runs from 0 to max inclusive, so empty needles and empty lines are drawn too.
    std::string t(rng() % (max + 1), ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    return t;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string needle = random(4), hay = random(40);
    const size_t expected = pos(needle, hay);
    const Finder finder(needle);
    const size_t got = finder.find(hay.data(), hay.size());
    // find counts from 0 and pos from 1: a hit on the first byte is 0 here and 1 there, and npos
    // stands for pos's 0. An empty needle must therefore give npos.
    ASSERT_EQ(got == Finder::npos ? 0 : got + 1, expected) << needle << "|" << hay;
    // Counting the line feeds before the hit on the way, with LF standing
    // in for one of the letters.
    std::string lined = hay;
    // The needle keeps its letter a, so one that contains it can no longer be found; this
    // exercises the count over a whole line without a hit.
    std::replace(lined.begin(), lined.end(), 'a', '\n');
    size_t lineFeeds = 0;
    const size_t counted = finder.findCounting(lined.data(), lined.size(), lineFeeds);
    const size_t plain = finder.find(lined.data(), lined.size());
    ASSERT_EQ(counted, plain) << needle << "|" << lined;
    // The count covers the bytes before the hit, or the whole line when there is none.
    ASSERT_EQ(lineFeeds, static_cast<size_t>(std::count(lined.begin(),
                                                        plain == Finder::npos ? lined.end() : lined.begin() + static_cast<long>(plain), '\n')));
  }
}

TEST(TextOps, Cut) {
  struct Case {
    std::string line;
    long long at, count;
    std::string expected;
  };
  // With abcdef, position 4 and count 100 leave abc, since the count is clipped at the end.
  // Positions 0 and 7 lie outside the line and leave it whole.
  const Case cases[] = {
      {"abcdef", 3, 2, "abef"}, {"abcdef", 4, 100, "abc"}, {"abcdef", 1, 6, ""},
      {"abcdef", 0, 2, "abcdef"}, {"abcdef", 7, 1, "abcdef"}, {"abcdef", 2, 0, "abcdef"},
      {"abcdef", 2, -1, "abcdef"}, {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    cut(line, c.at, c.count);
    EXPECT_EQ(line, c.expected) << c.line << " " << c.at << " " << c.count;
  }
}

TEST(Paths, BaseNameTable) {
  struct Case {
    std::string path, ext, base, cleaned;
  };
  // A name that starts with its only dot is all extension, so .profile has an empty base and its
  // output is just the suffix. A suffix already present is not recognised: x_bak gains a second
  // one.
  const Case cases[] = {
      {"/home/u/log.txt", ".txt", "log", "log_bak.txt"},
      {"/home/u/a.txt.old.txt", ".txt", "a.old.txt", "a.old.txt_bak.txt"},
      {"/home/u/old.dir/README", "", "README", "README_bak.txt"},
      {"/home/u/Notes.TXT", ".TXT", "Notes", "Notes_bak.txt"},
      {"/home/u/.profile", ".profile", "", "_bak.txt"},
      {"plain.txt", ".txt", "plain", "plain_bak.txt"},
      {"/home/u/x_bak.txt", ".txt", "x_bak", "x_bak_bak.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extension(c.path), c.ext) << c.path;
    EXPECT_EQ(baseName(c.path), c.base) << c.path;
    EXPECT_EQ(fileNamePart(outputPath("/w", c.path, kCleanedSuffix)), c.cleaned) << c.path;
  }
  EXPECT_EQ(fileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(fileNamePart("c.txt"), "c.txt");
  EXPECT_EQ(fileNamePart(""), "");
  EXPECT_EQ(outputPath("/work/out", "/src/log.txt", kExportSuffix), "/work/out/log_fil.txt");
  EXPECT_EQ(outputPath("/", "/src/log.txt", kCleanedSuffix), "//log_bak.txt");
}

TEST(Number, Accepted) {
  struct Case {
    std::string text;
    int32_t value;
  };
  // The sign comes before the hex prefix, as in -$A. The prefixes $, 0x and a bare x are taken,
  // the x in either case, so x10 is 16.
  const Case cases[] = {
      {"0", 0},           {"12", 12},          {"  7", 7},           {"+5", 5},
      {"-3", -3},         {"$A", 10},          {"0x0A", 10},         {"0X1f", 31},
      {"x10", 16},        {"X10", 16},         {"-$A", -10},         {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"007", 7},         {"$00000000A", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(textToInt(c.text), c.value) << c.text;
}

TEST(Number, Refused) {
  // Spaces may lead but not trail, and a tab is refused even in front. A sign or prefix needs
  // digits after it, and $100000000 is one more than 32 bits hold.
  const std::string cases[] = {"",    " ",  "12abc", "1.5", "3 ",         "+",
                               "-",   "+-1", "$",    "0x",  "$G",         "2147483648",
                               "-2147483649", "$100000000", "\t1", "1e3", "--1"};
  for (const std::string& text : cases) {
    try {
      textToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(TextOps, ControlsEscapedForTerminalsAndBoxes) {
  struct Case {
    const char* what;
    std::string text;
    bool keepLineFeeds;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"ESC and BEL", "a\x1b]0;x\x07" "b", false, "a\\x1b]0;x\\x07b"},
      {"NUL, TAB, CR and DEL", std::string("\0\t\r\x7f", 4), false, "\\x00\\x09\\x0d\\x7f"},
      {"a line feed, escaped", "one\ntwo", false, "one\\x0atwo"},
      {"a line feed, kept", "one\ntwo\x1b", true, "one\ntwo\\x1b"},
      {"C1 as characters", "\xc2\x9b" "2J\xc2\x80\xc2\x9f", false, "\\u009b2J\\u0080\\u009f"},
      {"the first character past C1 stays", "\xc2\xa0", false, "\xc2\xa0"},
      {"bytes that are no UTF-8", "a\xff\xd0", false, "a\\xff\\xd0"},
      {"Cyrillic as it is", "Файл «ж» №1", false, "Файл «ж» №1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withControlsEscaped(c.text, c.keepLineFeeds), c.shown) << c.what;
  }
}

// A full stop is added after a letter or a digit, as in the first two cases, but not after a stop
// or an exclamation mark, and an empty text stays empty. The last case makes sure that a byte that
// is no UTF-8 passes through unchanged.
TEST(ErrorBox, FullStopRule) {
  EXPECT_EQ(errorBoxText("File not found"), "File not found.");
  EXPECT_EQ(errorBoxText("I/O error 32"), "I/O error 32.");
  EXPECT_EQ(errorBoxText("ends with a stop."), "ends with a stop.");
  EXPECT_EQ(errorBoxText("ends with !"), "ends with !");
  EXPECT_EQ(errorBoxText(""), "");
  EXPECT_EQ(errorBoxText("'\xe0' is not a valid integer value"),
            "'\xe0' is not a valid integer value.");
}

// Windows-1251 bytes of the texts used below.
const std::string kMarta = "\xec\xe0\xf0\xf2\xe0";       // марта
const std::string kYanvarya = "\xff\xed\xe2\xe0\xf0\xff";  // января
const std::string kMaya = "\xec\xe0\xff";                  // мая

TEST(MonthStops, TableLengths) {
  // For example, мая is three bytes and its colon makes 4, the shortest entry.
  const size_t lengths[] = {7, 8, 6, 7, 4, 5, 5, 8, 9, 8, 7, 8};
  for (size_t i = 0; i < monthTokens(Encoding::kWindows1251).size(); ++i) {
    EXPECT_EQ(monthTokens(Encoding::kWindows1251)[i].size(), lengths[i]) << i;
    EXPECT_EQ(monthTokens(Encoding::kWindows1251)[i].back(), ':');
  }
}

TEST(MonthStops, StopTest) {
  struct Case {
    std::string line, endMark;
    bool stops;
  };
  // A colon alone does not stop a line, as a: b: c shows; it has to close a month's name. No space
  // is needed before the name, so a day written right against it still stops.
  const Case cases[] = {
      {"5 " + kMarta + ": news", "", true},
      {"1" + kMaya + ":x", "", true},
      {"5 " + kMarta + " news", "", false},
      {"5 " + kMarta + " : news", "", false},
      {"5 \xcc\xe0\xf0\xf2\xe0: news", "", false},  // capital М
      {"no colon here", "", false},
      {"a: b: c", "", false},
      {"END of issue", "END", true},
      {"end of issue", "END", false},
      {"anything", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(stopTest(c.line, c.endMark), c.stops) << c.line;
  for (std::string_view token : monthTokens(Encoding::kWindows1251)) {
    EXPECT_TRUE(stopTest("x" + std::string(token) + "y", "")) << token;
    EXPECT_TRUE(stopTest(std::string(token), "")) << token;
  }
}

TEST(MonthStops, TrailerLine) {
  struct Case {
    std::string line, endMark, expected;
  };
  // When both a month and the end mark are present, the mark decides only if it survives the
  // month's cut: in END 5 марта: x it stands in front and the line ends up empty.
  const Case cases[] = {
      {"5 " + kMarta + ": news", "", "5 " + kMarta},
      {"5 " + kMarta + ": 6 " + kYanvarya + ": x", "", "5 " + kMarta},
      {"6 " + kYanvarya + ": 5 " + kMarta + ": x", "", "6 " + kYanvarya},
      {"END of issue", "END", ""},
      {"5 " + kMarta + ": END", "END", "5 " + kMarta},  // the cut removed the mark
      {"END 5 " + kMarta + ": x", "END", ""},
      {"plain line", "", "plain line"},
      {"plain line", "zzz", "plain line"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    makeTrailerLine(line, c.endMark);
    EXPECT_EQ(line, c.expected) << c.line;
  }
}

}  // namespace
}  // namespace sieve
