// The window's commands that write new files: the filtered export and the
// line deletion, with the enabling rules of the deletion's button.
#pragma once

#include "session/state.h"
#include "session/window.h"

namespace sieve {

// "Save to file *_fil.txt": every session of the table into BASE_fil.txt in
// workDir, then the first-session display.
void saveBtnClick(WorkingState& st, Window& win);

// "Save to file *_bak.txt": the source without the chosen lines into
// BASE_bak.txt in workDir.
void DelBtnClick(WorkingState& st, Window& win);

// DelBtn is enabled while at least one criterion is given.
void EditDelChange(WorkingState& st, Window& win);
void delEmptyBoxClick(WorkingState& st, Window& win);
void delSpaceBoxClick(WorkingState& st, Window& win);

}  // namespace sieve
