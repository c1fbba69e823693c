// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the session list: for each session of the table, where its
// text starts, its first line, where it stops and how long it is, read on
// demand from the source through the resume points, a few at a time. What
// the list shows of a session is what "Let's go !" shows of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "io/line_reader.h"
#include "session/state.h"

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

  bool operator==(const SessionRow&) const = default;
};

// The most of a line's text a row holds.
inline constexpr size_t kRowTextLimit = 1024;

// Reads one row: session k (1 to sessTotal) of `st`'s table, from the
// source st.srcPath, with the marks, the offset and the encoding in effect,
// through `in`, which it opens (a reader of the row reader's own: the
// commands' reader and the working state are left as they are). Throws IoError when the source
// cannot be read.
SessionRow readSessionRow(const WorkingState& st, LineReader& in, int64_t k);

// The rows of a table, kept in a bounded cache: the least recently used
// ones go first. A change of the table, the file, the marks, the offset or
// the encoding drops them all.
class SessionRows {
 public:
  explicit SessionRows(size_t capacity = 4096) : capacity_(capacity) {}

  // Row k of `st`'s table: from the cache, or read.
  const SessionRow& row(const WorkingState& st, int64_t k);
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
  LineReader in_;
  std::list<SessionRow> order_;  // the most recently used first
  std::unordered_map<int64_t, std::list<SessionRow>::iterator> rows_;
};

}  // namespace sieve
