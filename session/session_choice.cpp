// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_choice.h"

#include <algorithm>

namespace sieve {

// Sorts by first number, so each range need only be compared with the last one merged.
std::vector<SessionRange> mergedRanges(std::vector<SessionRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const SessionRange& a, const SessionRange& b) { return a.first < b.first; });
  std::vector<SessionRange> merged;
  for (const SessionRange& r : ranges) {
    // The + 1 joins neighbours: after 1-3, 4-6 gives 1-6, while 5-6 stays apart.
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      // A range may lie inside the merged one: 2-3 after 1-9 must keep 9.
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

}  // namespace sieve
