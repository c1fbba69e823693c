// SPDX-License-Identifier: GPL-3.0-or-later
// The scan and a find in one pass: a worker of the shared scan, having found
// the start-mark lines of its part, decides at once for the sessions that
// begin and end among that part's lines; the few others (the last of each
// part, a window reaching above the part) are left for after the scan.
#pragma once

#include <cstdint>
#include <vector>

#include "commands/inputs.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// What a find does with one part of a shared scan, on a worker.
class PartFind {
 public:
  virtual ~PartFind() = default;
  // `ws` reads the file; the part's first line starts at `begin`, and
  // `lines` are its start-mark lines, numbered from 1 at that line. Appends
  // to `found` the indices into `lines` (from 1) of the sessions that hold
  // the query, and to `open` those it cannot decide within the part.
  virtual void inPart(WorkingState& ws, uint64_t begin, const std::vector<int64_t>& lines,
                      std::vector<int64_t>& found, std::vector<int64_t>& open) const = 0;
};

// How a scan went: refused (no start mark), read on one thread, or shared
// among workers.
enum class ScanRun : std::uint8_t { kRefused, kOneThread, kShared };

// "Proceed filtering !!!" as scan() does it, with `find` asked of each part
// when the scan is shared among workers. Then `found` and `open` hold the
// session numbers the parts found and left open, ascending; they are empty
// when the scan was not shared.
ScanRun scanAndFind(WorkingState& st, Window& win, const StartMarkField& field,
                    const PartFind& find, std::vector<int64_t>& found, std::vector<int64_t>& open);

}  // namespace sieve
