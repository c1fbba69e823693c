// SPDX-License-Identifier: GPL-3.0-or-later
// The working state as the threads that share a command's reading see it.
#pragma once

#include <memory>

#include "session/state.h"

namespace sieve {

// How many workers a command of `st` uses: st.settings.workers, or when that is 0 the
// processors available.
unsigned workerCount(const WorkingState& st);

// A working state for a worker's thread: its reader reads the file open on
// st.source.srcFile at offsets of its own, its writers are closed (in the form of
// st's), and it keeps lines up to the same length as `st`. Nothing else of `st` is copied.
std::unique_ptr<WorkingState> workerState(const WorkingState& st);

}  // namespace sieve
