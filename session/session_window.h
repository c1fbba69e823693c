// SPDX-License-Identifier: GPL-3.0-or-later
// Where a session's text is read from: the lines of its reading window.
// Every command that reads a session (the displays, the navigation, the
// export) takes its window from here.
#pragma once

#include <cstdint>

#include "session/state.h"

namespace sieve {

// The first and last line of a session's reading window. Line numbers may lie
// below 1 or past the end of the file.
struct LineRange {
  int64_t start;  // sessStart[k] + lineOffset
  int64_t end;

  // Lines passed over before the window; none when 0 or less.
  int64_t skipCount() const { return start - 1; }
  // Lines of the body at most; none when the end lies before the start.
  int64_t readCount() const { return end < start ? 0 : end - start + 1; }
};

// What a session's window is cut from: the table's start-mark lines of
// sessions 1 to `sessions`, the line past the end of the source, and the
// first line offset. The state's own (windowTableOf), or a table a command
// makes of a part of the source (TableOfPart).
struct WindowTable {
  const SessionTable& starts;
  int64_t sessions = 0;
  int64_t lineEnd = 0;
  int64_t lineOffset = 0;
};
WindowTable windowTableOf(const ScannedTable& t);

// A table of the start-mark lines of one part of the source, held by the
// command that reads the part.
struct TableOfPart {
  SessionTable starts;
  int64_t sessions = 0;
  int64_t lineEnd = 0;
  int64_t lineOffset = 0;
  WindowTable windows() const { return {starts, sessions, lineEnd, lineOffset}; }
};

// The first and last session displays: through the next session's
// start-mark line; through lineEnd, one line past the end, for the last
// session (and any number past it).
LineRange fullWindow(const ScannedTable& t, int64_t k);

// The navigation: through the line before the next session's start-mark
// line, for every session, the last one included.
LineRange shortWindow(const ScannedTable& t, int64_t k);

// The export: through the line before the next session's start-mark line,
// and through lineEnd for the last session. A window that ends before line 1
// reads nothing.
LineRange exportWindow(const ScannedTable& t, int64_t k);
LineRange exportWindow(const WindowTable& t, int64_t k);

}  // namespace sieve
