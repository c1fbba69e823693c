// Conversions between the user's encoding (the locale's, UTF-8) and the
// engine's Windows-1251 bytes. Only the command-line tool converts; the engine
// never sees anything but bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/window.h"

namespace sieve::cli {

// `text` in Windows-1251, or nothing when it is not valid in the locale's
// encoding or holds a character Windows-1251 cannot represent.
std::optional<std::string> toWindows1251(std::string_view text);

// Windows-1251 bytes in the locale's encoding.
std::string fromWindows1251(std::string_view bytes);

// A shown text in the locale's encoding. File names are file-system bytes
// already and pass unchanged.
std::string toLocal(const ShownText& text);

}  // namespace sieve::cli
