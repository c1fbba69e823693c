// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_window.h"

namespace sieve {

LineRange fullWindow(const WorkingState& st, int64_t k) {
  const int64_t end = k < st.sessTotal ? st.sessStart[k + 1] : st.lineEnd;
  return {st.sessStart[k] + st.lineOffset, end};
}

LineRange shortWindow(const WorkingState& st, int64_t k) {
  // A next slot never written reads as 0, giving end -1 and no lines from any start above that.
  return {st.sessStart[k] + st.lineOffset, st.sessStart[k + 1] - 1};
}

LineRange exportWindow(const WorkingState& st, int64_t k) {
  const int64_t start = st.sessStart[k] + st.lineOffset;
  const int64_t end = k == st.sessTotal ? st.lineEnd : st.sessStart[k + 1] - 1;
  // With start -3 and end 0, readCount() would give 4; ending at -4 makes it 0.
  return {start, end < 1 ? start - 1 : end};
}

}  // namespace sieve
