// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/preset_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "io/error.h"
#include "io/replacing_file.h"
#include "presets/preset_text.h"
#include "presets/preset_toml.h"

namespace sieve {

PresetEntry RememberedPreset::entry() const {
  PresetEntry e;
  e.file = exactNamePattern(fileName);
  e.startMark = startMark;
  e.endMark = endMark;
  e.offset = offset;
  if (encoding) e.encoding = EncodingChoice{EncodingChoice::Kind::kFixed, *encoding};
  if (regex) e.regex = true;
  return e;
}

namespace {

// The 1-based lines a [[preset]] table takes in its file: from its header
// to the last line of its last value.
struct Span {
  uint32_t first = 0, last = 0;
};

Span spanOf(const toml::table& t) {
  Span s{t.source().begin.line, t.source().begin.line};
  for (const auto& [key, node] : t) {
    s.last = std::max({s.last, key.source().end.line, node.source().end.line});
  }
  return s;
}

// Where each line starts, and one past the text's end.
std::vector<size_t> lineStarts(std::string_view text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
  }
  starts.push_back(text.size());
  return starts;
}

bool sameEntry(const PresetEntry& a, const PresetEntry& b) {
  const auto encodingOf = [](const PresetEntry& e) {
    return e.encoding && e.encoding->kind == EncodingChoice::Kind::kFixed
               ? std::optional<Encoding>(e.encoding->encoding)
               : std::nullopt;
  };
  return a.file == b.file && a.startMark == b.startMark && a.endMark == b.endMark &&
         a.offset == b.offset && encodingOf(a) == encodingOf(b) &&
         a.regex.value_or(false) == b.regex.value_or(false);
}

bool isUtf8(std::string_view text) { return encode(text, Encoding::kUtf8).has_value(); }

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw Error(path + ": " + why + "; nothing was saved");
}

}  // namespace

namespace {

// Where the lines of `text` between two 1-based lines start.
size_t lineOffset(const std::vector<size_t>& starts, uint32_t line) {
  return line - 1 < starts.size() ? starts[line - 1] : starts.back();
}

// The text after "]]" on the header line that starts at `from`, up to the
// line's end: the spaces and the comment a user wrote there, if any.
std::string_view afterHeader(std::string_view text, size_t from) {
  const size_t eol = text.find('\n', from);
  std::string_view line = text.substr(from, eol == std::string_view::npos ? eol : eol - from);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t close = line.find("]]");
  if (close == std::string_view::npos) return {};
  const std::string_view rest = line.substr(close + 2);
  return rest.find('#') == std::string_view::npos ? std::string_view() : rest;
}

// The start of the comment lines right above the line at `from` (none
// between them blank): they belong to the entry below.
size_t commentsAbove(std::string_view text, const std::vector<size_t>& starts, uint32_t line) {
  size_t at = lineOffset(starts, line);
  for (uint32_t l = line - 1; l >= 1; --l) {
    const size_t b = lineOffset(starts, l);
    const std::string_view above = text.substr(b, at - b);
    const size_t nonblank = above.find_first_not_of(" \t");
    if (nonblank == std::string_view::npos || above[nonblank] != '#') break;
    at = b;
  }
  return at;
}

}  // namespace

RememberedPlace rememberedPlace(std::string_view text, const std::string& path,
                                const RememberedPreset& preset) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  std::vector<std::string> problems;
  const std::optional<toml::table> top = preset_toml::parseText(text, path, problems);
  RememberedPlace place;
  if (!top) return place;
  const std::string wanted = preset.entry().file;
  for (const toml::table* t : preset_toml::presetTables(*top, path, problems)) {
    const auto* file = t->get("file");
    const bool own =
        file != nullptr && file->as_string() != nullptr && file->as_string()->get() == wanted;
    if (own && place.shadow.empty()) {
      place.kind = RememberedPlace::Kind::kReplaces;
      place.line = t->source().begin.line;
      return place;
    }
    if (own || !place.shadow.empty()) continue;
    const std::optional<PresetEntry> e = preset_toml::readEntry(*t, path, problems);
    if (e && e->matches(preset.fileName)) {
      place.kind = RememberedPlace::Kind::kBefore;
      place.line = t->source().begin.line;
      place.shadow = e->file;
    }
  }
  return place;
}

