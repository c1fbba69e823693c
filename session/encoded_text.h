// SPDX-License-Identifier: GPL-3.0-or-later
// Where a text the user typed (a mark, the delete text) is put into the
// source's encoding: once per command, before anything is read or written,
// so that the commands compare bytes with bytes.
#pragma once

#include <string>

#include "session/state.h"
#include "text/session_end.h"

namespace sieve {

// `text` (UTF-8, as the user gave it) in the source's encoding, to be
// looked for. Fails with UnencodableText when it has no form there.
std::string encoded(const WorkingState& st, const std::string& text);

// The stop test of the end mark in effect, in the source's encoding (a
// pattern when the marks are patterns: PatternError when it does not compile).
StopTest stopTestFor(const WorkingState& st);

}  // namespace sieve
