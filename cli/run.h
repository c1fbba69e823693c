// One run of the tool: the same commands the window's buttons run, in the
// order a user would press them.
#pragma once

#include "cli/batch_window.h"
#include "cli/options.h"
#include "commands/state.h"

namespace sieve::cli {

// Runs `options` on a fresh working state and returns the exit status.
// Throws UsageError for a refusal and sieve::Error for a failure.
int run(const Options& options, WorkingState& st, BatchWindow& win);

}  // namespace sieve::cli
