// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/preset_file.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <toml++/toml.h>

#include "presets/builtin_presets.h"
#include "io/error.h"
#include "io/line_writer.h"

namespace sieve {
namespace {

// Reads presets files into a PresetBook and edits the user's file to save one preset. Loading
// takes the bytes of a file, parses them as TOML, picks out the preset tables and turns the good
// ones into entries; problems become warnings in the book, so one bad table or file does not stop
// the rest. Entries are tried in the order they were added, which makes the loading order the
// order of precedence. Saving works on the text itself to keep the user's layout, then reads its
// own result back through the same parsing steps before it writes to disk.
constexpr std::string_view kFolderName = "sieveline";
constexpr std::string_view kFileName = "presets.toml";
constexpr std::string_view kBuiltIn = "built in";
// readEntry's message for a wrong offset spells these two limits out in words, so the three must
// change together.
constexpr int kMinOffset = -7;
constexpr int kMaxOffset = 7;

// "PATH:LINE: what", or "PATH: what" when no line is meant.
std::string problem(const std::string& path, uint32_t line, const std::string& what) {
  std::string text = path;
  // TOML lines count from 1, so 0 is free to mean no line. rememberPreset cuts a leading "PATH: "
  // off such a message by its length, so that form must stay as it is.
  if (line > 0) text += ":" + std::to_string(line);
  return text + ": " + what;
}

std::string typeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    // What is left here are TOML's date, time and date-time values.
    default: return "a date or time";
  }
}

// One [[preset]] table as an entry, or nothing when anything in it is
// wrong; every problem found is added to `warnings`.
std::optional<PresetEntry> readEntry(const toml::table& table, const std::string& path,
                                     std::vector<std::string>& warnings) {
  PresetEntry entry;
  entry.origin = path + ":" + std::to_string(table.source().begin.line);
  // A problem clears this flag but does not end the loop, so a user sees all the problems of a
  // table in one run. The entry may be half filled by then, which does no harm because it is
  // thrown away.
  bool good = true;
  const auto wrong = [&](const toml::node& node, const std::string& what) {
    warnings.push_back(problem(path, node.source().begin.line, what + "; the preset is skipped"));
    good = false;
  };
  const auto text = [&](const toml::node& node, std::string_view key) -> std::optional<std::string> {
    if (const auto* s = node.as_string()) return s->get();
    wrong(node, "'" + std::string(key) + "' must be a text, not " + typeName(node));
    return std::nullopt;
  };
  bool hasFile = false;
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    if (name == "file") {
      // Set before the value's type is checked, so that a 'file' of the wrong type gets one
      // warning and not a second one saying that the key is missing.
      hasFile = true;
      if (auto v = text(node, name)) {
        if (v->empty()) wrong(node, "'file' is empty");
        entry.file = std::move(*v);
      }
    } else if (name == "start") {
      entry.startMark = text(node, name);
    } else if (name == "end") {
      entry.endMark = text(node, name);
    } else if (name == "offset") {
      const auto* n = node.as_integer();
      // The range is checked on TOML's 64-bit value, before it is narrowed to int, so a huge
      // number cannot wrap into the range. 7 passes, 8 does not, and 7.0 is refused as well, since
      // a number with a fraction is no integer node.
      if (n == nullptr || n->get() < kMinOffset || n->get() > kMaxOffset) {
        wrong(node, "'offset' must be a whole number from -7 to 7");
      } else {
        entry.offset = static_cast<int>(n->get());
      }
    } else if (name == "encoding") {
      if (auto v = text(node, name)) {
        const EncodingChoice choice = parseEncodingChoice(*v);
        if (choice.kind == EncodingChoice::Kind::kUnknown) {
          wrong(node, "unknown encoding '" + *v + "'; supported: auto, " + supportedNames());
        } else {
          entry.encoding = choice;
        }
      }
    } else if (name == "regex") {
      if (const auto* b = node.as_boolean()) {
        entry.regex = b->get();
      } else {
        wrong(node, "'regex' must be true or false, not " + typeName(node));
      }
    } else {
      // The key's own line is preferred; when the parser gives none (0), the line of the value
      // stands in.
      const uint32_t line = key.source().begin.line;
      warnings.push_back(problem(path, line > 0 ? line : node.source().begin.line,
                                 "unknown key '" + std::string(name) +
                                     "' (a preset has file, start, end, offset, encoding, regex); "
                                     "the preset is skipped"));
      // An unknown key drops the whole preset rather than just the key, so a misspelt 'start'
      // cannot leave a preset that applies without its mark.
      good = false;
    }
  }
  if (!hasFile) {
    warnings.push_back(problem(path, table.source().begin.line,
                               "a preset needs 'file'; the preset is skipped"));
    good = false;
  }
  if (!good) return std::nullopt;
  return entry;
}

