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

// The tokens that end at the colon at index `colon` of `line`, one bit per
// table row.
unsigned monthsEndingAt(std::string_view line, size_t colon) {
  unsigned found = 0;
  for (size_t i = 0; i < kMonthStops.size(); ++i) {
    const std::string_view token = kMonthStops[i];
    if (colon + 1 >= token.size() &&
        line.compare(colon + 1 - token.size(), token.size(), token) == 0) {
      found |= 1u << i;
    }
  }
  return found;
}

// The tokens that occur in `line`, one bit per table row. Every token ends
// in ':', so a line holds a token exactly when one of its colons closes a
// month name; most lines have no colon at all. With `firstOnly` the search
// ends at the first token found.
unsigned monthsIn(std::string_view line, bool firstOnly) {
  unsigned found = 0;
  const char* const begin = line.data();
  size_t from = 0;
  while (const void* hit = std::memchr(begin + from, ':', line.size() - from)) {
    const size_t colon = static_cast<size_t>(static_cast<const char*>(hit) - begin);
    found |= monthsEndingAt(line, colon);
    if (found != 0 && firstOnly) break;
    from = colon + 1;
  }
  return found;
}

}  // namespace

bool holdsMonthToken(std::string_view line) { return monthsIn(line, true) != 0; }

size_t StopTest::firstIn(const char* run, size_t n) const {
  // A token ends at a colon and holds no line break, so the bytes before a
  // colon that closes one belong to the colon's line.
  const std::string_view all(run, n);
  size_t first = endMark_.find(run, n);
  const size_t limit = first == npos ? n : first;
  for (size_t from = 0; from < limit;) {
    const void* hit = std::memchr(run + from, ':', limit - from);
    if (hit == nullptr) break;
    const size_t colon = static_cast<size_t>(static_cast<const char*>(hit) - run);
    if (monthsEndingAt(all, colon) != 0) return colon;
    from = colon + 1;
  }
  return first;
}

bool StopTest::plainInRuns() const {
  return endMark_.needle().find_first_of("\r\n\x1A") == std::string::npos;
}

bool stopTest(std::string_view line, std::string_view endMark) {
  return StopTest(endMark)(line);
}

void makeTrailerLine(std::string& line, std::string_view endMark) {
  // Only tokens that occur can cut; a cut only shortens the line, so each
  // later token is looked for again in what remains.
  const unsigned present = monthsIn(line, false);
  for (size_t i = 0; present != 0 && i < kMonthStops.size(); ++i) {
    if ((present & (1u << i)) == 0) continue;
    const std::string_view token = kMonthStops[i];
    const size_t p = pos(token, line);
    if (p > 0) {
      cut(line, static_cast<long long>(p + token.size() - 1), static_cast<long long>(line.size()));
    }
  }
  if (occursIn(endMark, line)) line.clear();
}

}  // namespace sieve
