// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fixtures.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace sieve::testing {

// mkdtemp replaces the six X's in the pattern's own buffer, so the path is kept only after the
// call has succeeded.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sieveline-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overloads keep a failed cleanup from throwing out of the destructor. Owner
// permissions are added first because a test may have taken them from the folder, and without them
// its entries could not be removed.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string p = file(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // For an empty file this inserts nothing and sets the failbit of s; that state is not consulted,
  // so the result is an empty string.
  s << in.rdbuf();
  return s.str();
}

// Points both variables at paths in the temporary folder, which are named here but not created.
// The old values are copied first, as setenv may invalidate what getenv returned; an unset
// variable is saved as empty.
PresetFolders::PresetFolders()
    : savedHome_(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : ""),
      savedDirs_(std::getenv("XDG_CONFIG_DIRS") ? std::getenv("XDG_CONFIG_DIRS") : "") {
  ::setenv("XDG_CONFIG_HOME", (dir_.path() / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS",
           ((dir_.path() / "system0").string() + ":" + (dir_.path() / "system1").string()).c_str(),
           1);
}

// A variable that was unset comes back set but empty, which the XDG base directory rules treat the
// same way.
PresetFolders::~PresetFolders() {
  ::setenv("XDG_CONFIG_HOME", savedHome_.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", savedDirs_.c_str(), 1);
}

std::string PresetFolders::userFile() const {
  return (dir_.path() / "home/sieveline/presets.toml").string();
}
// Only k = 0 and k = 1 are listed in XDG_CONFIG_DIRS, with system0 searched first.
std::string PresetFolders::systemFile(int k) const {
  return (dir_.path() / ("system" + std::to_string(k)) / "sieveline/presets.toml").string();
}

namespace {
std::string writeWithFolders(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}
}  // namespace

std::string PresetFolders::writeUser(const std::string& text) const {
  return writeWithFolders(userFile(), text);
}
std::string PresetFolders::writeSystem(const std::string& text, int k) const {
  return writeWithFolders(systemFile(k), text);
}

// The ending follows the last line too: {"a", "b"} with "\n" gives "a\nb\n", and no lines give an
// empty string.
std::string joinLines(const std::vector<std::string>& lines, const std::string& eol) {
  std::string out;
  for (const std::string& l : lines) out += l + eol;
  return out;
}

std::vector<std::string> numberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("L" + std::to_string(i));
  return lines;
}

std::string example(const std::string& name) {
  return readFile(std::string(SIEVELINE_EXAMPLES) + "/" + name);
}

std::string converted(const std::string& cp1251, Encoding e) {
  std::string text = decode(cp1251, Encoding::kWindows1251);
  // If either guillemet has no form in the target encoding, both kinds become plain double quotes;
  // any other character without a form throws below.
  if (!encode("«»", e)) {
    for (const std::string_view quote : {"«", "»"}) {
      for (size_t at = text.find(quote); at != std::string::npos; at = text.find(quote, at)) {
        text.replace(at, quote.size(), "\"");
      }
    }
  }
  std::optional<std::string> bytes = encode(text, e);
  if (!bytes) throw std::runtime_error("no form in " + std::string(encodingName(e)));
  return std::move(*bytes);
}

}  // namespace sieve::testing

#include "tests/harness.h"

namespace sieve::testing {

// Marks count from 1 and must lie in 1..n, since the index is unchecked: markedLines(3, {2}) gives
// L1, "L2 #S", L3. A repeated number appends the mark twice.
std::vector<std::string> markedLines(int n, const std::vector<int>& marked) {
  std::vector<std::string> lines = numberedLines(n);
  for (int m : marked) lines[static_cast<size_t>(m - 1)] += " #S";
  return lines;
}

// Records the inode, not the descriptor, because it survives a rename and can be matched with
// syncedName. With a watched path, its content at the moment of the call is kept as well, which
// shows whether a replacement came before or after it.
int CountingSync::note(const char* what, int fd) const {
  struct stat st;
  calls.push_back(std::string(what) + " " +
                  (::fstat(fd, &st) == 0 ? std::to_string(st.st_ino) : "?"));
  if (!watched.empty()) {
    std::error_code ec;
    heldThen.push_back(std::filesystem::exists(watched, ec) ? readFile(watched) : "(none)");
  }
  return fail;
}

// Builds the same string as CountingSync::note, from a path; stat follows links, so a link gives
// its target's inode.
std::string syncedName(const char* what, const std::string& path) {
  struct stat st;
  return std::string(what) + " " +
         (::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : "?");
}

}  // namespace sieve::testing
