// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the session list: for each session of the table, where its
// text starts, its first line, where it stops and how long it is, read on
// demand from the source through the resume points, a few at a time. What
// the list shows of a session is what "Let's go !" shows of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "io/line_reader.h"
#include "session/session_window.h"
#include "session/state.h"
#include "text/session_end.h"

namespace sieve {

struct SessionRow {
  int64_t number = 0;
  // The line number of the first line the display shows (or would show:
  // the first line of its window when it shows none).
  int64_t firstLine = 0;
  // That line's text, in the source's bytes, cut to kRowTextLimit bytes;
  // empty when the display shows no line.
  std::string text;
  // The trailer line, when the session stops at a date line or at the end
  // mark before its window ends (as its display ends with it); else empty.
  std::string trailer;
  bool stopped = false;  // it stops so
  // The lines the display shows before the trailer; lines past the end of
  // the source are not counted.
  int64_t lines = 0;
  // Where the first shown line starts in the source, and the bytes of the
  // lines counted in `lines` (their endings included, the trailer's line
  // not).
  uint64_t offset = 0;
  uint64_t bytes = 0;

  bool operator==(const SessionRow&) const = default;
};

// The most of a line's text a row holds.
inline constexpr size_t kRowTextLimit = 1024;

// Reads rows of `st`'s table (session 1 to sessTotal) from the source
// st.source.srcPath, with the marks, the offset and the encoding in effect, through
// a reader of its own: the commands' reader and the working state are left
// as they are. The source is opened at the first row read and stays open;
// rows read in order read it once, from front to back.
class SessionRowReader {
 public:
  explicit SessionRowReader(const WorkingState& st, size_t bufferSize = LineReader::kBlockSize);
  // Throws IoError when the source cannot be read.
  SessionRow read(int64_t k);

 private:
  const WorkingState& st_;
  StopTest stops_;
  // Reads the source with a reader of its own: its srcFile, encoding and
  // kept lines' limit are the only parts used.
  WorkingState reader_;
  bool resumable_ = false;  // the resume points describe the file open on reader_
};

// One row, read on its own.
SessionRow readSessionRow(const WorkingState& st, int64_t k);

class SessionCursor;
// The row of session `k`, whose shown window is `w`, read on by `cursor`,
// which reads `reader`'s source from at or before the window's first line
// (a part's rows read one after another so, the list's in the scan's pass).
// "Let's go !" shows the first and the last session in their full windows
// (fullWindow), the others in their short ones (shortWindow).
SessionRow readSessionRow(WorkingState& reader, SessionCursor& cursor, const StopTest& stops,
                          const LineRange& w, int64_t k);

// The rows of a table, kept in a bounded cache: the least recently used
// ones go first. A change of the table, the file, the marks, the offset or
// the encoding drops them all.
class SessionRows {
 public:
  explicit SessionRows(size_t capacity = 4096) : capacity_(capacity) {}

  // Row k of `st`'s table: from the cache, or read. The source stays open
  // until forget(), so that the rows of one look are read in one go; `st`
  // must outlive that.
  const SessionRow& row(const WorkingState& st, int64_t k);
  // Closes the source: after a command, which may have found it changed.
  void forget() { reader_.reset(); }
  // Drops every row.
  void clear();
  size_t cached() const { return rows_.size(); }

 private:
  // What the rows were read for; any change reads them again. The file is
  // as the scan found it: a command that reads it anew scans it again.
  struct Basis {
    std::string path;
    FileIdentity file;
    std::string startMark, endMark;
    int64_t total = 0, lineEnd = 0, lineOffset = 0;
    Encoding encoding = Encoding::kWindows1251;
    bool operator==(const Basis&) const = default;
  };
  static Basis basisOf(const WorkingState& st);

  size_t capacity_;
  Basis basis_;
  std::optional<SessionRowReader> reader_;
  std::list<SessionRow> order_;  // the most recently used first
  std::unordered_map<int64_t, std::list<SessionRow>::iterator> rows_;
};

}  // namespace sieve
