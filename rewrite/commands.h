// The window's commands that write new files: the filtered export and the
// line deletion, with the enabling rules of the deletion's button.
#pragma once

#include "session/state.h"
#include "session/window.h"

namespace sieve {

// "Save to file *_fil.txt": every session of the table into BASE_fil.txt in
// workDir, then the first-session display.
void exportSessions(WorkingState& st, Window& win);

// "Save to file *_bak.txt": the source without the chosen lines into
// BASE_bak.txt in workDir.
void writeCleanedCopy(WorkingState& st, Window& win);

// The criteria of the cleaned copy, in the order the window shows them.
enum class Criterion { deleteText, dropEmpty, dropBlank };

// After the user changed `changed`: the clean button is enabled while at
// least one criterion is given.
void updateCleanButton(Window& win, Criterion changed);

}  // namespace sieve
