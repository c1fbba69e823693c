// SPDX-License-Identifier: GPL-3.0-or-later
// A term matched by its words' forms: each word of the term matches every
// form of that word as a whole word, in any case, ё as е. A word is a run
// of letters, a hyphen between letters joining it («кто-нибудь»); the
// words of a term follow in its order, each pair apart by one or more
// characters that are neither letters nor digits, within a line.
//
// A word the dictionary knows (text/word_forms.h) becomes the set of its
// forms once, in the source's encoding (a form with no place in it left
// out), and the forms are looked for as literals between word edges. A
// word it does not know matches the text's words that begin with its
// Snowball stem and have that stem.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"
#include "text/matcher.h"

namespace sieve {

class Morphology;

// The words of a term, in order.
std::vector<std::string> termWords(std::string_view utf8);

class WordFormsTest : public TermMatch {
 public:
  // Throws MissingDictionary when the dictionary cannot be read.
  WordFormsTest(std::string_view utf8, Encoding e, const Morphology& m);
  // As above; a match of any of `alternatives` (a term and its twin).
  WordFormsTest(const std::vector<std::string>& alternatives, Encoding e, const Morphology& m);
  ~WordFormsTest() override;

  bool in(std::string_view line) const override;
  size_t firstIn(const char* run, size_t n) const override;
  size_t longest() const override;
  std::optional<std::pair<size_t, size_t>> occurrence(std::string_view line,
                                                      size_t from) const override;
  bool isPattern() const override { return true; }

  // The pattern it matches, in UTF-8 (before it is put into the source's
  // encoding). Exposed for tests.
  const std::string& pattern() const { return pattern_; }

 private:
  struct Code;
  // The first match at or after `from` whose unknown words have their
  // stems.
  bool match(std::string_view subject, size_t from, size_t* begin, size_t* end) const;

  Encoding encoding_;
  std::string pattern_;
  std::shared_ptr<const Code> code_;
  std::vector<std::string> stems_;  // per capture group: an unknown word's stem
  bool never_ = false;              // a word none of whose forms the encoding has
};

// Either of two tests: a term and its other layout's twin.
class EitherTest : public TermMatch {
 public:
  EitherTest(std::shared_ptr<const TermMatch> a, std::shared_ptr<const TermMatch> b)
      : a_(std::move(a)), b_(std::move(b)) {}
  bool in(std::string_view line) const override { return a_->in(line) || b_->in(line); }
  size_t firstIn(const char* run, size_t n) const override;
  size_t longest() const override { return std::max(a_->longest(), b_->longest()); }
  std::optional<std::pair<size_t, size_t>> occurrence(std::string_view line,
                                                      size_t from) const override;
  bool isPattern() const override { return a_->isPattern() || b_->isPattern(); }
  bool inWhole(WholeLine& line) const override { return a_->inWhole(line) || b_->inWhole(line); }

 private:
  std::shared_ptr<const TermMatch> a_, b_;
};

}  // namespace sieve
