#include "text/month_stops.h"

#include <algorithm>
#include <cstring>

#include "io/byte_scan.h"
#include "text/text_ops.h"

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
  // The month names end in few letters ("я", "а"): most colons in text
  // follow others and need no comparison at all, and the rest only with the
  // tokens that end in that letter.
  static const std::array<unsigned, 256> kEndingIn = [] {
    std::array<unsigned, 256> ending{};
    for (size_t i = 0; i < kMonthStops.size(); ++i) {
      const std::string_view token = kMonthStops[i];
      ending[static_cast<unsigned char>(token[token.size() - 2])] |= 1u << i;
    }
    return ending;
  }();
  if (colon == 0) return 0;
  unsigned found = 0;
  for (unsigned left = kEndingIn[static_cast<unsigned char>(line[colon - 1])]; left != 0;
       left &= left - 1) {
    const size_t i = static_cast<size_t>(__builtin_ctz(left));
    const std::string_view token = kMonthStops[i];
    if (colon + 1 < token.size()) continue;
    // Compared from the colon backwards: the letters before a colon differ
    // soonest there.
    const char* at = line.data() + colon + 1 - token.size();
    size_t k = token.size() - 1;
    while (k > 0 && at[k - 1] == token[k - 1]) --k;
    if (k == 0) found |= 1u << i;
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
  // One pass looks for colons and for the end mark's rare byte together. A
  // token ends at a colon and holds no line break, so the bytes before a
  // colon that closes one belong to the colon's line.
  const std::string_view all(run, n);
  const bool withMark = !endMark_.needle().empty();
  const char rare = withMark ? endMark_.rareByte() : ':';
  for (size_t from = 0; from < n;) {
    const char* hit = findEither(run + from, n - from, ':', rare);
    if (hit == nullptr) break;
    const size_t at = static_cast<size_t>(hit - run);
    if (*hit == ':' && monthsEndingAt(all, at) != 0) return at;
    if (withMark && *hit == rare && endMark_.matchesAround(run, n, at)) return at;
    from = at + 1;
  }
  return npos;
}

size_t StopTest::longest() const {
  size_t most = endMark_.longest();
  for (std::string_view token : kMonthStops) most = std::max(most, token.size());
  return most;
}

bool StopTest::plainInRuns() const {
  return endMark_.plainInRuns();
}

bool stopTest(std::string_view line, std::string_view endMark) {
  return StopTest(endMark)(line);
}

void makeTrailerLine(std::string& line, std::string_view endMark) { StopTest(endMark).trim(line); }

void StopTest::trim(std::string& line) const {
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
  if (endMark_.in(line)) line.clear();
}

void TrailerCut::feed(std::string_view piece) {
  if (!begun_) {
    first_.fill(kNone);
    begun_ = true;
  }
  size_t keep = endMark_.empty() ? 0 : endMark_.size() - 1;
  for (std::string_view token : kMonthStops) keep = std::max(keep, token.size() - 1);
  // The carried bytes were searched already: only an occurrence that ends
  // in the new piece is new.
  std::string window = carry_;
  window.append(piece);
  const uint64_t base = fed_ - carry_.size();
  const auto firstAt = [&](std::string_view text, uint64_t& first) {
    if (first != kNone || text.empty()) return;
    const size_t at = std::string_view(window).find(text);
    if (at != std::string_view::npos) first = base + at;
  };
  for (size_t i = 0; i < kMonthStops.size(); ++i) firstAt(kMonthStops[i], first_[i]);
  firstAt(endMark_, firstMark_);
  fed_ += piece.size();
  carry_ = window.substr(window.size() - std::min(window.size(), keep));
}

uint64_t TrailerCut::length() const {
  uint64_t cut = fed_;
  for (size_t i = 0; begun_ && i < kMonthStops.size(); ++i) {
    if (first_[i] != kNone) cut = std::min(cut, first_[i] + kMonthStops[i].size() - 1);
  }
  if (firstMark_ != kNone && firstMark_ + endMark_.size() <= cut) return 0;
  return cut;
}

}  // namespace sieve
