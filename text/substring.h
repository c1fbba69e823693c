// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and removing bytes of a line, byte for byte. Positions are 1-based.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sieve {

// The 1-based position of the first occurrence of `text` in `line`, compared
// byte for byte; 0 when it stands nowhere. An empty text is never found.
size_t pos(std::string_view text, std::string_view line);

// Removes up to `count` bytes of `line` from the 1-based position `at`.
// Nothing happens for an empty line, a position outside 1..length, or a count
// of 0 or less; a count running past the end removes only what remains.
void cut(std::string& line, long long at, long long count);

}  // namespace sieve
