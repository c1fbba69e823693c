// SPDX-License-Identifier: GPL-3.0-or-later
// The presets in effect: the user's presets file, the system's, then the
// built-in three, tried in that order; the first whose name or pattern
// matches a chosen file's name part applies.
//
// A presets file is TOML:
//
//   [[preset]]
//   file = "digest-*.txt"   # a name, or a pattern as fnmatch(3) reads it
//   start = "Told by"       # any of start, end, offset, encoding
//   end = ""                # "" clears the end mark
//   offset = 1              # -7 to 7
//   encoding = "KOI8-R"     # a supported name, or auto
//
// Reading never fails: what is wrong in a file (it does not parse, a preset
// has an unknown key or a value of the wrong type or range) becomes one
// warning "PATH:LINE: what is wrong" in the book, and the preset, or the
// file that does not parse, is left out; everything else applies. The
// front end shows the warnings once, when it reads the files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace sieve {

struct PresetEntry {
  std::string file;      // the name or pattern as written
  bool isPattern = true;  // matched as fnmatch does; false: compared whole
  std::optional<std::string> startMark;  // UTF-8; absent keys leave the
  std::optional<std::string> endMark;    // setting as it is
  std::optional<int> offset;
  std::optional<EncodingChoice> encoding;  // kAuto or kFixed
  std::optional<bool> regex;  // the marks are patterns
  std::string origin;  // "PATH:LINE" of its [[preset]], or "built in"

  // Whether it applies to a file of this name part (bytes, case-sensitive).
  bool matches(std::string_view fileNamePart) const;
};

struct PresetBook {
  std::vector<PresetEntry> entries;   // in the order they are tried
  std::vector<std::string> warnings;  // each problem once, in reading order

  // The first entry from `from` on that matches, or null.
  const PresetEntry* firstMatch(std::string_view fileNamePart, size_t from = 0) const;
};

// Which presets a front end applies.
struct PresetSources {
  enum class Kind : std::uint8_t {
    kStandard,  // the user's file, the system's files, the built-in ones
    kFile,      // `path` (which must exist), then the built-in ones
    kNone,      // none at all, not even the built-in ones
  };
  Kind kind = Kind::kStandard;
  std::string path;
};

// $XDG_CONFIG_HOME/sieveline/presets.toml (by default under ~/.config), or
// empty when neither XDG_CONFIG_HOME nor HOME names a folder.
std::string userPresetFile();
// The same name under each folder of $XDG_CONFIG_DIRS (default /etc/xdg),
// in its order; relative folders are ignored, as the XDG rules say.
std::vector<std::string> systemPresetFiles();

// Appends the presets of the file at `path` to `book`, and its problems to
// the warnings. A file that does not exist adds nothing, unless
// `mustExist`. Only a regular file of at most kMaxPresetFileBytes is read.
void readPresetFile(const std::string& path, bool mustExist, PresetBook& book);
inline constexpr size_t kMaxPresetFileBytes = 1 << 20;

// The presets `sources` name, the built-in ones last.
PresetBook loadPresets(const PresetSources& sources);

// `entry` as the [[preset]] table a presets file would hold, its keys in
// the order file, start, end, offset, encoding; each line ends with `eol`.
std::string presetText(const PresetEntry& entry, std::string_view eol = "\n");

// `text` as a TOML basic string, quotes included.
std::string tomlString(std::string_view text);

// `name` as a pattern that matches that name only: *, ?, [ and \ are
// escaped with a backslash.
std::string exactNamePattern(std::string_view name);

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