std::string withRememberedPreset(std::string_view whole, const std::string& path,
                                 const RememberedPreset& preset) {
  if (!isUtf8(preset.fileName)) refuse(path, "the file's name is not UTF-8, as TOML wants");
  // A byte order mark stays where it is, before the first line.
  const bool bom = whole.starts_with(kUtf8Bom);
  const std::string_view text = bom ? whole.substr(kUtf8Bom.size()) : whole;
  const PresetEntry wanted = preset.entry();
  std::vector<std::string> problems;
  const std::optional<toml::table> top = preset_toml::parseText(text, path, problems);
  if (!top) refuse(path, problems.front());
  const std::vector<const toml::table*> tables = preset_toml::presetTables(*top, path, problems);

  const std::vector<size_t> starts = lineStarts(text);
  // The file's own line ending, CR LF when its first line has one.
  const size_t firstEnd = text.find('\n');
  const std::string_view eol =
      firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n"
                                                                                       : "\n";
  std::string entryText = presetText(wanted, eol);

  // The name's own entry, and the first entry before it that would apply to
  // the name instead (a pattern that shadows it).
  const toml::table* own = nullptr;
  const toml::table* shadow = nullptr;
  for (const toml::table* t : tables) {
    const auto* file = t->get("file");
    if (file != nullptr && file->as_string() != nullptr &&
        file->as_string()->get() == wanted.file) {
      own = t;
      break;
    }
    if (shadow == nullptr) {
      std::vector<std::string> ignored;
      const std::optional<PresetEntry> e = preset_toml::readEntry(*t, path, ignored);
      if (e && e->matches(preset.fileName)) shadow = t;
    }
  }

  std::string result;
  if (own != nullptr) {
    const Span s = spanOf(*own);
    const size_t from = starts[s.first - 1];
    size_t to = s.last < starts.size() - 1 ? starts[s.last] : text.size();
    const std::string_view head = text.substr(from);
    const size_t nonblank = head.find_first_not_of(" \t");
    if (nonblank == std::string_view::npos || head.substr(nonblank, 2) != "[[") {
      refuse(path, "the preset for this name is not a [[preset]] table of its own");
    }
    // A comment on the header line stays with the entry.
    const std::string_view comment = afterHeader(text, from);
    entryText.insert(std::string_view("[[preset]]").size(), comment);
    if (shadow == nullptr) {
      result.append(text.substr(0, from));
      result += entryText;
      // The last line of the entry may have had no line end.
      if (to == text.size() && !text.empty() && text.back() != '\n') {
        result.resize(result.size() - eol.size());
      }
      result.append(text.substr(to));
    } else {
      // Moved before the pattern that would apply first; the blank line
      // after it goes with it.
      const size_t before = commentsAbove(text, starts, shadow->source().begin.line);
      if (text.substr(to).starts_with(eol)) to += eol.size();
      result.append(text.substr(0, before));
      result += entryText;
      result += eol;
      result.append(text.substr(before, from - before));
      result.append(text.substr(to));
      if (!result.empty() && result.back() != '\n') result += eol;
    }
  } else if (shadow != nullptr) {
    const size_t before = commentsAbove(text, starts, shadow->source().begin.line);
    result.append(text.substr(0, before));
    result += entryText;
    result += eol;
    result.append(text.substr(before));
  } else {
    result.assign(text);
    if (!result.empty() && result.back() != '\n') result += eol;
    if (!result.empty()) result += eol;
    result += entryText;
  }

  // What is saved must read back as the preset asked for, as the first
  // entry that matches the name, with none of the other presets lost.
  PresetBook before;
  preset_toml::appendEntries(*top, path, before);
  std::vector<std::string> after;
  const std::optional<toml::table> check = preset_toml::parseText(result, path, after);
  PresetBook readBack;
  if (check) preset_toml::appendEntries(*check, path, readBack);
  const PresetEntry* applies = readBack.firstMatch(preset.fileName);
  const size_t expected = before.entries.size() + (own != nullptr ? 0 : 1);
  if (!check || applies == nullptr || applies->file != wanted.file ||
      !sameEntry(*applies, wanted) || readBack.entries.size() < expected) {
    refuse(path, "the file would not read back with this preset in it");
  }
  return bom ? std::string(kUtf8Bom) + result : result;
}

namespace {

// Where the link at `path` leads in the end, through every link after it,
// whether or not a file stands there; `path` itself when it is no link.
std::string finalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::vector<char> target(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
    const std::string to(target.data(), static_cast<size_t>(n));
    if (to.front() == '/') {
      path = to;
    } else {
      const size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + to;
    }
  }
  return path;
}

}  // namespace

void rememberPreset(const std::string& path, const RememberedPreset& preset, const DiskSync& sync) {
  if (path.empty()) throw Error("No folder for the presets file: HOME is not set");
  // A presets file that is a link (to a folder of dotfiles) stays one: the
  // file it names is replaced, or made when there is none yet.
  std::string target = finalTarget(path);
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::vector<std::string> problems;
  std::string text;
  if (std::optional<std::string> bytes = preset_toml::readWhole(target, false, problems)) {
    text = std::move(*bytes);
  } else if (!problems.empty()) {
    refuse(target, problems.front().substr(target.size() + 2));
  }
  const std::string updated = withRememberedPreset(text, target, preset);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  // The user's own file, which nothing makes again: on the disk before the
  // save is told.
  ReplacingFile out(sync);
  out.open(target);
  out.write(updated.data(), updated.size());
  out.commit(Durability::kSynced);
}

RememberedPlace rememberedPlaceIn(const std::string& path, const RememberedPreset& preset) {
  std::vector<std::string> problems;
  const std::optional<std::string> bytes =
      preset_toml::readWhole(finalTarget(path), false, problems);
  return bytes ? rememberedPlace(*bytes, path, preset) : RememberedPlace();
}

}  // namespace sieve
