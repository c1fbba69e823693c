// The date-line rule: a line holding a Russian month name in the genitive,
// followed by a colon, ends a session's text; the end mark does the same.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "session/finder.h"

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

// The stop test for one end mark, set up once for many lines.
class StopTest {
 public:
  explicit StopTest(std::string_view endMark) : endMark_(endMark) {}
  bool operator()(std::string_view line) const {
    return holdsMonthToken(line) || endMark_.in(line);
  }

 private:
  Finder endMark_;
};

// Turns the last line read into the trailer line, in place: for each month
// token in table order, the line is cut after the month name of the token's
// first occurrence (the colon and all after it go); then the line is emptied
// when `endMark` still occurs in it.
void makeTrailerLine(std::string& line, std::string_view endMark);

}  // namespace sieve
