// SPDX-License-Identifier: GPL-3.0-or-later
// Following a source that grows while it is read: after a scan, each look
// reads only the bytes the file gained since the last, and the table grows
// by the sessions they hold; a file that shrank, or another file at the
// path (a log rotated), is scanned again from its start.
#pragma once

#include <cstdint>

#include "session/resume.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// What a look found.
enum class SourceChange : std::uint8_t {
  kNone,          // nothing to read (or, for now, no file at the path)
  kGrown,         // bytes at its end: only they were read
  kScannedAgain,  // scanned again from its start, for the reason in Look::why
};

struct Look {
  SourceChange change = SourceChange::kNone;
  ReadAgain why = ReadAgain::kNo;  // why it was scanned again
  int64_t sessionsBefore = 0;      // the table's size before the look
  // The first session whose window may differ from before the look: the
  // last one before, whose text may go on, or 1 after a scan from the
  // start; the total plus one when nothing changed.
  int64_t firstChanged = 0;
};

// Looks at the file the table was scanned from (the chosen one, st.source.srcPath)
// again. Grown: the lines from where the last scan or look ended are read,
// as a scan of the whole file would read them (the last line again when no
// line break had ended it), and the table, the line count, curLine and the
// resume points are those that scan would make; a look that throws leaves
// them as they were. Else, when the file is no longer the one scanned
// (whyReadAgain), it is scanned again as "Proceed filtering !!!" does,
// whatever the start mark field shows. Throws as the scan does.
Look lookAgain(WorkingState& st, Window& win);

// Whether lookAgain would now read only the bytes the file gained, or
// nothing (kNo), or why it would scan the file again from its start. A file
// whose identity changed with no fewer bytes is told from one written over
// in place by the edges of the bytes read (ResumeIndex::Edges): a change
// there is found, one between them is not.
ReadAgain whyReadAgain(const WorkingState& st);

// How many bytes at either edge of what was read are hashed to find a file
// written over in place.
inline constexpr uint64_t kEdgeBytes = 4096;

// The hash of the first and the last kEdgeBytes of the first `size` bytes
// of the file open on `open` (all of them when there are fewer), read
// through a reader of its own: `open` does not move.
uint64_t edgesHash(const LineReader& open, uint64_t size);

// Which sessions of a followed table are whole: every one but the last, and
// the last once a whole line that stops it (a date line or the end mark)
// has been read. Each call reads only the last session's lines that the
// calls before did not read.
class Completion {
 public:
  // How many of the first sessions of `st`'s table are whole. Opens and
  // closes srcFile when it has lines to read.
  int64_t whole(WorkingState& st);

 private:
  int64_t session_ = 0;         // the last session looked at
  ResumeIndex::Point checked_;  // its lines before this one hold no stop line
  bool stopped_ = false;        // a whole line of it stopped it
};

}  // namespace sieve
