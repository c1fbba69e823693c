// SPDX-License-Identifier: GPL-3.0-or-later
// The forms of a Russian word: the Russian spelling dictionary's affix
// classes expanded, joined where the dictionary keeps one word's forms
// apart (a plural of its own, a genitive with a fleeting vowel, an -ер-
// stem, a bare form without flags) by the declension rules of
// text/word_form_rules.cpp and its list of irregular words. A word the
// dictionary does not know is left to a stemmer (text/word_stem.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/error.h"

namespace sieve {

// The dictionary a find by word forms needs is missing or unreadable.
class MissingDictionary : public Error {
 public:
  explicit MissingDictionary(const std::string& path);
};
inline constexpr std::string_view kMissingDictionary =
    "The word forms need the dictionary \"%1\", which cannot be read (Debian's package "
    "hunspell-ru)";

// Where the Russian dictionary is looked for: each folder of the
// environment's DICPATH (colon-separated, as spelling tools read it), then
// /usr/share/hunspell. Returns the path of its .dic file (ru_RU.dic), or
// the standard one when none is found.
std::string russianDictionaryPath();

// Lower case of a UTF-8 word, Latin and Cyrillic letters (ё kept), and the
// fold that makes ё е as well.
std::u32string lowerWord(std::string_view utf8);
std::u32string foldYo(std::u32string s);
std::string toUtf8(std::u32string_view s);
std::u32string fromUtf8(std::string_view s);
bool isCyrillicLetter(char32_t c);
bool isWordLetter(char32_t c);

struct MadeForm;

class Morphology {
 public:
  // Reads `dicPath` and the .aff beside it, in the encoding their SET line
  // names. Throws MissingDictionary.
  explicit Morphology(const std::string& dicPath);
  Morphology(const Morphology&) = delete;
  Morphology& operator=(const Morphology&) = delete;

  // The process's dictionary, read once from russianDictionaryPath().
  static const Morphology& shared();

  // Every form of `word` (in any case), lower case, with ё folded to е,
  // sorted; empty when the dictionary knows no word that has this form.
  std::vector<std::string> formsOf(std::string_view word) const;

 private:
  struct Rule {
    std::u32string strip, add;
    std::vector<std::pair<std::u32string, bool>> cond;  // from the end: a class and whether negated
  };
  struct Entry {
    std::string_view text;   // in dic_: lower case, ё as е
    std::string_view flags;  // in dic_
    bool proper = false;     // spelt with a capital: a name
    std::u32string word() const { return fromUtf8(text); }
  };
  using Ids = std::vector<uint32_t>;

  bool condHolds(const Rule& r, std::u32string_view word) const;
  std::vector<std::u32string> expand(const Entry& e) const;
  // The entries spelt `folded`.
  Ids heads(const std::u32string& folded) const;
  Ids heads(std::string_view folded) const;
  // The entries whose forms include `folded`.
  Ids entriesOf(const std::u32string& folded) const;
  int paradigmOf(const Entry& e) const;
  // Whether the bare entry `form`, made of `lemma` in paradigm `p` as
  // `how` says, is its form.
  bool bareFormOf(const Entry& lemma, int p, const std::u32string& form, const MadeForm& how) const;

  std::unordered_map<char, std::vector<Rule>> rules_;
  std::unordered_map<std::u32string, std::vector<std::pair<char, uint32_t>>> byAdd_;  // folded add
  // The .dic file in UTF-8, its words in lower case with ё as е: the
  // entries look into it. Read once per process, it is hashed as it is,
  // without a string a word.
  std::string dic_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // by hash of the spelling: an entry + 1, or 0
  std::vector<uint32_t> next_;   // per entry: the next of the same slot + 1, or 0
  size_t longestAdd_ = 0;
};

}  // namespace sieve
