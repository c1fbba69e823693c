// SPDX-License-Identifier: GPL-3.0-or-later
// Presets written as TOML: the listing of the tool's `presets` command and
// the entry "Remember marks" saves.
#pragma once

#include <string>
#include <string_view>

#include "presets/preset.h"

namespace sieve {

// `entry` as the [[preset]] table a presets file would hold, its keys in
// the order file, start, end, offset, encoding; each line ends with `eol`.
std::string presetText(const PresetEntry& entry, std::string_view eol = "\n");

// `text` as a TOML basic string, quotes included.
std::string tomlString(std::string_view text);

// `name` as a pattern that matches that name only: *, ?, [ and \ are
// escaped with a backslash.
std::string exactNamePattern(std::string_view name);

}  // namespace sieve
