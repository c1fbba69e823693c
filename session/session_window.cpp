// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_window.h"

namespace sieve {

LineRange fullWindow(const WorkingState& st, int64_t k) {
  const int64_t end = k < st.sessTotal ? st.sessStart[k + 1] : st.lineEnd;
  return {st.sessStart[k] + st.lineOffset, end};
}

LineRange shortWindow(const WorkingState& st, int64_t k) {
  return {st.sessStart[k] + st.lineOffset, st.sessStart[k + 1] - 1};
}

WindowTable windowTableOf(const WorkingState& st) {
  return {st.sessStart, st.sessTotal, st.lineEnd, st.lineOffset};
}

LineRange exportWindow(const WorkingState& st, int64_t k) {
  return exportWindow(windowTableOf(st), k);
}

LineRange exportWindow(const WindowTable& t, int64_t k) {
  const int64_t start = t.starts[k] + t.lineOffset;
  const int64_t end = k == t.sessions ? t.lineEnd : t.starts[k + 1] - 1;
  return {start, end < 1 ? start - 1 : end};
}

}  // namespace sieve
