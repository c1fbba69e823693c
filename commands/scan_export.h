// SPDX-License-Identifier: GPL-3.0-or-later
// The scan and the export in one pass: a worker of the shared scan, having
// found the start-mark lines of its part, goes on to write those sessions'
// export from the same part, so the calling thread writes the first part's
// sessions while the later parts are still being scanned.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "commands/inputs.h"
#include "session/session_window.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// Where the window of a part's last session ends, as the worker found it by
// reading on past the part: `lines` on from the part's last line is the next
// start-mark line (`nextFound`), or the text's end comes after `lines` more
// lines (none: the part's own lines end the text).
struct PartTail {
  int64_t lines = 0;
  bool nextFound = false;
};

// What the export does with one part of a shared scan, on a worker.
class PartExport {
 public:
  virtual ~PartExport() = default;
  // `ws` reads the file and its filFile takes the part's export; the part's
  // first line starts at `begin`, `lines` are its start-mark lines numbered
  // from 1 at that line (at least one), `partLines` its lines, and `tail`
  // where its last session ends.
  // Returns how many sessions it wrote.
  virtual int64_t inPart(WorkingState& ws, uint64_t begin, const std::vector<int64_t>& lines,
                         int64_t partLines, const PartTail& tail) const = 0;
};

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

// "Proceed filtering !!!" as scan() does it, with `part` asked of each part
// when the scan is shared among workers, in parts of at most
// kOutputPartMost bytes: then `open` is called first, once the source is
// open and before the workers are made (it opens st.outputs.filFile), and the
// blocks each part makes are written to st.outputs.filFile in order. `linesBefore`
// follows the export's lines written before the part being taken, for a
// failure's line number, and `written` adds up the sessions the parts wrote.
// Returns whether the scan was shared; when it was not, st.outputs.filFile got
// nothing (though `open` may have been called). The source is checked
// unchanged before it is closed.
bool scanAndExportParts(WorkingState& st, Window& win, const StartMarkField& field,
                        const PartExport& part, uint64_t& linesBefore, int64_t& written,
                        const std::function<void()>& open);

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
