// The window's commands on the session side: the scan, the displays, the
// navigation, the marks and the file choice. Each runs to its end or throws
// an Error, leaving the working state as far as it got.
#pragma once

#include "session/state.h"
#include "session/window.h"

namespace sieve {

// "Proceed filtering !!!": builds the session table, then shows session 1.
void btnProceedClick(WorkingState& st, Window& win);

// "First Session": takes the offset from the offset field and shows
// session 1 through the next session's start-mark line.
void firstBtnClick(WorkingState& st, Window& win);
// "Last Session": shows the last session through one line past the end.
void LastSessBtnClick(WorkingState& st, Window& win);

// "-", "+" and "Let's go !".
void MinusBtnClick(WorkingState& st, Window& win);
void PlusBtnClick(WorkingState& st, Window& win);
void goSessBtnClick(WorkingState& st, Window& win);

// "Start mark" and "End mark": take Edit1 / Edit2 as they stand.
void begBtnClick(WorkingState& st, Window& win);
void endBtnClick(WorkingState& st, Window& win);

// "Choose file": the output folder, the dialog, the presets, the title.
void chsBtnClick(WorkingState& st, Window& win);

}  // namespace sieve
