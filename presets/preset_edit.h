// SPDX-License-Identifier: GPL-3.0-or-later
// "Remember marks": the marks in effect saved as the preset of a file's
// exact name, in the user's presets file, every other byte of which stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/replacing_file.h"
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
  bool regex = false;  // the marks are patterns: written as regex = true

  PresetEntry entry() const;  // as it is written to the file
};

// The presets file `text` (read from `path`, which only names it in
// errors) with `preset` in place of the first entry whose file is the
// preset's exact-name pattern, or after the last line when there is none.
// When an entry before it (a pattern) would match the file's name, the
// preset goes right before that one instead (its own entry moved there), so
// that it is the first to match. A comment on the replaced entry's header
// line, and a leading byte order mark, stay; every other byte of the text
// stays as it is. Throws Error when the text does not parse, the entry
// cannot be edited in place, or the result would not read back with
// `preset` as the first entry that matches the name.
std::string withRememberedPreset(std::string_view text, const std::string& path,
                                 const RememberedPreset& preset);

// Where withRememberedPreset puts `preset` in `text`, for a confirmation:
// in place of its own entry at `line`, before the entry for the pattern
// `shadow` at `line`, or at the end (also when the text does not parse: the
// saving will say why).
struct RememberedPlace {
  enum class Kind : std::uint8_t { kAtTheEnd, kReplaces, kBefore };
  Kind kind = Kind::kAtTheEnd;
  uint32_t line = 0;
  std::string shadow;
};
RememberedPlace rememberedPlace(std::string_view text, const std::string& path,
                                const RememberedPreset& preset);

// Saves `preset` into the presets file at `path` (a link, dangling or not,
// is followed to the file it names, which is written: the link stays),
// replacing the file whole or not at all; its folders are made as needed.
// Throws Error or IoError.
void rememberPreset(const std::string& path, const RememberedPreset& preset,
                    const DiskSync& sync = DiskSync::system());
// Where rememberPreset would put `preset` in the file at `path` now.
RememberedPlace rememberedPlaceIn(const std::string& path, const RememberedPreset& preset);

}  // namespace sieve
