// SPDX-License-Identifier: GPL-3.0-or-later
// What a find looks for in the lines of a source: texts that must all
// occur and texts that must not, each literal or a regular expression
// (PCRE2), in the letters' case or in any. A term is put into the source's
// encoding once, when it is set up; the matching is on the source's bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/error.h"
#include "text/encoding.h"
#include "text/finder.h"

namespace sieve {

// A query as the user gave it: its texts in UTF-8.
struct Query {
  std::vector<std::string> containing;     // every one must occur
  std::vector<std::string> notContaining;  // none may occur
  bool ignoreCase = false;                 // Latin and Cyrillic letters in either case; ё is е
  bool regex = false;                      // the texts are patterns
  bool forms = false;                      // each word of a text matches its every form
  bool anyLayout = false;                  // a text also matches its other keyboard layout's twin

  bool empty() const { return containing.empty() && notContaining.empty(); }
  bool operator==(const Query&) const = default;
};

// A pattern PCRE2 does not compile: its message, and the offset in the
// pattern (in bytes of UTF-8) where it stopped.
class PatternError : public Error {
 public:
  PatternError(const std::string& pattern, size_t offset, const std::string& reason);
};
inline constexpr std::string_view kPatternError =
    "The regular expression \"%1\" is wrong at offset %2: %3";
// A match PCRE2 gave up (its limits), with its message.
inline constexpr std::string_view kMatchFailed =
    "The regular expression \"%1\" could not be matched: %2";

// PCRE2's character tables for a single-byte encoding (pcre2_maketables's
// layout), made from the encoding's letters (text/case_table.h): so that
// ignoring case, \w, \b and [[:alpha:]] know its Cyrillic letters.
const unsigned char* pcre2TablesFor(Encoding e);

// What a find and the window's highlights ask of a term of a query.
class TermMatch : public LineTest {
 public:
  // The first occurrence in `line` that starts at or after `from` and is
  // not empty: its start and end.
  virtual std::optional<std::pair<size_t, size_t>> occurrence(std::string_view line,
                                                              size_t from) const = 0;
  // Whether a line that comes in pieces must be matched against whole
  // (through inWhole).
  virtual bool isPattern() const = 0;
  bool wholeLines() const override { return isPattern(); }
};

// One term of a query, set up for a source's encoding. A literal term in
// its case is found byte for byte (Finder); a term in any case, and every
// pattern, is matched by PCRE2: for UTF-8 in UTF mode with Unicode
// properties, tolerant of ill-formed bytes; for the single-byte encodings
// in 8-bit mode with pcre2TablesFor's tables. Ignoring case, ё and е (and
// their capitals) are one letter: the term takes both (patternFor), or, for
// a pattern with a back reference, the lines are matched with ё read as е
// (text/yo_as_e.h); a pattern's error names an offset in the pattern as
// given.
// Safe to use from many threads at once.
class TermTest : public TermMatch {
 public:
  // Throws UnencodableText when `utf8` has no form in `e`, PatternError
  // when it does not compile.
  TermTest(std::string_view utf8, Encoding e, bool ignoreCase, bool regex);
  // A pattern matched in the letters' case, as the marks are when they are
  // patterns.
  static TermTest markPattern(std::string_view utf8, Encoding e) {
    return TermTest(utf8, e, /*ignoreCase=*/false, /*regex=*/true);
  }

  bool in(std::string_view line) const override;
  // In a run of whole lines (LF-ended, CR LF allowed): literals are looked
  // for across the run's bytes, patterns a line at a time.
  size_t firstIn(const char* run, size_t n) const override;
  // A literal's length (with its letters in any case, the most bytes they
  // can take); a pattern is never looked for in pieces (wholeLines).
  size_t longest() const override;
  bool inWhole(WholeLine& line) const override;

  // The first occurrence in `line` that starts at or after `from` and is
  // not empty: its start and end.
  std::optional<std::pair<size_t, size_t>> occurrence(std::string_view line,
                                                      size_t from) const override;

  const std::string& text() const { return text_; }
  // Whether it is a pattern, which a line that comes in pieces must be
  // matched against whole (wholeLines).
  bool isPattern() const override { return perLine_; }

 private:
  struct Code;
  bool matches(std::string_view subject, size_t from, size_t* begin, size_t* end) const;
  // The same on a subject read as the term reads lines already (ё as е).
  bool matchesAsRead(std::string_view subject, size_t from, size_t* begin, size_t* end) const;

  std::string text_;  // as given, for messages
  std::optional<Finder> literal_;
  std::shared_ptr<const Code> code_;
  bool never_ = false;    // a literal holding CR, LF or 0x1A, which no line's text holds
  bool perLine_ = false;  // a pattern: runs are matched a line at a time
};

// A term of a query as the query's options make it: a TermTest, the word
// forms' test (text/word_match.h), either of a term and its other
// layout's twin. A value that shares its test.
class Term final : public TermMatch {
 public:
  explicit Term(std::shared_ptr<const TermMatch> test) : test_(std::move(test)) {}
  bool in(std::string_view line) const override { return test_->in(line); }
  size_t firstIn(const char* run, size_t n) const override { return test_->firstIn(run, n); }
  size_t longest() const override { return test_->longest(); }
  std::optional<std::pair<size_t, size_t>> occurrence(std::string_view line,
                                                      size_t from) const override {
    return test_->occurrence(line, from);
  }
  bool isPattern() const override { return test_->isPattern(); }
  bool inWhole(WholeLine& line) const override { return test_->inWhole(line); }

 private:
  std::shared_ptr<const TermMatch> test_;
};

// The term `utf8` of a query with `q`'s options, in encoding `e`: throws
// as TermTest does, and MissingDictionary for word forms without the
// dictionary.
Term termFor(std::string_view utf8, Encoding e, const Query& q);

// A whole query set up for an encoding: its terms, those that must occur
// first.
class QueryTest {
 public:
  QueryTest(const Query& q, Encoding e);
  const std::vector<Term>& terms() const { return terms_; }
  // Terms [0, required()) must occur, the rest must not.
  size_t required() const { return required_; }

 private:
  std::vector<Term> terms_;
  size_t required_ = 0;
};

// The pattern PCRE2 is given for `utf8` (before it is put into the
// source's encoding `e`, which gives the meaning of an escape such as
// \xB8): a literal escaped, and with `ignoreCase` ё taken as е
// (rewriteForPcre2). Exposed for tests.
std::string patternFor(std::string_view utf8, bool ignoreCase, bool regex,
                       Encoding e = Encoding::kUtf8);

}  // namespace sieve