// The whole file's bytes, or nothing (with a warning where one is due).
std::optional<std::string> readWhole(const std::string& path, bool mustExist,
                                     std::vector<std::string>& warnings) {
  // Never waits on a pipe or a device: only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is silent unless the caller requires it. Callers tell the cases apart by the
    // warnings: nothing returned and no warning means that there is no such file.
    if (errno != ENOENT || mustExist) {
      warnings.push_back(problem(path, 0, ioErrorMessage(ioCodeFromErrno(errno))));
    }
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> bytes;
  // The type is asked of the open descriptor and not of the path, so the answer is about the very
  // file that is read below.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    warnings.push_back(problem(path, 0, "not a regular file; not read"));
  } else if (static_cast<uint64_t>(info.st_size) > kMaxPresetFileBytes) {
    warnings.push_back(problem(path, 0, "larger than 1 MiB; not read"));
  } else {
    // From here an empty file gives an empty string, which is not the same as nothing: it parses
    // as a file without presets.
    bytes.emplace();
    char buf[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      // The size is checked again while reading, because the file can grow after fstat. The test
      // for n < 0 comes first, so a negative count is never cast to size_t; on either failure the
      // part already read is dropped.
      if (n < 0 || bytes->size() + static_cast<size_t>(n) > kMaxPresetFileBytes) {
        warnings.push_back(problem(path, 0,
                                   n < 0 ? ioErrorMessage(ioCodeFromErrno(errno))
                                         : std::string("larger than 1 MiB; not read")));
        bytes.reset();
        break;
      }
      bytes->append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return bytes;
}

// The parsed file, or nothing after a warning that says where it does not
// parse.
std::optional<toml::table> parseText(std::string_view text, const std::string& path,
                                     std::vector<std::string>& warnings) {
  try {
    // The parser reports a syntax error by throwing; it is caught here and turned into a warning,
    // so callers need only test for an empty result.
    return toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    warnings.push_back(problem(path, e.source().begin.line,
                               std::string(e.description()) + "; the file is not read"));
    return std::nullopt;
  }
}

// The [[preset]] tables of a parsed file, with a warning for everything
// else at its top.
std::vector<const toml::table*> presetTables(const toml::table& top, const std::string& path,
                                             std::vector<std::string>& warnings) {
  // The pointers point into `top`, which must outlive the result and stay unchanged while it is
  // used.
  std::vector<const toml::table*> tables;
  for (const auto& [key, node] : top) {
    const auto* array = node.as_array();
    if (key.str() != "preset") {
      warnings.push_back(problem(path, key.source().begin.line,
                                 "unknown key '" + std::string(key.str()) +
                                     "' (the file holds [[preset]] tables)"));
    } else if (array == nullptr || !array->is_array_of_tables()) {
      warnings.push_back(
          problem(path, key.source().begin.line, "'preset' must be [[preset]] tables"));
    } else {
      for (const toml::node& element : *array) tables.push_back(element.as_table());
    }
  }
  return tables;
}

void appendEntries(const toml::table& top, const std::string& path, PresetBook& book) {
  for (const toml::table* t : presetTables(top, path, book.warnings)) {
    // A table that readEntry turns down is left out, and those after it are still added.
    if (auto entry = readEntry(*t, path, book.warnings)) book.entries.push_back(std::move(*entry));
  }
}

std::string configFolderOf(const char* variable) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value comes back as an empty string, so callers have one case to
  // test.
  return value != nullptr && value[0] == '/' ? value : "";
}

std::string inFolder(const std::string& folder) {
  return folder + "/" + std::string(kFolderName) + "/" + std::string(kFileName);
}

}  // namespace

bool PresetEntry::matches(std::string_view fileNamePart) const {
  if (!isPattern) return file == fileNamePart;
  // A name with a NUL byte matches no pattern; fnmatch would see it cut.
  if (fileNamePart.find('\0') != std::string_view::npos ||
      file.find('\0') != std::string::npos) {
    return false;
  }
  // fnmatch needs texts that end in a NUL, hence the copy of the view. With no flags, '*' also
  // matches a leading dot or a slash, and a backslash makes the next character plain, which
  // exactNamePattern relies on. An error from fnmatch counts as no match.
  return ::fnmatch(file.c_str(), std::string(fileNamePart).c_str(), 0) == 0;
}

