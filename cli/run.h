// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the tool: the same commands the window's buttons run, in the
// order a user would press them, on each file named.
#pragma once

#include <cstdio>

#include "cli/options.h"

namespace sieve::cli {

// Runs `options`, printing results on `out` and failures on `err`, where a
// progress line is drawn when `errIsTerminal`. Each file is worked on from
// a fresh working state and from the folder the run started in, as a run of
// its own would be. Returns the exit status; throws UsageError for a
// refusal of the command line, before any file is read or written.
int run(const Options& options, std::FILE* out, std::FILE* err, bool errIsTerminal);

}  // namespace sieve::cli
