// SPDX-License-Identifier: GPL-3.0-or-later
// Small files on disk for tests, in a fresh temporary folder per test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "text/encoding.h"

namespace sieve::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to the file `name` in the folder and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::string& path);

// The user's and the system's presets files of one test: XDG_CONFIG_HOME
// and XDG_CONFIG_DIRS point into a folder of its own while it lives (the
// system's is a list of two folders).
class PresetFolders {
 public:
  PresetFolders();
  ~PresetFolders();
  PresetFolders(const PresetFolders&) = delete;
  PresetFolders& operator=(const PresetFolders&) = delete;

  // The presets file of the user, or of the system folder `k` (0 or 1).
  std::string userFile() const;
  std::string systemFile(int k = 0) const;
  // Writes `text` as that file and returns its path.
  std::string writeUser(const std::string& text) const;
  std::string writeSystem(const std::string& text, int k = 0) const;

 private:
  TempDir dir_;
  std::string savedHome_, savedDirs_;
};

// The lines joined, each followed by `eol`.
std::string joinLines(const std::vector<std::string>& lines, const std::string& eol = "\r\n");

// Numbered lines "L1" .. "Ln".
std::vector<std::string> numberedLines(int n);

// The bytes of examples/`name`.
std::string example(const std::string& name);

// Windows-1251 text in `e`, as a user converting it would write it: its
// guillemets as plain quotes where `e` has none. Throws for any other
// character without a form there.
std::string converted(const std::string& cp1251, Encoding e);

}  // namespace sieve::testing
