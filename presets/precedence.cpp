// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/precedence.h"

#include <cstdlib>

#include "presets/builtin_presets.h"
#include "presets/preset_reader.h"

namespace sieve {
namespace {

// Gathers presets into a book and settles which one applies to a file name. loadPresets() reads
// the preset files first and appends the built-in entries last; choosePreset() walks the book in
// order, passes over entries whose marks cannot be encoded, and sets the overrides above the entry
// it takes. The outcome points into the book, so the book must outlive it and its entries must
// stay in place.
constexpr std::string_view kFolderName = "sieveline";
constexpr std::string_view kFileName = "presets.toml";
constexpr std::string_view kBuiltIn = "built in";

std::string configFolderOf(const char* variable) {
  const char* value = std::getenv(variable);
  // A relative path counts as unset, like an empty one.
  return value != nullptr && value[0] == '/' ? value : "";
}

std::string inFolder(const std::string& folder) {
  return folder + "/" + std::string(kFolderName) + "/" + std::string(kFileName);
}

}  // namespace

std::string userPresetFile() {
  std::string folder = configFolderOf("XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = configFolderOf("HOME");
    if (home.empty()) return {};
    folder = home + "/.config";
  }
  return inFolder(folder);
}

std::vector<std::string> systemPresetFiles() {
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  const std::string dirs = value != nullptr && value[0] != '\0' ? value : "/etc/xdg";
  std::vector<std::string> files;
  size_t from = 0;
  for (;;) {
    const size_t colon = dirs.find(':', from);
    // Without a further colon the count is still larger than what remains, so substr() takes the
    // rest: "/a:/b" gives "/a", then "/b" from position 3.
    const std::string folder = dirs.substr(from, colon - from);
    if (!folder.empty() && folder[0] == '/') files.push_back(inFolder(folder));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return files;
}

PresetBook loadPresets(const PresetSources& sources) {
  PresetBook book;
  if (sources.kind == PresetSources::Kind::kNone) return book;
  // A named file replaces the user's and the system's files, but the built-in entries still follow
  // it.
  if (sources.kind == PresetSources::Kind::kFile) {
    readPresetFile(sources.path, true, book);
  } else {
    if (const std::string user = userPresetFile(); !user.empty()) {
      readPresetFile(user, false, book);
    }
    for (const std::string& system : systemPresetFiles()) readPresetFile(system, false, book);
  }
  for (const Preset& p : presets()) {
    PresetEntry e;
    e.file = p.fileName;
    e.isPattern = false;
    e.startMark = std::string(p.startMark);
    e.endMark = std::string(p.endMark);
    e.offset = p.offset;
    e.origin = kBuiltIn;
    book.entries.push_back(std::move(e));
  }
  return book;
}

std::optional<Encoding> encodingBeforeDetection(const EncodingChoice& choice,
                                                const PresetEntry* applied) {
  // An explicit choice wins over the entry's, which counts only when it is kFixed.
  if (choice.kind != EncodingChoice::Kind::kAuto) return choice.encoding;
  if (applied != nullptr && applied->encoding &&
      applied->encoding->kind == EncodingChoice::Kind::kFixed) {
    return applied->encoding->encoding;
  }
  return std::nullopt;
}

PresetOutcome choosePreset(const PresetBook& book, std::string_view name,
                           const std::function<Encoding(const PresetEntry*)>& encodingWith,
                           const PresetOverrides& overrides) {
  PresetOutcome out;
  size_t from = 0;
  while (const PresetEntry* p = book.firstMatch(name, from)) {
    // `p` points into book.entries, so its distance from the start is its index; after entry 2 the
    // search resumes at 3.
    from = static_cast<size_t>(p - book.entries.data()) + 1;
    const Encoding encoding = encodingWith(p);
    // The start mark is tested first, so an entry with two unencodable marks is recorded once,
    // with false for the start mark.
    if (p->startMark && !encode(*p->startMark, encoding)) {
      out.skipped.push_back({p, false, encoding});
      continue;
    }
    if (p->endMark && !encode(*p->endMark, encoding)) {
      out.skipped.push_back({p, true, encoding});
      continue;
    }
    out.applied = p;
    break;
  }
  // This keeps the callback's last call in step with the outcome: the applied entry, or null for
  // none.
  if (out.applied == nullptr) encodingWith(nullptr);
  const PresetEntry* p = out.applied;
  // Each field falls back by itself, so overriding the start mark alone keeps the entry's end mark
  // and offset.
  out.startMark = overrides.startMark ? overrides.startMark : p ? p->startMark : std::nullopt;
  out.endMark = overrides.endMark ? overrides.endMark : p ? p->endMark : std::nullopt;
  out.offset = overrides.offset ? overrides.offset : p ? p->offset : std::nullopt;
  if (overrides.marksAreRegex) {
    out.marksAreRegex = overrides.marksAreRegex;
  } else if (p != nullptr && p->regex) {
    out.marksAreRegex = p->regex;
  } else if (p != nullptr && (p->startMark || p->endMark)) {
    // Marks from an entry that says nothing of regex are plain text; an entry with only an offset
    // leaves the setting untouched.
    out.marksAreRegex = false;
  }
  return out;
}

}  // namespace sieve
