// SPDX-License-Identifier: GPL-3.0-or-later
// The sessions of a range of the source's bytes: those whose start-mark line
// begins in [start, end), read in full however far past `end` they reach,
// and with a negative offset from the lines before `start` their windows
// begin at. So several ranges that cover a file share its sessions among
// them, each once, as the shared scan shares them among its parts, and
// each range can be read on a machine of its own.
#pragma once

#include <cstdint>

#include "commands/inputs.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

struct ByteRange {
  uint64_t start = 0;
  uint64_t end = UINT64_MAX;
};

// What scanRange found. The table is of the bytes the range's sessions are
// read from, which begin at the source's byte `base`; it may hold a session
// or two on either side that are not the range's (the ones that make its
// windows those of the whole file: the start-mark line after its last
// session, the one before its first).
struct RangeTable {
  int64_t first = 1, last = 0;  // the range's sessions, numbers of the table
  int64_t linesBefore = 0;      // the table's lines before the range's first line
  int64_t lines = 0;            // the lines that begin in the range
  uint64_t base = 0;            // where the table's line 1 begins in the source

  int64_t sessions() const { return last - first + 1; }
};

// Scans the bytes of the range's sessions, as scan() scans the file, with
// the marks and the offset of `st` (refused while `field` is empty); st.source.srcFile then keeps
// to those bytes (LineReader::keepBytes) for the commands that read the table. A scan refused
// leaves its notice and an empty range. Throws IoError.
RangeTable scanRange(WorkingState& st, Window& win, const StartMarkField& field,
                     const ByteRange& range);

}  // namespace sieve
