// SPDX-License-Identifier: GPL-3.0-or-later
// What `find` prints of a file: a line per session found, or their number.
#pragma once

#include <cstdio>
#include <string>

#include "commands/find.h"
#include "session/state.h"

namespace sieve::cli {

struct FindPrinting {
  std::string prefix;  // "FILE:" with several files, else empty
  bool count = false;  // the number of sessions only
  bool utf8 = false;   // the lines converted to UTF-8
  // The source may have grown since the table was made (--follow): what it
  // gained is no change.
  bool following = false;
};

// Prints "PREFIX" and, per session of `found`, its number, a tab, the line
// number of its first shown line, a tab and that line; or "PREFIXCOUNT".
// The lines are read again from the source, forward, one after another,
// from the resume point of a session when that is nearer.
void printFound(WorkingState& st, const FindResult& found, const FindPrinting& how, std::FILE* out);

}  // namespace sieve::cli
