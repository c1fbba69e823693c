// SPDX-License-Identifier: GPL-3.0-or-later
// Texts from outside (a presets file, a file name) made safe to show on a
// terminal or in a box.
#pragma once

#include <string>
#include <string_view>

namespace sieve {

// `text` (UTF-8) as a warning or an error may show it on a terminal or in a
// box: a control character from a file or a file name (C0, DEL; C1 as the
// characters U+0080-U+009F) written as \xHH (C1 as \u0080..\u009f), and a
// byte that is no UTF-8 as \xHH, so that none of them acts on the terminal.
// Line feeds stay when `keepLineFeeds`, for texts of several lines. Every
// other character, Cyrillic letters among them, stays as it is.
std::string withControlsEscaped(std::string_view text, bool keepLineFeeds = false);

}  // namespace sieve
