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

// The skip and the body of session k's window into the session view, with
// srcFile just opened (the view is not cleared here), read from the
// session's resume point where it lies before the window. curLine gets the
// line the trailer is made of: the last line read (the line that stopped
// the body, or the line before the window when the body read none); a
// window that starts at line 1 or before, and reads nothing, leaves it as it
// was.
void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const LineRange& lines,
                        const StopTest& stops);

// An empty line, then curLine made into the trailer line.
void appendTrailer(WorkingState& st, Window& win, const StopTest& stops);

// The session number field shows sessNum, the total field sessTotal.
void numberRefresh(const ScannedTable& t, Window& win);

}  // namespace sieve
