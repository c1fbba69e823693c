// SPDX-License-Identifier: GPL-3.0-or-later
// How a query decides a session: the session holds it when every term it
// must contain occurs in one of the session's lines and no term it must not
// contain occurs in any. The lines come one at a time or as runs, in any
// number of calls; the answer is known early once a term that must not
// occur is found, or every term is found and none must be absent.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/matcher.h"

namespace sieve {

class QueryDecision {
 public:
  // `q` outlives the decision.
  explicit QueryDecision(const QueryTest& q);

  // A new session: no term found yet.
  void restart();
  // A line's whole text.
  void line(std::string_view text);
  // Whole lines at once (LF-ended, CR LF allowed): literals are looked for
  // across them, patterns line by line.
  void lines(std::string_view run);
  // A line the caller reads again for each term (one too long to hold):
  // `holds(term)` is asked of every term not found yet.
  template <typename Holds>
  void eachTerm(Holds&& holds) {
    const auto& terms = q_.terms();
    for (size_t t = 0; t < terms.size(); ++t) {
      if (!found_[t] && holds(terms[t])) found(t);
    }
  }

  // Whether no line still to come can change the answer.
  bool decided() const {
    return excluded_ || (required_ == q_.required() && q_.required() == q_.terms().size());
  }
  // The answer for the lines given since the last restart.
  bool holds() const { return !excluded_ && required_ == q_.required(); }

 private:
  void found(size_t t);

  const QueryTest& q_;
  std::vector<char> found_;  // per term: found in the session so far
  size_t required_ = 0;      // terms that must occur, found
  bool excluded_ = false;    // a term that must not occur was found
};

}  // namespace sieve
