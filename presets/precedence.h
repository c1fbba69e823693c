// SPDX-License-Identifier: GPL-3.0-or-later
// Which preset applies to a file, and what beats it: the whole rule, in
// one place.
//
// 1. The presets files are tried in order: the user's, then the system's
//    ($XDG_CONFIG_DIRS), then the built-in presets; or a file named instead
//    (--presets), or none (--no-presets).
// 2. The first preset whose name or pattern matches the file's name part
//    applies ...
// 3. ... unless one of its marks has no form in the encoding the file is
//    read in with it: then it is skipped for that file, with a warning, and
//    the next that matches is tried.
// 4. The encoding: a fixed choice (the window's selector, --encoding) wins;
//    with "auto", the preset's fixed encoding; else detection.
// 5. Options given on the command line win over the preset's start mark,
//    end mark and offset.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presets/preset.h"
#include "text/encoding.h"

namespace sieve {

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

// The presets `sources` name, the built-in ones last.
PresetBook loadPresets(const PresetSources& sources);

// Settings given outside any preset, which win over the preset's: the
// command line's --start, --end and --offset. The window gives none.
struct PresetOverrides {
  std::optional<std::string> startMark;
  std::optional<std::string> endMark;
  std::optional<int> offset;
  std::optional<bool> marksAreRegex;  // --mark-regex
};

// Where the encoding of a file comes from, when `applied` is the preset
// that applies to it (or null): the fixed encoding of the choice, or with
// "auto" the preset's fixed one; nothing means it is to be detected.
std::optional<Encoding> encodingBeforeDetection(const EncodingChoice& choice,
                                                const PresetEntry* applied);

// A preset that matched but was skipped, and why.
struct SkippedPreset {
  const PresetEntry* preset;
  bool endMark;       // which mark has no form: the end mark, else the start mark
  Encoding encoding;  // the encoding it has no form in
};

// What applies to a file: the preset (or none), the presets skipped on the
// way, and the settings that follow, the overrides over the preset's.
struct PresetOutcome {
  const PresetEntry* applied = nullptr;
  std::vector<SkippedPreset> skipped;
  std::optional<std::string> startMark;  // what to set; nothing leaves it as it is
  std::optional<std::string> endMark;
  std::optional<int> offset;
  // Whether the marks are patterns: as the preset says, else texts when it
  // gives a mark, else as they were; the override over all.
  std::optional<bool> marksAreRegex;
};

// Rules 2, 3 and 5 for a file whose name part is `name`. `encodingWith(p)`
// settles and gives the encoding the file is read in when preset `p` (or
// null: none) applies, by rule 4; it is called for each preset tried, and
// once with null when none applies.
PresetOutcome choosePreset(const PresetBook& book, std::string_view name,
                           const std::function<Encoding(const PresetEntry*)>& encodingWith,
                           const PresetOverrides& overrides = {});

}  // namespace sieve
