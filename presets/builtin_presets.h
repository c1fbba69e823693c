// SPDX-License-Identifier: GPL-3.0-or-later
// Marks and offset pre-filled for known source file names: the built-in
// presets, tried after those of the presets files (precedence.h).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sieve {

struct Preset {
  std::string_view fileName;   // compared with the whole file name part
  std::string_view startMark;  // as text (UTF-8)
  std::string_view endMark;    // as text (UTF-8); empty clears the mark
  std::optional<int> offset;   // the offset field's new value, if any
};

// The known names in the order they are compared.
std::span<const Preset> presets();

}  // namespace sieve
