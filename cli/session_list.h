// SPDX-License-Identifier: GPL-3.0-or-later
// `scan` and `list`: the session table and the session list of the window,
// as lines of text.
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
// The same lines of sessions `first` to `last` only, on this thread.
void printSessionRows(const WorkingState& st, int64_t first, int64_t last, std::FILE* out,
                      bool utf8);

// `scan`: the table's size and encoding, then a row for each session, its
// number and the line number of its start-mark line. Many rows are
// formatted by st's workers in ranges and written in order.
void printSessions(const WorkingState& st, std::FILE* out);

}  // namespace sieve::cli
