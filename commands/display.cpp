// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/display.h"

#include "commands/commands.h"
#include "commands/source.h"
#include "text/text_ops.h"

namespace sieve {

// Lines before the window are passed over first, so the body read starts at the window's first
// line; each line it keeps goes straight to the view.
void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const ReadingWindow& w,
                        const StopTest& stops) {
  skipBeforeWindow(st, k, w.skipCount(), canResume(st));
  readBody(st, w.readCount(), stops,
           [&](const KeptLine& line) { appendKeptToView(st, win, line); });
}

void appendTrailer(WorkingState& st, Window& win, const StopTest& stops) {
  win.appendViewLine({});
  // The trailer is built in place from the last line the body read left in curLine, so this must
  // follow that read and overwrites that line.
  makeKeptTrailer(st, st.curLine, stops);
  appendKeptToView(st, win, st.curLine);
}

void numberRefresh(const WorkingState& st, Window& win) {
  win.setFieldText(Field::sessionNumber, decimal(st.sessNum));
  win.setFieldText(Field::sessionTotal, decimal(st.sessTotal));
}

namespace {

// A full-window display of session k; the caller sets sessNum, refreshes
// the numbers and closes the source afterwards.
void showFullWindow(WorkingState& st, Window& win, int64_t k) {
  const StopTest stops = stopTestFor(st);
  openSource(st);
  // Cleared only once the source is open: if opening throws, the earlier display stays.
  win.clearView();
  readWindowIntoView(st, win, k, fullWindow(st, k), stops);
  appendTrailer(st, win, stops);
  win.refreshView();
}

}  // namespace

void showFirst(WorkingState& st, Window& win) {
  // Taken before the window is computed, which depends on it; showLast keeps the offset already in
  // effect.
  st.lineOffset = win.offsetValue();
  showFullWindow(st, win, 1);
  st.sessNum = 1;
  numberRefresh(st, win);
  closeSource(st);
}

void showLast(WorkingState& st, Window& win) {
  showFullWindow(st, win, st.sessTotal);
  // Set after the display, so a read that throws leaves the former session number.
  st.sessNum = st.sessTotal;
  numberRefresh(st, win);
  closeSource(st);
}

}  // namespace sieve
