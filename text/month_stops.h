// The date-line rule: a line holding a Russian month name in the genitive,
// followed by a colon, ends a session's text; the end mark does the same.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/finder.h"

namespace sieve {

// The twelve month tokens in calendar order, as Windows-1251 bytes: the month
// name in the genitive, in lower case, followed by ':'. Every use goes
// through them in this order.
extern const std::array<std::string_view, 12> kMonthStops;

// True when a month token or `endMark` occurs in `line`. An empty end mark
// occurs nowhere.
bool stopTest(std::string_view line, std::string_view endMark);

// Whether a month token occurs in `line`.
bool holdsMonthToken(std::string_view line);

// The stop test for one end mark, set up once for many lines. In runs the
// end mark must hold no CR, LF or 0x1A (see plainInRuns).
class StopTest : public LineTest {
 public:
  explicit StopTest(std::string_view endMark) : endMark_(endMark) {}
  bool operator()(std::string_view line) const { return in(line); }
  bool in(std::string_view line) const override {
    return holdsMonthToken(line) || endMark_.in(line);
  }
  size_t firstIn(const char* run, size_t n) const override;
  size_t longest() const override;
  // Whether runs may be searched: the end mark could stand in a line's text.
  bool plainInRuns() const;
  // makeTrailerLine with this test's end mark.
  void trim(std::string& line) const;
  const std::string& endMark() const { return endMark_.needle(); }

 private:
  Finder endMark_;
};

// Turns the last line read into the trailer line, in place: for each month
// token in table order, the line is cut after the month name of the token's
// first occurrence (the colon and all after it go); then the line is emptied
// when `endMark` still occurs in it.
void makeTrailerLine(std::string& line, std::string_view endMark);

// The trailer of a line too long to keep, which comes in pieces: the same
// rule, told as how many of the line's first text bytes the trailer keeps.
// Each cut keeps less, and a token that survives a cut stood wholly before
// it, so the trailer ends after the month name of the token whose first
// occurrence ends soonest; the end mark empties it when its first
// occurrence lies within what is kept.
class TrailerCut {
 public:
  explicit TrailerCut(std::string_view endMark) : endMark_(endMark) {}
  void feed(std::string_view piece);
  // The trailer's length; 0 when it is emptied.
  uint64_t length() const;

 private:
  static constexpr uint64_t kNone = UINT64_MAX;
  std::string endMark_;
  uint64_t fed_ = 0;                 // text bytes fed so far
  std::string carry_;                // the last bytes fed, for texts across pieces
  std::array<uint64_t, 12> first_;   // each token's first occurrence
  uint64_t firstMark_ = kNone;       // the end mark's
  bool begun_ = false;
};

}  // namespace sieve
