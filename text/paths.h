// SPDX-License-Identifier: GPL-3.0-or-later
// How output file names are formed from the chosen source path.
#pragma once

#include <string>
#include <string_view>

namespace sieve {

inline constexpr std::string_view kExportSuffix = "_fil.txt";
inline constexpr std::string_view kCleanedSuffix = "_bak.txt";

// What follows the last "/" of `path`; the whole path when it has none.
std::string fileNamePart(std::string_view path);

// From the last "." of `path` to its end, when no "/" follows that "."; else
// empty.
std::string extension(std::string_view path);

// The file name part of `path` with the first occurrence (from the left) of
// its extension removed.
std::string baseName(std::string_view path);

// `workDir`, "/", the base name of `srcPath`, `suffix`. The separator is
// always added, also after a `workDir` that already ends with one.
std::string outputPath(std::string_view workDir, std::string_view srcPath, std::string_view suffix);

}  // namespace sieve
