// SPDX-License-Identifier: GPL-3.0-or-later
// A preset: the marks, the offset and the encoding a presets file, or the
// built-in table, gives files of a name or a pattern; and the book of all
// presets in effect, in the order they are tried.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_ends.h"
#include "text/encoding.h"

namespace sieve {

struct PresetEntry {
  std::string file;                      // the name or pattern as written
  bool isPattern = true;                 // matched as fnmatch does; false: compared whole
  std::optional<std::string> startMark;  // UTF-8; absent keys leave the
  std::optional<std::string> endMark;    // setting as it is
  std::optional<int> offset;
  std::optional<EncodingChoice> encoding;  // kAuto or kFixed
  std::optional<bool> regex;               // the marks are patterns
  std::optional<LineEnds> lineEnds;        // of the outputs
  std::optional<Encoding> outputEncoding;  // of the outputs
  std::string origin;                      // "PATH:LINE" of its [[preset]], or "built in"

  // Whether it applies to a file of this name part (bytes, case-sensitive).
  bool matches(std::string_view fileNamePart) const;
};

struct PresetBook {
  std::vector<PresetEntry> entries;   // in the order they are tried
  std::vector<std::string> warnings;  // each problem once, in reading order

  // The first entry from `from` on that matches, or null.
  const PresetEntry* firstMatch(std::string_view fileNamePart, size_t from = 0) const;
};

}  // namespace sieve
