// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/preset.h"

#include <fnmatch.h>

namespace sieve {

bool PresetEntry::matches(std::string_view fileNamePart) const {
  if (!isPattern) return file == fileNamePart;
  // A name with a NUL byte matches no pattern; fnmatch would see it cut.
  if (fileNamePart.find('\0') != std::string_view::npos || file.find('\0') != std::string::npos) {
    return false;
  }
  return ::fnmatch(file.c_str(), std::string(fileNamePart).c_str(), 0) == 0;
}

const PresetEntry* PresetBook::firstMatch(std::string_view fileNamePart, size_t from) const {
  for (size_t i = from; i < entries.size(); ++i) {
    if (entries[i].matches(fileNamePart)) return &entries[i];
  }
  return nullptr;
}

}  // namespace sieve
