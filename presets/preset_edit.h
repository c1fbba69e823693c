// SPDX-License-Identifier: GPL-3.0-or-later
// "Remember marks": the marks in effect saved as the preset of a file's
// exact name, in the user's presets file, every other byte of which stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "presets/preset.h"

namespace sieve {

// What "Remember marks" saves for one file: the marks and the offset, and
// the encoding when one is fixed.
struct RememberedPreset {
  std::string fileName;  // the file name part, bytes (must be UTF-8)
  std::string startMark;
  std::string endMark;
  int offset = 0;
  std::optional<Encoding> encoding;

  PresetEntry entry() const;  // as it is written to the file
};

// The presets file `text` (read from `path`, which only names it in
// errors) with `preset` in place of the first entry whose file is the
// preset's exact-name pattern, or after the last line when there is none.
// Every other byte of the text stays as it is. Throws Error when the text
// does not parse, the entry cannot be edited in place, or the result would
// not read back as `preset`.
std::string withRememberedPreset(std::string_view text, const std::string& path,
                                 const RememberedPreset& preset);

// Saves `preset` into the presets file at `path` (a link is followed to
// the file it names), replacing the file whole or not at all; its folders
// are made as needed. Throws Error or IoError.
void rememberPreset(const std::string& path, const RememberedPreset& preset);

}  // namespace sieve
