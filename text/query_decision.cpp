// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/query_decision.h"

#include <algorithm>

namespace sieve {

// Tests lines or runs against the terms not yet found, so a repeated term counts once per session
// and the required count stays comparable with q_.required().
QueryDecision::QueryDecision(const QueryTest& q) : q_(q), found_(q.terms().size()) {}

void QueryDecision::restart() {
  std::fill(found_.begin(), found_.end(), char{0});
  required_ = 0;
  excluded_ = false;
}

void QueryDecision::found(size_t t) {
  found_[t] = 1;
  // Required terms come first: with two of them, indices 0 and 1 count, while index 2 excludes the
  // session.
  if (t < q_.required()) {
    ++required_;
  } else {
    excluded_ = true;
  }
}

void QueryDecision::line(std::string_view text) {
  eachTerm([&](const TermMatch& term) { return term.in(text); });
}

void QueryDecision::lines(std::string_view run) {
  if (run.empty()) return;
  eachTerm([&](const TermMatch& term) {
    return term.firstIn(run.data(), run.size()) != LineTest::npos;
  });
}

}  // namespace sieve
