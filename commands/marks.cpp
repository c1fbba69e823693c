// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commands.h"

namespace sieve {

// The marks take effect only through their buttons (or a preset): text typed
// into a field and never taken leaves the mark in effect as it was.
void takeStartMark(WorkingState& st, const std::string& typed) { st.settings.startMark = typed; }

void takeEndMark(WorkingState& st, const std::string& typed) { st.settings.endMark = typed; }

}  // namespace sieve
