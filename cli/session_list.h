// SPDX-License-Identifier: GPL-3.0-or-later
// `list`: the session list of the window, as lines of text.
#pragma once

#include <cstdio>

#include "session/state.h"

namespace sieve::cli {

// A line for each session of `st`'s table, after a scan: its number, the
// line number of its first shown line, that line's text, the trailer where
// it stops (or nothing), its length in lines, separated by tabs. The texts
// are in the source's encoding, or in UTF-8 with `utf8`. Throws IoError
// when the source cannot be read.
void printSessionList(const WorkingState& st, std::FILE* out, bool utf8);

}  // namespace sieve::cli
