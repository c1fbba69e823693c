// SPDX-License-Identifier: GPL-3.0-or-later
// Where a session's text ends: at a date line (a line holding a Russian
// month name in the genitive followed by a colon) or at a line holding the
// end mark; and the trailer line made of the line it ends at.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/finder.h"

namespace sieve {

// The twelve month tokens in calendar order, as text: the month name in the
// genitive, in lower case, followed by ':'. Every use goes through them in
// this order.
extern const std::array<std::string_view, 12> kMonthTokens;

// The tokens as the bytes of `e`. The colon is ':' in every encoding, and a
// token's bytes before it are its month name.
using MonthTokens = std::array<std::string, 12>;
const MonthTokens& monthTokens(Encoding e);

// The stop test for one end mark, set up once for many lines of a source in
// one encoding: true when a month token or the end mark occurs in a line's
// text. An empty end mark occurs nowhere. In runs the end mark must hold no
// CR, LF or 0x1A (see plainInRuns).
class StopTest : public LineTest {
 public:
  // `endMark` is in the bytes of `e`. With `endPattern`, the end mark is
  // that test (a pattern) instead, and `endMark` is not looked at.
  explicit StopTest(std::string_view endMark, Encoding e = Encoding::kWindows1251,
                    std::shared_ptr<const LineTest> endPattern = nullptr);
  bool operator()(std::string_view line) const { return in(line); }
  bool in(std::string_view line) const override {
    return monthsIn(line, true) != 0 || markIn(line);
  }
  size_t firstIn(const char* run, size_t n) const override;
  // The longest text looked for in pieces: a month token or the end mark's
  // text; a pattern is matched against a long line whole.
  size_t longest() const override;
  bool wholeLines() const override { return endPattern_ != nullptr && endPattern_->wholeLines(); }
  bool inWhole(WholeLine& line) const override {
    return monthsIn(line.text(), true) != 0 || markInWhole(line);
  }
  // Whether the end mark occurs in the whole text of a long line.
  bool markInWhole(WholeLine& line) const {
    return endPattern_ ? endPattern_->inWhole(line) : endMark_.in(line.text());
  }
  // Whether the end mark is a pattern, which a trailer cut from a long line
  // is matched against whole.
  bool endIsPattern() const { return endPattern_ != nullptr; }
  // Whether runs may be searched: the end mark could stand in a line's text.
  // A pattern is matched line by line, never across a run.
  bool plainInRuns() const { return endPattern_ == nullptr && endMark_.plainInRuns(); }
  // Turns the last line read into the trailer line, in place: for each
  // month token in table order, the line is cut after the month name of the
  // token's first occurrence (the colon and all after it go); then the line
  // is emptied when the end mark still occurs in it.
  void trim(std::string& line) const;

  // The end mark's text; empty for a pattern, which TrailerCut does not
  // look for (the trailer it tells is matched against it whole).
  const std::string& endMark() const { return endMark_.needle(); }
  const MonthTokens& tokens() const { return tokens_; }

 private:
  // The tokens that end at the colon at index `colon` of `line`, one bit per
  // table row.
  unsigned monthsEndingAt(std::string_view line, size_t colon) const;
  // The tokens that occur in `line`; with `firstOnly`, the first found.
  unsigned monthsIn(std::string_view line, bool firstOnly) const;

  bool markIn(std::string_view line) const {
    return endPattern_ ? endPattern_->in(line) : endMark_.in(line);
  }

  const MonthTokens& tokens_;
  // For each byte, the tokens whose name ends in it: most colons in text
  // follow other bytes and need no comparison at all.
  std::array<unsigned, 256> endingIn_{};
  Finder endMark_;
  std::shared_ptr<const LineTest> endPattern_;
};

// The trailer of a line too long to keep, which comes in pieces: the same
// rule as StopTest::trim, told as how many of the line's first text bytes
// the trailer keeps. Each cut keeps less, and a token that survives a cut
// stood wholly before it, so the trailer ends after the month name of the
// token whose first occurrence ends soonest; the end mark empties it when
// its first occurrence lies within what is kept.
class TrailerCut {
 public:
  explicit TrailerCut(const StopTest& stops);
  void feed(std::string_view piece);
  // The trailer's length; 0 when it is emptied.
  uint64_t length() const;

 private:
  static constexpr uint64_t kNone = UINT64_MAX;
  const StopTest& stops_;
  size_t keep_ = 0;                 // bytes carried over from piece to piece
  uint64_t fed_ = 0;                // text bytes fed so far
  std::string carry_;               // the last bytes fed, for texts across pieces
  std::array<uint64_t, 12> first_;  // each token's first occurrence
  uint64_t firstMark_ = kNone;      // the end mark's
};

}  // namespace sieve
