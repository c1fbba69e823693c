// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/display.h"

#include "session/source.h"
#include "text/number.h"

namespace sieve {

// Fills the view from the open source in steps that share st.curLine: the body read leaves there
// the line that met the stop test, and appendTrailer then cuts that same line into the trailer, so
// nothing else may read into curLine between them.
void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const LineRange& lines,
                        const StopTest& stops) {
  skipBeforeWindow(st, k, lines.skipCount(), canResume(st));
  readBody(st, lines.readCount(), stops,
           [&](const KeptLine& line) { appendKeptToView(st, win, line); });
}

void appendTrailer(WorkingState& st, Window& win, const StopTest& stops) {
  win.appendViewLine({});
  // Changes curLine itself, so a second call works on the line already cut.
  makeKeptTrailer(st, st.curLine, stops);
  appendKeptToView(st, win, st.curLine);
}

void numberRefresh(const WorkingState& st, Window& win) {
  win.setFieldText(Field::sessionNumber, decimal(st.sessNum));
  win.setFieldText(Field::sessionTotal, decimal(st.sessTotal));
}

}  // namespace sieve
