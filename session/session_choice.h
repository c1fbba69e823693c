// SPDX-License-Identifier: GPL-3.0-or-later
// A choice of sessions for the export: ranges of table numbers, counted
// from 1, in table order and each session once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sieve {

struct SessionRange {
  int64_t first, last;  // 1 <= first <= last
  bool operator==(const SessionRange&) const = default;
};

// The export's refusal of a choice past the table: the number chosen, the
// sessions there are. Nothing is written.
inline constexpr std::string_view kNoChosenSession =
    "There is no session %1 to export: the file has %2 sessions";

// `ranges` sorted and merged: overlapping and adjoining ranges become one,
// so each session stands in one range, once.
std::vector<SessionRange> mergedRanges(std::vector<SessionRange> ranges);

}  // namespace sieve
