// SPDX-License-Identifier: GPL-3.0-or-later
// The word forms' test on lines: whole words in any case, terms of several
// words, words the dictionary lacks, every encoding, the other keyboard
// layout, and the terms a query's options make.
#include "text/word_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/keyboard_layout.h"
#include "text/word_forms.h"

namespace sieve {
namespace {

// Tests the word matcher in two layers: a WordFormsTest made straight from a term, and the Term or
// QueryTest that a query's options make. Most tests walk a table of cases and print the text that
// failed. This helper gives the matcher the shared Morphology; one test brings a small dictionary
// of its own instead. Offsets are counted in bytes of the encoded line, so a Cyrillic letter takes
// two in UTF-8. The keyboard layout tests come before the query tests because a term's twin is its
// text in the other layout.
WordFormsTest formsTest(const std::string& term, Encoding e = Encoding::kUtf8) {
  return WordFormsTest(term, e, Morphology::shared());
}

// A form counts only where the word ends with it: "жен" is found in "нет жен.", though "женатый"
// begins with the same letters. "люди" with "человек" and "идти" with "шла" share no stem, so
// comparing beginnings could not pair them.
TEST(WordMatch, WholeWordsOfEveryFormInAnyCase) {
  const struct {
    std::string term, line;
    bool holds;
  } cases[] = {
      {"жена", "Его ЖЁНЫ пришли", true},
      {"жена", "с женою", true},
      {"жена", "нет жён", true},
      {"жена", "нет жен.", true},
      {"жёны", "Моя жена", true},
      {"жена", "он женатый", false},
      {"жена", "жених", false},
      {"жена", "Женщина", false},
      {"жена", "женам2", true},           // a digit ends a word
      {"жена", "жена-красавица", false},  // a hyphen between letters joins a word
      {"жена", "красавица-жена", false},
      {"жена", "жена - красавица", true},
      {"жена", "-жена-", true},
      {"ребёнок", "с детьми", true},
      {"люди", "пять человек", true},
      {"идти", "она шла домой", true},
      {"шёл", "иду", true},
      {"кошка", "кошмар", false},
      {"деньги", "день", false},
      {"день", "нет денег", false},
      {"кто-нибудь", "кто-нибудь", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formsTest(c.term).in(c.line), c.holds) << c.term << " in " << c.line;
  }
}

// Spaces, tabs and punctuation may stand between the words, but not a digit: "пять2человек" fails
// although a digit ends a word. "опять человек" shows that the first word must also begin where
// the term does.
TEST(WordMatch, TheWordsOfATermFollowInOrderApartByMarksWithinALine) {
  const struct {
    std::string line;
    bool holds;
  } cases[] = {
      {"пять человек", true},   {"Пяти   людям", true},  {"пять, — людей!", true},
      {"человек пять", false},  {"пять2человек", false}, {"пять 2 человек", false},
      {"пятьчеловек", false},   {"пять\tлюдьми", true},  {"пять-человек", false},
      {"опять человек", false},
  };
  // Each word of the term varies by itself, so this one matcher must also take "Пяти людям".
  const WordFormsTest t = formsTest("пять человек");
  for (const auto& c : cases) EXPECT_EQ(t.in(c.line), c.holds) << c.line;
  // Not across lines: a run's lines one after another.
  const std::string run = "это пять\nчеловек\n";
  // A newline taken for a plain space would give offset 7 here, where "пять" begins.
  EXPECT_EQ(t.firstIn(run.data(), run.size()), LineTest::npos);
  const std::string run2 = "нет\nтам пять человек\n";
  // The offset is that of the match and not of its line: 14, while the line begins at 7.
  EXPECT_EQ(t.firstIn(run2.data(), run2.size()), run2.find("пять"));
}

// Beginning with the stem is not enough: "кринжовыйкринж" and "runner" do so and are refused.
// "rerun" has the stem's letters only after others, so the start of the word counts too.
TEST(WordMatch, AWordTheDictionaryLacksMatchesTheWordsOfItsStem) {
  const struct {
    std::string term, line;
    bool holds;
  } cases[] = {
      {"кринжовый", "какая кринжовая история", true},
      {"кринжовый", "КРИНЖОВЫХ", true},
      {"кринжовый", "кринжовыйкринж", false},
      {"кринжовый", "кринж", false},
      {"running", "she runs", true},
      {"running", "the runner", false},  // begins with the stem, another stem
      {"running", "rerun", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formsTest(c.term).in(c.line), c.holds) << c.term << " in " << c.line;
  }
  // The first word that begins with the stem is not it; the next is.
  EXPECT_EQ(formsTest("running").occurrence("runner runs", 0), std::pair(size_t{7}, size_t{11}));
}

TEST(WordMatch, OccurrencesMarkEachFormFound) {
  const WordFormsTest t = formsTest("жена");
  const std::string line = "жена, жёны и женатый с женой";
  std::vector<std::string> marked;
  // Each search resumes at the end of the last occurrence, so the loop ends only if an occurrence
  // is never empty. "женатый" stands between two forms to show that a refused word does not stop
  // the walk.
  for (size_t from = 0;;) {
    const auto at = t.occurrence(line, from);
    if (!at) break;
    marked.push_back(line.substr(at->first, at->second - at->first));
    from = at->second;
  }
  EXPECT_EQ(marked, (std::vector<std::string>{"жена", "жёны", "женой"}));
}

TEST(WordMatch, EveryEncodingWithTheFormsItHas) {
  for (Encoding e : kEncodings) {
    const WordFormsTest t = formsTest("Жена", e);
    // Lines go through value(), so each text used here must be one that every encoding in the list
    // can hold.
    const auto line = [&](const std::string& utf8) { return encode(utf8, e).value(); };
    EXPECT_TRUE(t.in(line("ЖЁНАМИ гордились"))) << encodingName(e);
    EXPECT_TRUE(t.in(line("и жёны"))) << encodingName(e);
    EXPECT_FALSE(t.in(line("женатый"))) << encodingName(e);
    EXPECT_FALSE(t.in(line("жена-красавица"))) << encodingName(e);
    const std::string run = line("нет\nЖЕНЕ сказали\n");
    // The expected offset is measured on the encoded text: "нет\n" is 7 bytes in UTF-8 but 4 in
    // windows-1251.
    EXPECT_EQ(t.firstIn(run.data(), run.size()), line("нет\n").size()) << encodingName(e);
    // A word the dictionary lacks, by its stem.
    EXPECT_TRUE(formsTest("кринжовый", e).in(line("Кринжовое"))) << encodingName(e);
  }
  // A form with no place in the encoding is left out, the others kept.
  const Morphology m(std::string(SIEVELINE_TEXT_FIXTURES) + "/dictionary/ru_RU.dic");
  // The same dictionary serves both matchers, so they differ only by encoding: KOI8-U has the
  // letter ї and KOI8-R does not.
  const WordFormsTest koi8r("стена", Encoding::kKoi8R, m), koi8u("стена", Encoding::kKoi8U, m);
  EXPECT_EQ(koi8r.pattern().find("ї"), std::string::npos);
  EXPECT_TRUE(koi8r.in(encode("стены", Encoding::kKoi8R).value()));
  EXPECT_TRUE(koi8u.in(encode("за стенї", Encoding::kKoi8U).value()));
  // A word none of whose forms the encoding has matches nothing.
  EXPECT_FALSE(formsTest("café", Encoding::kKoi8R).in("caf"));
}

// The direction follows the letters typed. From Latin, a mark on a letter's key becomes that
// letter, so the comma in "ctcnhf,jq" gives б; from Russian, the comma in "привет, мир" stays a
// comma.
TEST(KeyboardLayout, KeyForKeyBothWays) {
  const struct {
    std::string typed;
    // Holds nothing when no key gives another letter, as with "123 !", rather than a copy of the
    // text.
    std::optional<std::string> twin;
  } cases[] = {
      {"ghbdtn", "привет"},
      {"ntcn", "тест"},
      {"Ghbdtn", "Привет"},
      {"привет", "ghbdtn"},
      {"ЖЁНЫ", ":~YS"},
      {"ctcnhf,jq", "сестрабой"},
      {"yt dct 'nj", "не все это"},
      {"привет, мир", "ghbdtn, vbh"},  // the Russian layout's marks stay
      {"123 !", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(otherLayout(c.typed), c.twin) << c.typed;
}

TEST(KeyboardLayout, AQueryAndItsTwin) {
  Query q;
  q.containing = {"ghbdtn", "123"};
  q.notContaining = {"ntcn"};
  const std::optional<Query> twin = otherLayoutQuery(q);
  ASSERT_TRUE(twin);
  // A term without a twin is kept as it is, so the list keeps its length and order.
  EXPECT_EQ(twin->containing, (std::vector<std::string>{"привет", "123"}));
  // Excluded terms are not switched, though "ntcn" alone would become "тест".
  EXPECT_EQ(twin->notContaining, q.notContaining);
  // Such a query already looks for both layouts, so there is no twin to offer.
  q.anyLayout = true;
  EXPECT_FALSE(otherLayoutQuery(q));
  // Cleared again so that the next refusal can come only from regex.
  q.anyLayout = false;
  q.regex = true;
  EXPECT_FALSE(otherLayoutQuery(q));
  EXPECT_FALSE(otherLayoutQuery(Query{{"123"}, {}, false, false}));
}

// A term and its twin: the first of either is found and marked.
TEST(QueryTerms, EitherOfATermAndItsTwin) {
  // The last value is anyLayout, which gives the term its twin; the one before it is forms.
  Query q{{"ghbdtn"}, {}, false, false, false, true};
  const Term t = termFor("ghbdtn", Encoding::kUtf8, q);
  const std::string line = "ghbdtn и привет, ghbdtn";
  EXPECT_EQ(t.occurrence(line, 0), std::pair(size_t{0}, size_t{6}));
  // From byte 1 the first "ghbdtn" is already passed, so the twin at bytes 10 to 22 comes before
  // the term's second place at 24.
  EXPECT_EQ(t.occurrence(line, 1), std::pair(line.find("привет"), line.find(",")));
  EXPECT_EQ(t.occurrence(line, line.find(",")), std::pair(line.rfind("ghbdtn"), line.size()));
  EXPECT_EQ(t.occurrence("ничего", 0), std::nullopt);
  const std::string run = "нет\nпривет\nghbdtn\n";
  // The earlier of the two wins, whichever it is: the twin is at 7, the term as typed at 20.
  EXPECT_EQ(t.firstIn(run.data(), run.size()), run.find("привет"));
  q.forms = true;
  const Term forms = termFor("ghbdtn", Encoding::kUtf8, q);
  // "с " takes three bytes, and the twin's form runs to the end of the line.
  EXPECT_EQ(forms.occurrence("с приветом", 0),
            std::pair(size_t{3}, std::string("с приветом").size()));
  EXPECT_TRUE(forms.isPattern());
}

TEST(QueryTerms, TheQuerysOptionsMakeTheTerm) {
  const struct {
    // Values left out keep the defaults of Query. The third value ignores case, the fifth is forms
    // and the sixth anyLayout.
    Query q;
    std::string line;
    bool holds;
  } cases[] = {
      {{{"жена"}, {}, false, false}, "жены", false},
      {{{"жена"}, {}, false, false, true}, "жены", true},
      {{{"ghbdtn"}, {}, false, false}, "привет", false},
      {{{"ghbdtn"}, {}, false, false, false, true}, "привет", true},
      {{{"ghbdtn"}, {}, false, false, false, true}, "ghbdtn", true},
      {{{"ghbdtn"}, {}, true, false, false, true}, "ПРИВЕТ", true},
      {{{"ghbdtn"}, {}, false, false, true, true}, "приветы", true},
      {{{"ghbdtn"}, {}, false, false, true, true}, "приветствие", false},
      {{{"ntcn"}, {}, false, false, false, true}, "тест", true},
  };
  for (const auto& c : cases) {
    const QueryTest t(c.q, Encoding::kWindows1251);
    const std::string line = encode(c.line, Encoding::kWindows1251).value();
    EXPECT_EQ(t.terms().front().in(line), c.holds) << c.q.containing.front() << " in " << c.line;
    // The run has no newline at its end, so firstIn must agree with in() on an unfinished last
    // line too.
    EXPECT_EQ(t.terms().front().firstIn(line.data(), line.size()) != LineTest::npos, c.holds);
  }
}

}  // namespace
}  // namespace sieve
