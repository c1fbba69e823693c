// SPDX-License-Identifier: GPL-3.0-or-later
// Building blocks of a session display, shared by the first and last session
// displays and the navigation.
#pragma once

#include <cstdint>
#include <string>

#include "io/line_rules.h"
#include "session/session_window.h"
#include "session/source.h"
#include "session/state.h"
#include "session/window.h"
#include "text/session_end.h"

namespace sieve {

// Reads at most `count` lines into curLine, handing each to `sink` until one
// meets `stops`; that one stays in curLine and is not handed on.
template <typename Sink>
void readBody(WorkingState& st, int64_t count, const StopTest& stops, Sink&& sink) {
  for (int64_t i = 0; i < count; ++i) {
    if (readKept(st, st.curLine, &stops)) return;
    sink(st.curLine);
  }
}

// The skip and the body of session k's window into the session view, with
// srcFile just opened (the view is not cleared here).
void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const LineRange& lines,
                        const StopTest& stops);

// An empty line, then curLine made into the trailer line.
void appendTrailer(WorkingState& st, Window& win, const StopTest& stops);

// The session number field shows sessNum, the total field sessTotal.
void numberRefresh(const WorkingState& st, Window& win);

}  // namespace sieve
