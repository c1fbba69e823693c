// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "io/replacing_file.h"
#include "presets/preset_text.h"
#include "text/encoding.h"

namespace sieve {
namespace {

// The first key of the file: what it is, and in which form.
constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kFormat = "sieveline places 1";
// A places file is small; anything much larger is none.
constexpr uintmax_t kMaxBytes = 4u << 20;

// An unset variable and a relative path both give "", so the caller has one case to test.
std::string absoluteFolder(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : "";
}

// A whole number of the table at `key` within [low, high], or nothing.
template <typename T>
std::optional<T> number(const toml::table& t, std::string_view key, int64_t low, int64_t high) {
  const std::optional<int64_t> v = t[key].value<int64_t>();
  // The range is tested on the 64-bit value, before the cast, so narrowing to int cannot turn a
  // large number into a small valid one.
  if (!v || *v < low || *v > high) return std::nullopt;
  return static_cast<T>(*v);
}

// A place as the file holds it; nothing when any of it is missing or wrong.
std::optional<Place> placeOf(const toml::table& t) {
  Place p;
  const std::optional<std::string> path = t["path"].value<std::string>();
  const std::optional<std::string> start = t["start"].value<std::string>();
  const std::optional<std::string> encoding = t["encoding"].value<std::string>();
  const auto device = number<uint64_t>(t, "device", 0, INT64_MAX);
  const auto inode = number<uint64_t>(t, "inode", 0, INT64_MAX);
  const auto session = number<int64_t>(t, "session", 1, INT64_MAX);
  const auto offset = number<int>(t, "offset", -7, 7);
  // An empty start mark is accepted, an empty path is not; an offset of 8 or a session of 0 drops
  // the whole place.
  if (!path || path->empty() || path->front() != '/' || !start || !encoding || !device || !inode ||
      !session || !offset) {
    return std::nullopt;
  }
  return Place{*path, *device, *inode, *session, *start, *offset, *encoding};
}

}  // namespace

std::string placesFile() {
  std::string folder = absoluteFolder("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME counts as unset. With HOME=/home/u the result is
  // /home/u/.local/state/sieveline/places.toml.
  if (folder.empty()) {
    const std::string home = absoluteFolder("HOME");
    if (home.empty()) return {};
    folder = home + "/.local/state";
  }
  return folder + "/sieveline/places.toml";
}

PlacesRead readPlaces(const std::string& path) {
  PlacesRead read;
  // Opened without waiting, and read only when it is a regular file: a
  // FIFO or a device put in its place between a look and an open would
  // hold the window at its start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) read.problem = errno == EISDIR ? "not a places file" : "cannot be read";
    return read;
  }
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) > kMaxBytes) {
    read.problem = "not a places file";
  } else {
    char block[16384];
    for (;;) {
      const ssize_t n = ::read(fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || bytes.size() + static_cast<size_t>(n) > kMaxBytes) {
        read.problem = n < 0 ? "cannot be read" : "not a places file";
        break;
      }
      if (n == 0) break;
      bytes.append(block, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!read.problem.empty()) return read;
  toml::table top;
  try {
    top = toml::parse(bytes, path);
  } catch (const toml::parse_error& e) {
    read.problem = std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return read;
  }
  if (top[kFormatKey].value<std::string>() != std::string(kFormat)) {
    read.problem = "not a places file of this program";
    return read;
  }
  if (const toml::table* window = top["window"].as_table()) {
    read.places.viewPixelSize = number<int>(*window, "view_font_size", 0, 1000).value_or(0);
    read.places.sessionList = (*window)["session_list"].value<bool>().value_or(false);
    read.places.follow = (*window)["follow"].value<bool>().value_or(false);
  }
  if (const toml::array* places = top["place"].as_array()) {
    for (const toml::node& node : *places) {
      if (read.places.places.size() == kMaxPlaces) break;
      if (const toml::table* t = node.as_table()) {
        // A place the program cannot use is left out; the others hold.
        if (std::optional<Place> p = placeOf(*t)) read.places.places.push_back(std::move(*p));
      }
    }
  }
  return read;
}

void writePlaces(const std::string& path, const Places& places, const DiskSync& sync) {
  std::string text =
      "# Where Sieveline's window was in each file it read; removing this file\n"
      "# forgets them all.\n";
  text += std::string(kFormatKey) + " = " + tomlString(kFormat) + "\n\n[window]\n";
  text += "view_font_size = " + std::to_string(places.viewPixelSize) + "\n";
  text += std::string("session_list = ") + (places.sessionList ? "true" : "false") + "\n";
  text += std::string("follow = ") + (places.follow ? "true" : "false") + "\n";
  for (const Place& p : places.places) {
    // A TOML file is UTF-8 throughout: a path in another encoding is not
    // remembered.
    if (decode(p.path, Encoding::kUtf8) != p.path) continue;
    text += "\n[[place]]\n";
    text += "path = " + tomlString(p.path) + "\n";
    text += "device = " + std::to_string(p.device) + "\n";
    text += "inode = " + std::to_string(p.inode) + "\n";
    text += "session = " + std::to_string(p.session) + "\n";
    text += "start = " + tomlString(p.startMark) + "\n";
    text += "offset = " + std::to_string(p.offset) + "\n";
    text += "encoding = " + tomlString(p.encoding) + "\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Synced before the save is told, as the presets file is.
  ReplacingFile out(sync);
  out.open(path);
  out.write(text.data(), text.size());
  out.commit(Durability::kSynced);
}

const Place* findPlace(const Places& places, const std::string& path, uint64_t device,
                       uint64_t inode) {
  for (const Place& p : places.places) {
    // A file replaced under the same path has another inode and is not found. The pointer returned
    // leads into `places` and does not outlast a change of the list, such as notePlace makes.
    if (p.path == path && p.device == device && p.inode == inode) return &p;
  }
  return nullptr;
}

void notePlace(Places& places, Place place) {
  // Matches by path alone, unlike findPlace, so a file replaced under its path loses its old entry
  // and each path noted keeps one. This must come before the insertion, which moves `place` away.
  std::erase_if(places.places, [&](const Place& p) { return p.path == place.path; });
  places.places.insert(places.places.begin(), std::move(place));
  // A new path on a full list makes 101 entries; the resize drops the last, which is the oldest
  // because new ones go in at the front.
  if (places.places.size() > kMaxPlaces) places.places.resize(kMaxPlaces);
}

}  // namespace sieve
