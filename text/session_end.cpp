// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/session_end.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "io/byte_scan.h"
#include "text/substring.h"

namespace sieve {

const std::array<std::string_view, 12> kMonthTokens = {
    "января:", "февраля:", "марта:",    "апреля:",  "мая:",    "июня:",
    "июля:",   "августа:", "сентября:", "октября:", "ноября:", "декабря:",
};

const MonthTokens& monthTokens(Encoding e) {
  // Every encoding's tokens, made once: every supported encoding has a form
  // of every Cyrillic letter.
  static const std::array<MonthTokens, kEncodings.size()> all = [] {
    std::array<MonthTokens, kEncodings.size()> tokens;
    for (size_t k = 0; k < kEncodings.size(); ++k) {
      for (size_t i = 0; i < kMonthTokens.size(); ++i) {
        const std::optional<std::string> bytes = encode(kMonthTokens[i], kEncodings[k]);
        if (!bytes) throw std::logic_error("a month token has no form");
        tokens[k][i] = *bytes;
      }
    }
    return tokens;
  }();
  return all[static_cast<size_t>(std::find(kEncodings.begin(), kEncodings.end(), e) -
                                 kEncodings.begin())];
}

StopTest::StopTest(std::string_view endMark, Encoding e, std::shared_ptr<const LineTest> endPattern)
    : tokens_(monthTokens(e)),
      endMark_(endPattern ? std::string_view() : endMark, e),
      endPattern_(std::move(endPattern)) {
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const std::string& token = tokens_[i];
    endingIn_[static_cast<unsigned char>(token[token.size() - 2])] |= 1u << i;
  }
}

unsigned StopTest::monthsEndingAt(std::string_view line, size_t colon) const {
  if (colon == 0) return 0;
  unsigned found = 0;
  for (unsigned left = endingIn_[static_cast<unsigned char>(line[colon - 1])]; left != 0;
       left &= left - 1) {
    const size_t i = static_cast<size_t>(__builtin_ctz(left));
    const std::string& token = tokens_[i];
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

// Every token ends in ':', so a line holds a token exactly when one of its
// colons closes a month name; most lines have no colon at all.
unsigned StopTest::monthsIn(std::string_view line, bool firstOnly) const {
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

size_t StopTest::firstIn(const char* run, size_t n) const {
  if (endPattern_) {
    // Line by line: each line's text is its bytes less the CR of a CR LF.
    for (size_t at = 0; at < n;) {
      const void* lf = std::memchr(run + at, kLf, n - at);
      const size_t next = lf ? static_cast<size_t>(static_cast<const char*>(lf) - run) + 1 : n;
      size_t length = next - at - (lf ? 1 : 0);
      if (length > 0 && run[at + length - 1] == kCr) --length;
      if (in(std::string_view(run + at, length))) return at;
      at = next;
    }
    return npos;
  }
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
  size_t most = endPattern_ ? 0 : endMark_.longest();
  for (const std::string& token : tokens_) most = std::max(most, token.size());
  return most;
}

void StopTest::trim(std::string& line) const {
  // Only tokens that occur can cut; a cut only shortens the line, so each
  // later token is looked for again in what remains.
  const unsigned present = monthsIn(line, false);
  for (size_t i = 0; present != 0 && i < tokens_.size(); ++i) {
    if ((present & (1u << i)) == 0) continue;
    const std::string_view token = tokens_[i];
    const size_t p = pos(token, line);
    if (p > 0) {
      cut(line, static_cast<long long>(p + token.size() - 1), static_cast<long long>(line.size()));
    }
  }
  if (markIn(line)) line.clear();
}

TrailerCut::TrailerCut(const StopTest& stops) : stops_(stops) {
  first_.fill(kNone);
  keep_ = stops.longest() > 0 ? stops.longest() - 1 : 0;
}

void TrailerCut::feed(std::string_view piece) {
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
  const MonthTokens& tokens = stops_.tokens();
  for (size_t i = 0; i < tokens.size(); ++i) firstAt(tokens[i], first_[i]);
  firstAt(stops_.endMark(), firstMark_);
  fed_ += piece.size();
  carry_ = window.substr(window.size() - std::min(window.size(), keep_));
}

uint64_t TrailerCut::length() const {
  uint64_t cut = fed_;
  const MonthTokens& tokens = stops_.tokens();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (first_[i] != kNone) cut = std::min(cut, first_[i] + tokens[i].size() - 1);
  }
  if (firstMark_ != kNone && firstMark_ + stops_.endMark().size() <= cut) return 0;
  return cut;
}

}  // namespace sieve