const PresetEntry* PresetBook::firstMatch(std::string_view fileNamePart, size_t from) const {
  for (size_t i = from; i < entries.size(); ++i) {
    // The pointer points into `entries` and is no longer good once the vector grows. To go on
    // after a match, pass its index plus one.
    if (entries[i].matches(fileNamePart)) return &entries[i];
  }
  return nullptr;
}

std::string userPresetFile() {
  std::string folder = configFolderOf("XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = configFolderOf("HOME");
    if (home.empty()) return {};
    // With HOME=/home/u and no usable XDG_CONFIG_HOME this leads to
    // /home/u/.config/sieveline/presets.toml.
    folder = home + "/.config";
  }
  return inFolder(folder);
}

std::vector<std::string> systemPresetFiles() {
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  // A variable that is set but empty gets the default too.
  const std::string dirs = value != nullptr && value[0] != '\0' ? value : "/etc/xdg";
  std::vector<std::string> files;
  size_t from = 0;
  for (;;) {
    const size_t colon = dirs.find(':', from);
    // At the last folder `colon` is npos and the count is far too large, which substr cuts to the
    // rest of the text. "/a::b:/c" gives "/a", "", "b" and "/c", of which "/a" and "/c" are kept.
    // A colon at the very end gives one more empty folder, not an error.
    const std::string folder = dirs.substr(from, colon - from);
    if (!folder.empty() && folder[0] == '/') files.push_back(inFolder(folder));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return files;
}

void readPresetFile(const std::string& path, bool mustExist, PresetBook& book) {
  const std::optional<std::string> bytes = readWhole(path, mustExist, book.warnings);
  if (!bytes) return;
  if (const std::optional<toml::table> top = parseText(*bytes, path, book.warnings)) {
    appendEntries(*top, path, book);
  }
}

PresetBook loadPresets(const PresetSources& sources) {
  PresetBook book;
  if (sources.kind == PresetSources::Kind::kNone) return book;
  if (sources.kind == PresetSources::Kind::kFile) {
    // The named file takes the place of both the user's and the system's files, and as it must
    // exist, a missing one gives a warning.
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
    // The name is compared whole, so a '*' or '[' in it would stand for itself, unlike in entries
    // read from a file, which stay patterns.
    e.isPattern = false;
    e.startMark = std::string(p.startMark);
    e.endMark = std::string(p.endMark);
    e.offset = p.offset;
    e.origin = kBuiltIn;
    book.entries.push_back(std::move(e));
  }
  return book;
}

std::string tomlString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of a non-ASCII character are negative and would pass as
    // control characters below. As unsigned values they are 0x80 or more and are copied as they
    // are, which keeps UTF-8 whole.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04X", u);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string exactNamePattern(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // The name a[1]*.txt becomes a\[1]\*.txt. A ']' needs no backslash, since without an open '['
    // it is a plain character.
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string presetText(const PresetEntry& e, std::string_view eol) {
  std::string text = "[[preset]]" + std::string(eol);
  const auto line = [&](std::string_view key, const std::string& value) {
    text += std::string(key) + " = " + value + std::string(eol);
  };
  // readEntry takes every 'file' as a pattern, so a name that is compared whole must be escaped
  // here to keep its meaning when read back.
  line("file", tomlString(e.isPattern ? e.file : exactNamePattern(e.file)));
  if (e.startMark) line("start", tomlString(*e.startMark));
  if (e.endMark) line("end", tomlString(*e.endMark));
  if (e.offset) line("offset", std::to_string(*e.offset));
  if (e.encoding) {
    line("encoding", tomlString(e.encoding->kind == EncodingChoice::Kind::kFixed
                                    ? encodingName(e.encoding->encoding)
                                    : "auto"));
  }
  if (e.regex) line("regex", *e.regex ? "true" : "false");
  return text;
}

PresetEntry RememberedPreset::entry() const {
  PresetEntry e;
  e.file = exactNamePattern(fileName);
  e.startMark = startMark;
  e.endMark = endMark;
  e.offset = offset;
  if (encoding) e.encoding = EncodingChoice{EncodingChoice::Kind::kFixed, *encoding};
  // Written only when true; a missing key and false count as the same in sameEntry.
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
    // A line end that closes the text starts no new line. "a\nb\n" gives 0, 2 and 4: two lines,
    // then the end. Line n thus starts at index n - 1, and index n is where it stops.
    if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
  }
  starts.push_back(text.size());
  return starts;
}

