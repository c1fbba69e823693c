#include "session/month_stops.h"

#include <cstring>

#include "session/text_ops.h"

namespace sieve {

const std::array<std::string_view, 12> kMonthStops = {
    "\xff\xed\xe2\xe0\xf0\xff:",          // января:
    "\xf4\xe5\xe2\xf0\xe0\xeb\xff:",      // февраля:
    "\xec\xe0\xf0\xf2\xe0:",              // марта:
    "\xe0\xef\xf0\xe5\xeb\xff:",          // апреля:
    "\xec\xe0\xff:",                      // мая:
    "\xe8\xfe\xed\xff:",                  // июня:
    "\xe8\xfe\xeb\xff:",                  // июля:
    "\xe0\xe2\xe3\xf3\xf1\xf2\xe0:",      // августа:
    "\xf1\xe5\xed\xf2\xff\xe1\xf0\xff:",  // сентября:
    "\xee\xea\xf2\xff\xe1\xf0\xff:",      // октября:
    "\xed\xee\xff\xe1\xf0\xff:",          // ноября:
    "\xe4\xe5\xea\xe0\xe1\xf0\xff:",      // декабря:
};

namespace {

// Whether a month token ends at the colon at index `colon` of `line`.
bool monthEndsAt(std::string_view line, size_t colon) {
  for (std::string_view token : kMonthStops) {
    if (colon + 1 >= token.size() &&
        line.compare(colon + 1 - token.size(), token.size(), token) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Every token ends in ':', so a line holds a token exactly when one of its
// colons closes a month name. Most lines have no colon at all.
bool holdsMonthToken(std::string_view line) {
  const char* const begin = line.data();
  const char* p = begin;
  size_t left = line.size();
  while (const void* hit = std::memchr(p, ':', left)) {
    const size_t colon = static_cast<const char*>(hit) - begin;
    if (monthEndsAt(line, colon)) return true;
    p = begin + colon + 1;
    left = line.size() - colon - 1;
  }
  return false;
}

bool stopTest(std::string_view line, std::string_view endMark) {
  return StopTest(endMark)(line);
}

void makeTrailerLine(std::string& line, std::string_view endMark) {
  if (line.find(':') != std::string::npos) {
    for (std::string_view token : kMonthStops) {
      const size_t p = pos(token, line);
      if (p > 0) {
        cut(line, static_cast<long long>(p + token.size() - 1),
            static_cast<long long>(line.size()));
      }
    }
  }
  if (occursIn(endMark, line)) line.clear();
}

}  // namespace sieve
