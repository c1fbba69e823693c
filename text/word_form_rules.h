// SPDX-License-Identifier: GPL-3.0-or-later
// The declension rules that join a Russian word's forms where the spelling
// dictionary keeps them apart, and the irregular words no rule makes: data,
// read by text/word_forms.cpp.
#pragma once

#include <span>
#include <string_view>

namespace sieve::forms {

// How a stem changes before an ending.
enum StemChange : unsigned {
  kNoChange = 0,
  kVowelDrops = 1,  // before an ending: сон / сна, отец / отцом, любовь / любви
  kVowelComes = 2,  // in the empty ending: кошка / кошек, окно / окон, деньги / денег
  kErStem = 4,        // мать / матери, дочь / дочерью
  kPluralApart = 8,   // its plural is an entry of another class (время / времена)
  kPluralEntry = 16,  // a plural that the dictionary keeps as its own entry
};
// ё in a plural (жена / жёны, сестра / сёстры) needs no rule: forms are
// compared with ё as е.

// A declension: the endings of its dictionary form, and every ending of
// its forms, singular and plural.
struct Paradigm {
  std::string_view name;
  std::span<const std::u32string_view> lemmaEndings;
  std::span<const std::u32string_view> endings;
  unsigned changes;
  bool consonantStem;  // the dictionary form ends in a consonant (its ending is empty)
};
std::span<const Paradigm> paradigms();

// Words whose forms no rule joins: each row is one word's forms (or
// dictionary forms), suppletive stems included. A declined row's words
// take the rules too (люди: людей, людьми); a verb's do not.
enum class RowKind { kDeclined, kVerb };
struct IrregularRow {
  RowKind kind;
  std::span<const std::u32string_view> words;
};
std::span<const IrregularRow> irregularWords();

// Words whose dictionary form ends in `lemmaEnding` and whose forms are
// what stands before it and one of `endings`, where the dictionary has
// them (the verbs of going with a prefix).
struct StemRule {
  std::u32string_view lemmaEnding;
  std::span<const std::u32string_view> endings;
};
const StemRule& goingVerbs();

// A word the dictionary's own classes inflect whole: an adjective, one of
// whose forms has an adjective's ending; a verb, whose dictionary form has
// a verb's ending and which has a form with a present's or past's ending
// (or none at all, as идти: мать and дочь have the ending but no flags).
std::span<const std::u32string_view> verbEndings();
std::span<const std::u32string_view> verbFormMarks();
std::span<const std::u32string_view> bareVerbEndings();
std::span<const std::u32string_view> adjectiveMarks();

}  // namespace sieve::forms
