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
  kScannedAgain,  // it shrank or was replaced: scanned again from its start
};

struct Look {
  SourceChange change = SourceChange::kNone;
  int64_t sessionsBefore = 0;  // the table's size before the look
  // The first session whose window may differ from before the look: the
  // last one before, whose text may go on, or 1 after a scan from the
  // start; the total plus one when nothing changed.
  int64_t firstChanged = 0;
};

// Looks at the file the table was scanned from (the chosen one, st.source.srcPath)
// again. Grown: the lines from where the last scan or look ended are read,
// as a scan of the whole file would read them (the last line again when no
// line break had ended it), and the table, the line count, curLine and the
// resume points are those that scan would make. Else, when the file is no
// longer the one scanned (another inode at the path, fewer bytes, or other
// marks taken since), it is scanned again as "Proceed filtering !!!" does,
// whatever the start mark field shows. Throws as the scan does.
Look lookAgain(WorkingState& st, Window& win);

// Whether lookAgain would now read only the bytes the file gained, or
// nothing: not scan it again from its start.
bool looksOnlyAtGrowth(const WorkingState& st);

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
