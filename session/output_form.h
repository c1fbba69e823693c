// SPDX-License-Identifier: GPL-3.0-or-later
// How the outputs of the file chosen are written: their line ends and their
// encoding, as the front end, the file's preset and the defaults choose.
#pragma once

#include "io/line_writer.h"
#include "session/state.h"

namespace sieve {

// The line ends and the output encoding in effect for the file chosen: what
// the front end fixed (outputGiven), else what its preset says, else the
// front end's defaults (outputDefaults), else CR LF and the source's own
// encoding.
LineEnds lineEndsInEffect(const WorkingState& st);
Encoding outputEncodingInEffect(const WorkingState& st);

// The form of the file chosen's outputs. With the source's own line ends,
// reads the source up to its first LF for the ending of the lines that have
// none (CR LF when no line has one).
OutputForm outputFormFor(WorkingState& st);

// The ending of the first line of `in` (open at its start) that has one;
// none when no line has.
LineEnd firstLineEnding(LineReader& in);

}  // namespace sieve
