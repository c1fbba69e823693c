// Generated sources for the differential tests.
#pragma once

#include <random>
#include <string>

#include "commands/state.h"

namespace sieve::testing {

// A random source of `lines` lines mixing every kind of line the rules
// treat specially: start-mark lines ("#S"), date lines, end-mark lines
// ("END"), empty and long lines, lone CRs, 0x1A inside lines and, with
// `allowEndOfText`, at their start or twice in one line; lines end in
// CR LF, LF or a lone CR.
std::string generate(std::mt19937& rng, int lines, bool allowEndOfText);

// The export of the file at st.srcPath by st's session table, offset and
// end mark, written straight from its rules a line at a time, every session
// read from the first line; `cur` is the line the command before left.
std::string modelExport(const WorkingState& st, std::string cur);

}  // namespace sieve::testing
