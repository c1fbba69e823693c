// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a presets file into the book.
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

#include <cstddef>
#include <string>

#include "presets/preset.h"

namespace sieve {

// Appends the presets of the file at `path` to `book`, and its problems to
// the warnings. A file that does not exist adds nothing, unless
// `mustExist`. Only a regular file of at most kMaxPresetFileBytes is read.
void readPresetFile(const std::string& path, bool mustExist, PresetBook& book);
inline constexpr size_t kMaxPresetFileBytes = 1 << 20;

}  // namespace sieve
