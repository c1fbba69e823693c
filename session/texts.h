// The program's own texts: window titles and notices.
#pragma once

#include <string_view>

namespace sieve {

inline constexpr std::string_view kTitle = "Sieveline Version 2.4";
// Followed by the file name part of the chosen source.
inline constexpr std::string_view kFileTitlePrefix = "Sieveline Version 2.4 - ";
// Progress caption: prefix, file name part, separator, percentage, "%".
inline constexpr std::string_view kProgressPrefix = "Proceeding file ";
inline constexpr std::string_view kProgressSeparator = " : ";

namespace notice {
inline constexpr std::string_view kNoStartMark = "Please input START MARK first !!!";
inline constexpr std::string_view kFirstSession = "There was the first session !!!";
inline constexpr std::string_view kLastSession = "There was the last session !!!";
inline constexpr std::string_view kNoSuchSession = "This session not exist !!!";
inline constexpr std::string_view kNothingToDelete = "What the hell shall I do with the file ?!!!";
}  // namespace notice

}  // namespace sieve
