// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/runs_of_lines.h"

#include <atomic>

namespace sieve {
namespace {

// Holds one process-wide switch, on at start; relaxed order is enough because no other data is
// passed along with it.
std::atomic<bool> runsAllowed{true};

}  // namespace

void useRunsOfLinesForTests(bool on) { runsAllowed.store(on, std::memory_order_relaxed); }

bool runsOfLinesAllowed() { return runsAllowed.load(std::memory_order_relaxed); }

}  // namespace sieve
