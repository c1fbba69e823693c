// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-exact text operations on lines. Positions are 1-based.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sieve {

// The 1-based position of the first occurrence of `text` in `line`, compared
// byte for byte; 0 when it stands nowhere. An empty text is never found.
size_t pos(std::string_view text, std::string_view line);

// Whether `text` occurs in `line` (its position is greater than 0).
inline bool occursIn(std::string_view text, std::string_view line) {
  return pos(text, line) > 0;
}

// Removes up to `count` bytes of `line` from the 1-based position `at`.
// Nothing happens for an empty line, a position outside 1..length, or a count
// of 0 or less; a count running past the end removes only what remains.
void cut(std::string& line, long long at, long long count);

// Decimal digits of `n`, with "-" before a negative number.
std::string decimal(long long n);

// `text` (UTF-8) as a warning or an error may show it on a terminal or in a
// box: a control character from a file or a file name (C0, DEL; C1 as the
// characters U+0080-U+009F) written as \xHH (C1 as \u0080..\u009f), and a
// byte that is no UTF-8 as \xHH, so that none of them acts on the terminal.
// Line feeds stay when `keepLineFeeds`, for texts of several lines. Every
// other character, Cyrillic letters among them, stays as it is.
std::string withControlsEscaped(std::string_view text, bool keepLineFeeds = false);

}  // namespace sieve
