// SPDX-License-Identifier: GPL-3.0-or-later
// The forms of Russian words from the system's dictionary and the rules
// that join them: a set of words with all their forms, written apart from
// the rules, measured for recall from every form and for precision against
// words that look alike; the dictionary's encoding and its absence.
#include "text/word_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace sieve {
namespace {

// One word as the recall and precision tests see it. Spellings keep their ё here and are folded
// where they are compared, so жены and жёны stand as two entries though both fold to "жены".
struct Lexeme {
  // The place of the first one matters: the precision test asks from `forms.front()` alone, while
  // the recall test asks from every entry.
  std::vector<std::string> forms;  // the dictionary form first
  // True asks for full recall, every form from every other; false lets the word's misses count
  // only against the overall share.
  bool regular;                    // no fleeting vowel, no other stem, no plural apart
};

// Nouns, adjectives and verbs with all their forms (the verbs' finite
// forms, past, imperative and gerund).
const std::vector<Lexeme>& lexemes() {
  // Built on the first call and kept until the program ends, so the references the tests hold into
  // it stay valid.
  static const std::vector<Lexeme> all = {
      {{"жена", "жены", "жене", "жену", "женой", "женою", "жёны", "жён", "жёнам", "жёнами",
        "жёнах"},
       false},
      {{"день", "дня", "дню", "днём", "дне", "дни", "дней", "дням", "днями", "днях"}, false},
      {{"отец", "отца", "отцу", "отцом", "отце", "отцы", "отцов", "отцам", "отцами", "отцах"},
       false},
      {{"кошка", "кошки", "кошке", "кошку", "кошкой", "кошкою", "кошек", "кошкам", "кошками",
        "кошках"},
       false},
      {{"окно", "окна", "окну", "окном", "окне", "окон", "окнам", "окнами", "окнах"}, false},
      {{"сон", "сна", "сну", "сном", "сне", "сны", "снов", "снам", "снами", "снах"}, false},
      {{"любовь", "любви", "любовью"}, false},
      {{"мать", "матери", "матерью", "матерей", "матерям", "матерями", "матерях"}, false},
      {{"дочь", "дочери", "дочерью", "дочерей", "дочерям", "дочерьми", "дочерях"}, false},
      {{"ребёнок", "ребёнка", "ребёнку", "ребёнком", "ребёнке", "дети", "детей", "детям", "детьми",
        "детях"},
       false},
      {{"человек", "человека", "человеку", "человеком", "человеке", "люди", "людей", "людям",
        "людьми", "людях"},
       false},
      {{"сестра", "сестры", "сестре", "сестру", "сестрой", "сёстры", "сестёр", "сёстрам",
        "сёстрами", "сёстрах"},
       false},
      {{"письмо", "письма", "письму", "письмом", "письме", "писем", "письмам", "письмами",
        "письмах"},
       false},
      {{"время", "времени", "временем", "времена", "времён", "временам", "временами", "временах"},
       false},
      {{"брат", "брата", "брату", "братом", "брате", "братья", "братьев", "братьям", "братьями",
        "братьях"},
       false},
      {{"деньги", "денег", "деньгам", "деньгами", "деньгах"}, false},
      {{"идти", "иду", "идёшь", "идёт", "идём", "идёте", "идут", "шёл", "шла", "шло", "шли", "иди",
        "идите", "идя"},
       false},
      {{"друг", "друга", "другу", "другом", "друге", "друзья", "друзей", "друзьям", "друзьями",
        "друзьях"},
       false},
      {{"дерево", "дерева", "дереву", "деревом", "дереве", "деревья", "деревьев", "деревьям",
        "деревьями", "деревьях"},
       false},
      {{"пойти", "пойду", "пойдёшь", "пойдёт", "пойдём", "пойдёте", "пойдут", "пошёл", "пошла",
        "пошло", "пошли", "пойди", "пойдите"},
       false},
      {{"прийти", "приду", "придёшь", "придёт", "придём", "придёте", "придут", "пришёл", "пришла",
        "пришло", "пришли", "приди", "придите"},
       false},
      {{"хотеть", "хочу", "хочешь", "хочет", "хотим", "хотите", "хотят", "хотел", "хотела",
        "хотело", "хотели"},
       false},
      {{"стол", "стола", "столу", "столом", "столе", "столы", "столов", "столам", "столами",
        "столах"},
       true},
      {{"неделя", "недели", "неделе", "неделю", "неделей", "недель", "неделям", "неделями",
        "неделях"},
       true},
      {{"здание", "здания", "зданию", "зданием", "здании", "зданий", "зданиям", "зданиями",
        "зданиях"},
       true},
      {{"музей", "музея", "музею", "музеем", "музее", "музеи", "музеев", "музеям", "музеями",
        "музеях"},
       true},
      {{"большой", "большого", "большому", "большим", "большом", "большая", "большую", "большою",
        "большое", "большие", "больших", "большими"},
       true},
      {{"красивый", "красивого", "красивому", "красивым", "красивом", "красивая", "красивой",
        "красивую", "красивою", "красивое", "красивые", "красивых", "красивыми"},
       true},
      {{"синий", "синего", "синему", "синим", "синем", "синяя", "синей", "синюю", "синее", "синие",
        "синих", "синими"},
       true},
      {{"читать", "читаю", "читаешь", "читает", "читаем", "читаете", "читают", "читал", "читала",
        "читало", "читали", "читай", "читайте", "читая"},
       true},
      {{"писать", "пишу", "пишешь", "пишет", "пишем", "пишете", "пишут", "писал", "писала",
        "писало", "писали", "пиши", "пишите"},
       true},
      {{"говорить", "говорю", "говоришь", "говорит", "говорим", "говорите", "говорят", "говорил",
        "говорила", "говорило", "говорили", "говори", "говоря"},
       true},
  };
  return all;
}

// Words that look like the set's but are other words.
const std::vector<std::string> kLookAlikes = {
    "жених",    "женщина",    "женатый",     "женатого", "женить",   "кошмар",  "кошмара",
    "окошко",   "сонный",     "материя",     "дочка",    "столик",   "людской", "детский",
    "читатель", "письменный", "временный",   "братский", "денежный", "днище",   "отечество",
    "сестрица", "недельный",  "большинство", "синева",   "говорун",  "идея"};

// Brings a listed spelling to the shape formsOf() answers in, small letters with е for ё: "Жёнами"
// becomes "женами". An expected word with ё that skips this would never match.
std::string folded(const std::string& utf8) { return toUtf8(foldYo(lowerWord(utf8))); }

// The answer as a set, for lookups by count(). The word goes in as written, ё included, so folding
// the question is left to the code under test. A word the dictionary lacks gives an empty set.
std::set<std::string> formsFrom(const std::string& word) {
  const std::vector<std::string> f = Morphology::shared().formsOf(word);
  return {f.begin(), f.end()};
}

// Asks from each form for each form of the same word, itself included, so a word of n forms weighs
// n * n pairs: the three of любовь give 9, the eleven of жена 121. Long paradigms therefore move
// the share most.
TEST(WordForms, RecallFromEveryFormOfTheSet) {
  size_t asked = 0, found = 0, regularAsked = 0, regularFound = 0;
  std::vector<std::string> missed;
  for (const Lexeme& l : lexemes()) {
    for (const std::string& from : l.forms) {
      // One lookup serves the whole inner loop, as the answer depends only on `from`.
      const std::set<std::string> got = formsFrom(from);
      for (const std::string& f : l.forms) {
        const bool hit = got.count(folded(f)) != 0;
        ++asked;
        // A hit adds 1, a miss 0.
        found += hit;
        if (l.regular) {
          ++regularAsked;
          regularFound += hit;
        }
        if (!hit) missed.push_back(from + " -> " + f);
      }
    }
  }
  // Divided as doubles: whole numbers would give 0 for anything short of full recall.
  const double recall = static_cast<double>(found) / static_cast<double>(asked);
  std::string some;
  // At most 30 misses go into the message, which keeps a badly broken run readable.
  for (size_t i = 0; i < std::min<size_t>(missed.size(), 30); ++i) some += missed[i] + "; ";
  // Printed on a passing run too, so a drop that stays above the threshold can still be seen.
  std::cout << "recall " << found << "/" << asked << ", regular " << regularFound << "/"
            << regularAsked << "; missed: " << some << "\n";
  EXPECT_GE(recall, 0.97) << some;
  // No tolerance here: a single miss among the regular words fails the test even when the overall
  // share passes.
  EXPECT_EQ(regularFound, regularAsked) << some;
}

// Judges only answers that some list here knows. The vocabulary is the look-alikes and all the
// words' forms; an answer in it that belongs to another word is wrong.
TEST(WordForms, PrecisionAgainstTheSetAndWordsThatLookAlike) {
  // The look-alikes go in unfolded, so they must be written in small letters and without ё, or
  // they could never match an answer.
  std::set<std::string> vocabulary(kLookAlikes.begin(), kLookAlikes.end());
  for (const Lexeme& l : lexemes()) {
    for (const std::string& f : l.forms) vocabulary.insert(folded(f));
  }
  size_t found = 0, wrong = 0;
  std::vector<std::string> wrongs;
  for (const Lexeme& l : lexemes()) {
    std::set<std::string> own;
    for (const std::string& f : l.forms) own.insert(folded(f));
    for (const std::string& f : formsFrom(l.forms.front())) {
      // An answer no list holds, such as a participle like читавший, counts neither for nor
      // against.
      if (vocabulary.count(f) == 0) continue;
      ++found;
      // For человек, "люди" is its own, but "людской" is in the vocabulary through the look-alikes
      // and would count as wrong.
      if (own.count(f) == 0) {
        ++wrong;
        wrongs.push_back(l.forms.front() + ": " + f);
      }
    }
  }
  std::string list;
  for (const std::string& w : wrongs) list += w + "; ";
  std::cout << "precision " << found - wrong << "/" << found << "\n";
  // Each wrong answer was counted in `found` first, so the subtraction cannot wrap. With nothing
  // found at all, 0/0 is no number and the comparison fails, so an empty answer does not pass. Of
  // 200 found, 2 may be wrong.
  EXPECT_GE(static_cast<double>(found - wrong) / static_cast<double>(found), 0.99) << list;
}

// Each way the dictionary keeps a word's forms apart, from either side.
TEST(WordForms, EachRuleJoinsWhatTheDictionaryKeepsApart) {
  const struct {
    std::string word, form;
  } cases[] = {
      {"жена", "жёнами"},     {"жёнами", "женою"},   // a plural with ё as its own entry
      {"жена", "жён"},        {"жён", "жене"},       // a bare genitive plural
      {"сон", "сна"},         {"сном", "сон"},       // a fleeting vowel dropped
      {"окно", "окон"},       {"деньги", "денег"},   // one that comes
      {"любовь", "любви"},    {"отец", "отцов"},     //
      {"мать", "матерью"},    {"дочерьми", "дочь"},  // the -ер- stems
      {"время", "временами"}, {"имени", "имя"},      // -мя
      {"ребёнок", "детьми"},  {"людьми", "человек"}, {"шла", "идти"}, {"идёшь", "шёл"},
  };
  // Only the expected form is folded; the set holds a word once at most, so the count is 0 or 1.
  for (const auto& c : cases) EXPECT_EQ(formsFrom(c.word).count(folded(c.form)), 1u) << c.word;
}

// Unlike the precision share, this allows no exception. The unwanted words are compared as
// written, so they too need small letters and е for ё.
TEST(WordForms, LookAlikesAreNeverForms) {
  const struct {
    std::string word;
    std::vector<std::string> never;
  } cases[] = {
      {"жена", {"жених", "женщина", "женатый", "женить", "жну"}},
      // A word with flags is no bare form of another: кот / кто, дом / до.
      {"кот", {"кто"}},
      {"дом", {"да", "до"}},
      {"жёнами", {"жених", "женщина", "женатый"}},
      {"кошка", {"кошмар"}},
      {"деньги", {"день", "дня"}},
      {"денег", {"день"}},
      {"мать", {"материя", "мат", "мата"}},
      {"день", {"деньги", "денег"}},
      // A changed stem joins no entry of its own class: пол / плов.
      {"пол", {"плов", "плова", "пли"}},
      {"год", {"где"}},
      {"народ", {"нарды", "нард"}},
      {"поет", {"пойти"}},
      {"пойти", {"поет", "поете"}},
      {"люди", {"люд", "люду"}},
      {"музей", {"муза", "музы"}},
  };
  for (const auto& c : cases) {
    const std::set<std::string> got = formsFrom(c.word);
    for (const std::string& w : c.never) EXPECT_EQ(got.count(w), 0u) << c.word << ": " << w;
  }
}

// An unknown word gives an empty list, not a list holding the word itself.
TEST(WordForms, AWordTheDictionaryLacksHasNoForms) {
  EXPECT_TRUE(Morphology::shared().formsOf("кринжовый").empty());
  EXPECT_TRUE(Morphology::shared().formsOf("running").empty());
}

// A dictionary of two words in KOI8-U, as its SET line says: its forms come
// out in UTF-8, one with a letter KOI8-R lacks included.
TEST(WordForms, TheDictionaryIsReadInTheEncodingItsSetLineNames) {
  const Morphology m(std::string(SIEVELINE_TEXT_FIXTURES) + "/dictionary/ru_RU.dic");
  const std::vector<std::string> forms = m.formsOf("СТЕНА");
  // Compared as a list, so order counts too: ascending by UTF-8 bytes, which puts ї after ы, each
  // form once.
  EXPECT_EQ(forms,
            (std::vector<std::string>{"стена", "стене", "стеной", "стену", "стены", "стенї"}));
  EXPECT_EQ(m.formsOf("стенї"), forms);
  // A known word without other forms answers with itself in small letters, which tells it from an
  // unknown one.
  EXPECT_EQ(m.formsOf("Окно"), std::vector<std::string>{"окно"});
  EXPECT_TRUE(m.formsOf("дом").empty());
}

TEST(WordForms, AMissingDictionaryIsAnErrorThatNamesIt) {
  testing::TempDir dir;
  try {
    // The error is expected from the constructor, before any word is asked for.
    const Morphology m(dir.file("ru_RU.dic"));
    FAIL() << "no error";
  } catch (const MissingDictionary& e) {
    // The path given ends in .dic, yet the message must name the .aff file beside it.
    EXPECT_NE(std::string(e.what()).find(dir.file("ru_RU.aff")), std::string::npos) << e.what();
  }
}

TEST(WordForms, DicpathNamesTheFoldersToLookIn) {
  testing::TempDir dir;
  const char* before = std::getenv("DICPATH");
  // Copied at once, since setenv() may invalidate what getenv() pointed to; afterwards `before`
  // serves only to tell unset from set.
  const std::string kept = before ? before : "";
  const std::string fixture = std::string(SIEVELINE_TEXT_FIXTURES) + "/dictionary";
  // The first folder that has it, and only the folders named.
  ::setenv("DICPATH", (dir.path().string() + ":" + fixture).c_str(), 1);
  EXPECT_EQ(russianDictionaryPath(), fixture + "/ru_RU.dic");
  // Six is the fixture's count for стена, so shared() must follow the variable as it stands now,
  // whatever earlier tests loaded.
  EXPECT_EQ(Morphology::shared().formsOf("стены").size(), 6u);
  ::setenv("DICPATH", dir.path().c_str(), 1);
  // With the file in none of the folders, the path still points into the named one instead of
  // falling back to the system's.
  EXPECT_EQ(russianDictionaryPath(), dir.file("ru_RU.dic"));
  EXPECT_THROW(Morphology::shared(), MissingDictionary);
  ::unsetenv("DICPATH");
  EXPECT_EQ(russianDictionaryPath(), "/usr/share/hunspell/ru_RU.dic");
  // If the variable was unset at the start, the unsetenv() above has already restored that.
  if (before) ::setenv("DICPATH", kept.c_str(), 1);
}

}  // namespace
}  // namespace sieve
