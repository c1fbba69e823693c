// SPDX-License-Identifier: GPL-3.0-or-later
// The scan and the export in one pass (commands/part_work.h): a worker of
// the shared scan, having found the start-mark lines of its part, goes on to
// write those sessions' export from the same part, so the calling thread
// writes the first part's sessions while the later parts are still being
// scanned.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "commands/inputs.h"
#include "commands/part_work.h"
#include "session/session_window.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// Which of a part's sessions its export takes, when not all of them.
class PartChoice {
 public:
  virtual ~PartChoice() = default;
  // `ws` reads the file from `from`, the start of line `fromLine`, which lies
  // at or before the first window's skipped line; `table` holds the part's
  // `n` sessions (and the next one, when the part's tail found it) in the
  // numbers the windows are cut by. Appends the sessions taken, ascending,
  // among 1 .. n.
  virtual void choose(WorkingState& ws, uint64_t from, int64_t fromLine, const WindowTable& table,
                      int64_t n, std::vector<int64_t>& chosen) const = 0;
};

// "Proceed filtering !!!" and "Save to file *_fil.txt" in one pass, when the
// scan is shared among workers: the table and the export are those the two
// commands make one after the other, and the window is told what both tell
// it but the progress caption of the export. `onePass` is called when the
// one pass begins, before it reads. Returns false, having done the scan
// alone, when it was not shared (or was refused); the caller then exports
// as after a scan.
bool scanAndExport(WorkingState& st, Window& win, const StartMarkField& field,
                   const std::function<void()>& onePass = {});

// The same for the sessions `choice` takes of each part, as exportSelected
// writes them, with its closing message.
bool scanAndExportChosen(WorkingState& st, Window& win, const StartMarkField& field,
                         const PartChoice& choice, const std::function<void()>& onePass);

}  // namespace sieve
