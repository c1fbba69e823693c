// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/preset_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/error.h"
#include "presets/preset_toml.h"

namespace sieve {
namespace preset_toml {
namespace {

// Turns a presets file into book entries in stages: the bytes are read whole, parsed as TOML,
// narrowed to the preset tables, and each table is checked key by key. An empty optional from a
// stage ends the work for that file or that table alone, after the stage has added whatever
// warning is due. The stages share one warnings list, so the stages that follow add no message of
// their own for an empty result.
constexpr int kMinOffset = -7;
constexpr int kMaxOffset = 7;

std::string typeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    default: return "a date or time";
  }
}

}  // namespace

// Goes on through the remaining keys after a problem, so one reading reports them all; whether the
// entry is returned is decided only at the end.
std::optional<PresetEntry> readEntry(const toml::table& table, const std::string& path,
                                     std::vector<std::string>& warnings) {
  PresetEntry entry;
  entry.origin = path + ":" + std::to_string(table.source().begin.line);
  bool good = true;
  // Only records the problem and clears the flag. It does not leave readEntry, so code after a
  // call still runs.
  const auto wrong = [&](const toml::node& node, const std::string& what) {
    warnings.push_back(problem(path, node.source().begin.line, what + "; the preset is skipped"));
    good = false;
  };
  // An empty result has already been reported, so callers just skip the value. An empty text is a
  // valid result here and differs from an absent key.
  const auto text = [&](const toml::node& node,
                        std::string_view key) -> std::optional<std::string> {
    if (const auto* s = node.as_string()) return s->get();
    wrong(node, "'" + std::string(key) + "' must be a text, not " + typeName(node));
    return std::nullopt;
  };
  bool hasFile = false;
  for (const auto& [key, node] : table) {
    const std::string_view name = key.str();
    if (name == "file") {
      // Set before the value is checked, so a 'file' of the wrong type is not also reported as
      // missing.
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
      // The null test must come first, as a value such as 1.0 or "1" is no integer node. The range
      // is tested on the 64-bit value before the cast: 4294967297 would otherwise narrow to 1 and
      // pass.
      if (n == nullptr || n->get() < kMinOffset || n->get() > kMaxOffset) {
        wrong(node, "'offset' must be a whole number from -7 to 7");
      } else {
        entry.offset = static_cast<int>(n->get());
      }
    } else if (name == "encoding") {
      if (auto v = text(node, name)) {
        const EncodingChoice choice = parseEncodingChoice(*v);
        // "auto" is kept as a choice of its own, so it stays distinct from a preset without the
        // key.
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
    } else if (name == "line_ends") {
      if (auto v = text(node, name)) {
        entry.lineEnds = parseLineEnds(*v);
        if (!entry.lineEnds) wrong(node, "'line_ends' must be \"crlf\", \"lf\" or \"source\"");
      }
    } else if (name == "output_encoding") {
      if (auto v = text(node, name)) {
        entry.outputEncoding = findEncoding(*v);
        if (!entry.outputEncoding) {
          wrong(node, "unknown encoding '" + *v + "'; supported: " + supportedNames());
        }
      }
    } else {
      const uint32_t line = key.source().begin.line;
      warnings.push_back(problem(path, line > 0 ? line : node.source().begin.line,
                                 "unknown key '" + std::string(name) +
                                     "' (a preset has file, start, end, offset, encoding, regex, "
                                     "line_ends, output_encoding); "
                                     "the preset is skipped"));
      good = false;
    }
  }
  if (!hasFile) {
    warnings.push_back(
        problem(path, table.source().begin.line, "a preset needs 'file'; the preset is skipped"));
    good = false;
  }
  if (!good) return std::nullopt;
  return entry;
}

std::string problem(const std::string& path, uint32_t line, const std::string& what) {
  std::string text = path;
  if (line > 0) text += ":" + std::to_string(line);
  return text + ": " + what;
}

std::optional<std::string> readWhole(const std::string& path, bool mustExist,
                                     std::vector<std::string>& warnings) {
  // Never waits on a pipe or a device: only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file may pass in silence; other failures to open, such as a denied
    // permission, are reported even when the file is optional.
    if (errno != ENOENT || mustExist) {
      warnings.push_back(problem(path, 0, ioErrorMessage(ioCodeFromErrno(errno))));
    }
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> bytes;
  // The check is made on the open descriptor, so it concerns the very file that is read, even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    warnings.push_back(problem(path, 0, "not a regular file; not read"));
  } else if (static_cast<uint64_t>(info.st_size) > kMaxPresetFileBytes) {
    warnings.push_back(problem(path, 0, "larger than 1 MiB; not read"));
  } else {
    // From here an empty file yields an empty text, not the empty optional that means failure.
    bytes.emplace();
    char buf[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      // The size is tested again because the file can grow after fstat. The test comes before the
      // append, so the text never exceeds the limit, while exactly 1048576 bytes still pass. A
      // negative n is caught first and never reaches the cast.
      if (n < 0 || bytes->size() + static_cast<size_t>(n) > kMaxPresetFileBytes) {
        warnings.push_back(problem(path, 0,
                                   n < 0 ? ioErrorMessage(ioCodeFromErrno(errno))
                                         : std::string("larger than 1 MiB; not read")));
        // Drops what was read so far, so that a partial text is not parsed as if it were the whole
        // file.
        bytes.reset();
        break;
      }
      bytes->append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return bytes;
}

std::optional<toml::table> parseText(std::string_view text, const std::string& path,
                                     std::vector<std::string>& warnings) {
  // The parser reports bad TOML by throwing; the exception is turned into a warning here and goes
  // no further.
  try {
    return toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    warnings.push_back(problem(path, e.source().begin.line,
                               std::string(e.description()) + "; the file is not read"));
    return std::nullopt;
  }
}

// The pointers returned point into `top`, which must outlive them and stay unchanged while they
// are used.
std::vector<const toml::table*> presetTables(const toml::table& top, const std::string& path,
                                             std::vector<std::string>& warnings) {
  std::vector<const toml::table*> tables;
  for (const auto& [key, node] : top) {
    const auto* array = node.as_array();
    if (key.str() != "preset") {
      warnings.push_back(problem(
          path, key.source().begin.line,
          "unknown key '" + std::string(key.str()) + "' (the file holds [[preset]] tables)"));
    } else if (array == nullptr || !array->is_array_of_tables()) {
      warnings.push_back(
          problem(path, key.source().begin.line, "'preset' must be [[preset]] tables"));
    } else {
      // as_table cannot give null here, since the branch above has let through only arrays made up
      // of tables.
      for (const toml::node& element : *array) tables.push_back(element.as_table());
    }
  }
  return tables;
}

// Entries are appended in the order of their tables, which matters because the first match in the
// book wins.
void appendEntries(const toml::table& top, const std::string& path, PresetBook& book) {
  for (const toml::table* t : presetTables(top, path, book.warnings)) {
    if (auto entry = readEntry(*t, path, book.warnings)) book.entries.push_back(std::move(*entry));
  }
}

}  // namespace preset_toml

void readPresetFile(const std::string& path, bool mustExist, PresetBook& book) {
  const std::optional<std::string> bytes = preset_toml::readWhole(path, mustExist, book.warnings);
  if (!bytes) return;
  if (const std::optional<toml::table> top = preset_toml::parseText(*bytes, path, book.warnings)) {
    preset_toml::appendEntries(*top, path, book);
  }
}

}  // namespace sieve
