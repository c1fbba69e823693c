// SPDX-License-Identifier: GPL-3.0-or-later
// "First Session" and "Last Session": a session shown in its full window.
#include "commands/commands.h"
#include "commands/messages.h"
#include "session/display.h"
#include "session/source.h"

namespace sieve {

namespace {

// A full-window display of session k; the caller sets sessNum, refreshes
// the numbers and closes the source afterwards.
void showFullWindow(WorkingState& st, Window& win, int64_t k) {
  const StopTest stops = stopTestFor(st);
  openSource(st);
  win.clearView();
  readWindowIntoView(st, win, k, fullWindow(st.table, k), stops);
  appendTrailer(st, win, stops);
  win.refreshView();
}

}  // namespace

void showFirst(WorkingState& st, Window& win) {
  st.table.lineOffset = st.settings.offsetField.now();
  if (st.table.sessTotal == 0) {
    // No session to show: the file's lines from the first on would be no
    // session's text. The numbers are set as for session 1.
    win.clearView();
    win.refreshView();
    st.table.sessNum = 1;
    numberRefresh(st.table, win);
    win.showNote(ShownText(std::string(kNoStartMarkLine)));
    return;
  }
  showFullWindow(st, win, 1);
  st.table.sessNum = 1;
  numberRefresh(st.table, win);
  closeSource(st);
}

void showLast(WorkingState& st, Window& win) {
  showFullWindow(st, win, st.table.sessTotal);
  st.table.sessNum = st.table.sessTotal;
  numberRefresh(st.table, win);
  closeSource(st);
}

}  // namespace sieve
