// SPDX-License-Identifier: GPL-3.0-or-later
// The scan, the export and the cleaned copy pass over runs of whole lines at
// once wherever the line rules allow, and read a line at a time elsewhere.
// Tests switch the runs off to hold both ways against each other.
#pragma once

namespace sieve {

// For tests: with false, from now on every command reads a line at a time
// everywhere; true goes back to the runs.
void useRunsOfLinesForTests(bool on);
bool runsOfLinesAllowed();

}  // namespace sieve
