// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/preset_edit.h"

#include <cstdlib>
#include <filesystem>

#include "io/error.h"
#include "io/line_writer.h"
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
         a.offset == b.offset && encodingOf(a) == encodingOf(b);
}

bool isUtf8(std::string_view text) {
  return encode(text, Encoding::kUtf8).has_value();
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw Error(path + ": " + why + "; nothing was saved");
}

}  // namespace

std::string withRememberedPreset(std::string_view text, const std::string& path,
                                 const RememberedPreset& preset) {
  if (!isUtf8(preset.fileName)) refuse(path, "the file's name is not UTF-8, as TOML wants");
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
  const std::string entryText = presetText(wanted, eol);

  std::string result;
  const toml::table* own = nullptr;
  for (const toml::table* t : tables) {
    const auto* file = t->get("file");
    if (file != nullptr && file->as_string() != nullptr && file->as_string()->get() == wanted.file) {
      own = t;
      break;
    }
  }
  if (own != nullptr) {
    const Span s = spanOf(*own);
    const size_t from = starts[s.first - 1];
    const size_t to = s.last < starts.size() - 1 ? starts[s.last] : text.size();
    const std::string_view head = text.substr(from);
    const size_t nonblank = head.find_first_not_of(" \t");
    if (nonblank == std::string_view::npos || head.substr(nonblank, 2) != "[[") {
      refuse(path, "the preset for this name is not a [[preset]] table of its own");
    }
    result.append(text.substr(0, from));
    result += entryText;
    // The last line of the entry may have had no line end.
    if (to == text.size() && !text.empty() && text.back() != '\n') {
      result.resize(result.size() - eol.size());
    }
    result.append(text.substr(to));
  } else {
    result.assign(text);
    if (!result.empty() && result.back() != '\n') result += eol;
    if (!result.empty()) result += eol;
    result += entryText;
  }

  // What is saved must read back as the preset asked for, matching the
  // name, with none of the other presets lost.
  PresetBook before;
  preset_toml::appendEntries(*top, path, before);
  std::vector<std::string> after;
  const std::optional<toml::table> check = preset_toml::parseText(result, path, after);
  PresetBook readBack;
  if (check) preset_toml::appendEntries(*check, path, readBack);
  const PresetEntry* saved = nullptr;
  for (const PresetEntry& e : readBack.entries) {
    if (e.file == wanted.file) {
      saved = &e;
      break;
    }
  }
  const size_t expected = before.entries.size() + (own != nullptr ? 0 : 1);
  if (!check || saved == nullptr || !sameEntry(*saved, wanted) ||
      !saved->matches(preset.fileName) || readBack.entries.size() < expected) {
    refuse(path, "the file would not read back with this preset in it");
  }
  return result;
}

void rememberPreset(const std::string& path, const RememberedPreset& preset) {
  if (path.empty()) throw Error("No folder for the presets file: HOME is not set");
  // A presets file that is a link (to a folder of dotfiles) stays one: the
  // file it names is replaced.
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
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
  LineWriter out;
  out.open(target);
  out.write(updated);
  out.close();
}

}  // namespace sieve