bool sameEntry(const PresetEntry& a, const PresetEntry& b) {
  // An encoding of "auto" and none at all compare as equal here; `origin` is not compared, as it
  // changes with the entry's place in the file.
  const auto encodingOf = [](const PresetEntry& e) {
    return e.encoding && e.encoding->kind == EncodingChoice::Kind::kFixed
               ? std::optional<Encoding>(e.encoding->encoding)
               : std::nullopt;
  };
  return a.file == b.file && a.startMark == b.startMark && a.endMark == b.endMark &&
         a.offset == b.offset && encodingOf(a) == encodingOf(b) &&
         a.regex.value_or(false) == b.regex.value_or(false);
}

bool isUtf8(std::string_view text) {
  return encode(text, Encoding::kUtf8).has_value();
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  // The message promises that nothing was saved, so this may be called only before the output is
  // opened. As it does not return, callers may use a value right after the check that led here.
  throw Error(path + ": " + why + "; nothing was saved");
}

}  // namespace

std::string withRememberedPreset(std::string_view text, const std::string& path,
                                 const RememberedPreset& preset) {
  if (!isUtf8(preset.fileName)) refuse(path, "the file's name is not UTF-8, as TOML wants");
  const PresetEntry wanted = preset.entry();
  std::vector<std::string> problems;
  const std::optional<toml::table> top = parseText(text, path, problems);
  if (!top) refuse(path, problems.front());
  const std::vector<const toml::table*> tables = presetTables(*top, path, problems);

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
    // The raw text of 'file' is compared, without readEntry, so an entry for this name that has
    // some other fault is found and replaced too. The first one found is taken, as it comes first
    // when presets are tried.
    if (file != nullptr && file->as_string() != nullptr && file->as_string()->get() == wanted.file) {
      own = t;
      break;
    }
  }
  if (own != nullptr) {
    const Span s = spanOf(*own);
    const size_t from = starts[s.first - 1];
    // Line s.last ends where the next one starts, which is starts[s.last] as lines count from 1.
    // For the last line of the text the end is the text's size.
    const size_t to = s.last < starts.size() - 1 ? starts[s.last] : text.size();
    const std::string_view head = text.substr(from);
    const size_t nonblank = head.find_first_not_of(" \t");
    // The same data can be written as an inline array, preset = [{file = "x"}], where replacing
    // whole lines would destroy what stands around the entry. Only a line that opens with a table
    // array header is replaced.
    if (nonblank == std::string_view::npos || head.substr(nonblank, 2) != "[[") {
      refuse(path, "the preset for this name is not a [[preset]] table of its own");
    }
    result.append(text.substr(0, from));
    result += entryText;
    // The last line of the entry may have had no line end.
    if (to == text.size() && !text.empty() && text.back() != '\n') {
      // presetText ends with a line end; it is cut off again so that a text that had none at its
      // end still has none.
      result.resize(result.size() - eol.size());
    }
    result.append(text.substr(to));
  } else {
    result.assign(text);
    // Closes an unfinished last line first, then adds a blank line before the new entry. An empty
    // text gets neither and starts with the header.
    if (!result.empty() && result.back() != '\n') result += eol;
    if (!result.empty()) result += eol;
    result += entryText;
  }

  // What is saved must read back as the preset asked for, matching the
  // name, with none of the other presets lost.
  PresetBook before;
  appendEntries(*top, path, before);
  std::vector<std::string> after;
  const std::optional<toml::table> check = parseText(result, path, after);
  PresetBook readBack;
  if (check) appendEntries(*check, path, readBack);
  const PresetEntry* saved = nullptr;
  for (const PresetEntry& e : readBack.entries) {
    if (e.file == wanted.file) {
      saved = &e;
      break;
    }
  }
  // With 3 good entries before, adding one must give 4 and replacing one 3. It is a lower bound
  // because a replaced entry that was faulty was not counted before but is good now, which gives
  // one more than expected.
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
  // realpath fails when the file does not exist yet, and then the path is used as given. The
  // buffer it returns is malloc's, so it goes back with free.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::vector<std::string> problems;
  std::string text;
  if (std::optional<std::string> bytes = readWhole(target, false, problems)) {
    text = std::move(*bytes);
  } else if (!problems.empty()) {
    // A file that exists but cannot be read must stop the saving, or it would be replaced by one
    // that holds this preset alone. A missing file leaves no problem and goes on with an empty
    // text. The leading "PATH: " is cut off because refuse puts it there again.
    refuse(target, problems.front().substr(target.size() + 2));
  }
  // Done before any folder or file is touched, so a refusal leaves the disk as it was.
  const std::string updated = withRememberedPreset(text, target, preset);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  LineWriter out;
  out.open(target);
  out.write(updated);
  out.close();
}

}  // namespace sieve
