// SPDX-License-Identifier: GPL-3.0-or-later
// `scan` and `list`: the session table and the session list of the window,
// as lines of text.
#pragma once

#include <cstdio>

#include <functional>
#include <string>
#include <vector>

#include "cli/row_output.h"
#include "commands/bookmarks.h"
#include "commands/list_rows.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve::cli {

// How a session's row is written: appended to a block of rows. May be
// called from any thread.
using RowText = std::function<void(const SessionRow&, std::string&)>;

// A session's plain line: its number, the line number of its first shown
// line, that line's text, the trailer where it stops (or nothing), its
// length in lines, separated by tabs. The texts are in the source's
// encoding, or in UTF-8 with `utf8`.
RowText plainRow(const WorkingState& st, bool utf8);
// list --format: a session's row for programs, of FILE `file`.
RowText dataRow(const WorkingState& st, const RowOutput& rows, const std::string& file);

// A plain line for each session of `st`'s table, after a scan. Throws IoError
// when the source cannot be read. With `span`, only its sessions, numbered
// as it says. The rows are read by st's workers (when there are many rows),
// each a chunk of sessions, and written in order.
void printSessionList(WorkingState& st, Window& win, std::FILE* out, bool utf8,
                      const RowSpan& span);
// The plain lines of sessions `first` to `last` only, on this thread.
void printSessionRows(const WorkingState& st, int64_t first, int64_t last, std::FILE* out,
                      bool utf8);

// list's rows of a whole file: made in the scan's pass where the scan is
// shared (commands/list_rows.h), else read after it. `heading` is called
// once, before the first row is written or at the latest by finish().
class ListInScan {
 public:
  ListInScan(std::FILE* out, RowText text, std::function<void()> heading, LastRow last);
  // "Proceed filtering !!!", with the rows of its sessions written in its
  // pass where it is shared.
  void scan(WorkingState& st, Window& win, const StartMarkField& field);
  // Sessions 1 to listed() were written in the pass.
  int64_t listed() const { return listed_; }
  // After the scan: the heading if no row wrote it, and the rows of the
  // table the pass did not write.
  void finish(WorkingState& st, Window& win);

 private:
  void head();

  std::FILE* out_;
  RowText text_;
  std::function<void()> heading_;
  LastRow last_;
  bool headed_ = false;
  int64_t listed_ = 0;
};

// `bookmarks`: a line for each of `sessions` (bookmarked, ascending) as
// printSessionList writes its first three fields: its number, the line
// number of its first shown line, that line's text; then for each bookmark
// `gone`, "gone", the number its session had, and an empty text.
void printBookmarks(const WorkingState& st, const std::vector<int64_t>& sessions,
                    const std::vector<Bookmark>& gone, std::FILE* out, bool utf8);

// `scan`: the table's size and encoding, then a row for each session, its
// number and the line number of its start-mark line. Many rows are
// formatted by st's workers in ranges and written in order.
void printSessions(const WorkingState& st, std::FILE* out);

// list --format: a row for each session of the table, as printSessionList
// reads them, of FILE `file`.
void printSessionData(WorkingState& st, Window& win, std::FILE* out, const RowOutput& rows,
                      const std::string& file, const RowSpan& span);

// scan --format: a row for each session, its start-mark line's number.
void printScanData(const WorkingState& st, std::FILE* out, const RowOutput& rows,
                   const std::string& file);

}  // namespace sieve::cli
