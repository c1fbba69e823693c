// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own texts: window titles, the progress caption and notices.
#pragma once

#include <string>
#include <string_view>

#include "commands/version.h"
#include "session/window.h"

namespace sieve {

// Progress caption: prefix, file name part, separator, percentage, "%".
inline constexpr std::string_view kProgressPrefix = "Proceeding file ";
inline constexpr std::string_view kProgressSeparator = " : ";

// The title that names the chosen file: the file title prefix and the file
// name part of `srcPath`.
ShownText fileTitle(const std::string& srcPath);

namespace notice {
inline constexpr std::string_view kNoStartMark = "Please input START MARK first !!!";
inline constexpr std::string_view kFirstSession = "There was the first session !!!";
inline constexpr std::string_view kLastSession = "There was the last session !!!";
inline constexpr std::string_view kNoSuchSession = "This session not exist !!!";
inline constexpr std::string_view kNothingToDelete = "What the hell shall I do with the file ?!!!";
}  // namespace notice

// The notice line's word when a scan found no session.
inline constexpr std::string_view kNoStartMarkLine = "no line holds the start mark";

// What the standard error box shows for a failure's message: a full stop is
// added when the message is not empty and its last byte is above '.' (0x2E).
std::string errorBoxText(const std::string& message);

// The text of `which` (not Notice::kNone), marked as that notice.
ShownText noticeText(Notice which);

}  // namespace sieve
