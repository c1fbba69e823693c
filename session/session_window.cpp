// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_window.h"

namespace sieve {

LineRange fullWindow(const ScannedTable& t, int64_t k) {
  // Only a session before the last looks up the next start-mark line; the last, or any number past
  // it, ends at lineEnd.
  const int64_t end = k < t.sessTotal ? t.sessStart[k + 1] : t.lineEnd;
  return {t.sessStart[k] + t.lineOffset, end};
}

LineRange shortWindow(const ScannedTable& t, int64_t k) {
  // For the last session this reads the entry after it, not lineEnd as fullWindow does.
  return {t.sessStart[k] + t.lineOffset, t.sessStart[k + 1] - 1};
}

WindowTable windowTableOf(const ScannedTable& t) {
  // The result refers to t's start table, so t must outlive it.
  return {t.sessStart, t.sessTotal, t.lineEnd, t.lineOffset};
}

LineRange exportWindow(const ScannedTable& t, int64_t k) {
  return exportWindow(windowTableOf(t), k);
}

LineRange exportWindow(const WindowTable& t, int64_t k) {
  const int64_t start = t.starts[k] + t.lineOffset;
  const int64_t end = k == t.sessions ? t.lineEnd : t.starts[k + 1] - 1;
  // With start -3 and end 0, readCount would give 4 lines that do not exist; an end of -4 makes it
  // 0.
  return {start, end < 1 ? start - 1 : end};
}

}  // namespace sieve
