// SPDX-License-Identifier: GPL-3.0-or-later
// The presets files' TOML as the reader and the edit of "Remember marks"
// both see it. For the .cpp files of this folder only: it brings toml++.
#pragma once

#include <toml++/toml.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presets/preset.h"

namespace sieve::preset_toml {

// "PATH:LINE: what", or "PATH: what" when no line is meant.
std::string problem(const std::string& path, uint32_t line, const std::string& what);

// The whole file's bytes, or nothing (with a warning where one is due).
std::optional<std::string> readWhole(const std::string& path, bool mustExist,
                                     std::vector<std::string>& warnings);

// The parsed file, or nothing after a warning that says where it does not
// parse.
std::optional<toml::table> parseText(std::string_view text, const std::string& path,
                                     std::vector<std::string>& warnings);

// The [[preset]] tables of a parsed file, with a warning for everything
// else at its top.
std::vector<const toml::table*> presetTables(const toml::table& top, const std::string& path,
                                             std::vector<std::string>& warnings);

// One [[preset]] table as an entry, or nothing when anything in it is
// wrong; every problem found is added to `warnings`.
std::optional<PresetEntry> readEntry(const toml::table& table, const std::string& path,
                                     std::vector<std::string>& warnings);

// The good [[preset]] tables of a parsed file as entries of `book`, the
// problems of the others as its warnings.
void appendEntries(const toml::table& top, const std::string& path, PresetBook& book);

}  // namespace sieve::preset_toml
