// SPDX-License-Identifier: GPL-3.0-or-later
// Repeated sessions: sessions whose text is the same once each letter is
// made small, ё read as е and each run of spaces taken as one space
// (text/normal_text.h). A session's text is what the find tests of it: its
// body and its trailer line. Sessions are told apart by a 128-bit hash of
// that text (XXH3-128), made by the workers that read them.
#pragma once

#include <cstdint>
#include <vector>

#include "session/state.h"
#include "session/window.h"

namespace sieve {

// Sessions of one text: the first and the ones after it.
struct RepeatGroup {
  int64_t first = 0;
  std::vector<int64_t> repeats;
};

struct Repeats {
  std::vector<int64_t> kept;  // the first session of each text, ascending
  int64_t leftOut = 0;        // the sessions that repeat one before them
};

// Of `sessions` (numbers of st's table, ascending), the first of each text.
// Reads those sessions of the source, shared among st's workers; memory:
// 24 bytes a session while it sorts, then the kept sessions' numbers.
// Throws IoError; a source that changed fails.
Repeats firstOfEachText(WorkingState& st, Window& win, const std::vector<int64_t>& sessions);

// The groups of more than one session among `sessions`, by their first.
std::vector<RepeatGroup> repeatGroups(WorkingState& st, Window& win,
                                      const std::vector<int64_t>& sessions);

}  // namespace sieve
