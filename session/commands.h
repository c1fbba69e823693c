// The window's commands on the session side: the scan, the displays, the
// navigation, the marks and the file choice. Each runs to its end or throws
// an Error, leaving the working state as far as it got.
#pragma once

#include <string>

#include "session/state.h"
#include "session/window.h"

namespace sieve {

// "Proceed filtering !!!": builds the session table, then shows session 1.
void scan(WorkingState& st, Window& win);

// "First Session": takes the offset from the offset field and shows
// session 1 through the next session's start-mark line.
void showFirst(WorkingState& st, Window& win);
// "Last Session": shows the last session through one line past the end.
void showLast(WorkingState& st, Window& win);

// "-", "+" and "Let's go !".
void showPrevious(WorkingState& st, Window& win);
void showNext(WorkingState& st, Window& win);
void goTo(WorkingState& st, Window& win);

// "Start mark" and "End mark": take the fields as they stand.
void takeStartMark(WorkingState& st, Window& win);
void takeEndMark(WorkingState& st, Window& win);

// "Choose file": the output folder, the dialog, the presets, the title.
void chooseFile(WorkingState& st, Window& win);

// A file chosen from outside the dialog (named when the window starts, or
// dropped on it): as if `path` had been confirmed in the dialog, but with
// the outputs in the file's own folder. A relative path is taken from the
// current directory. Throws an IoError, changing nothing, when `path` names
// no readable regular file (a folder is refused access).
void chooseGivenFile(WorkingState& st, Window& win, const std::string& path);

}  // namespace sieve
