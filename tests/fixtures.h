// SPDX-License-Identifier: GPL-3.0-or-later
// Small files on disk for tests, in a fresh temporary folder per test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "io/replacing_file.h"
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

// The syncs a commit asks for, in order, each with the inode of what it
// syncs ("file 1234", "folder 567", "data 1234" for an append), none made;
// `fail` makes each fail with
// that errno instead.
class CountingSync : public DiskSync {
 public:
  int syncFile(int fd) const override { return note("file", fd); }
  int syncFolder(int fd) const override { return note("folder", fd); }
  int syncData(int fd) const override { return note("data", fd); }
  mutable std::vector<std::string> calls;
  // What the path `watched` held at each sync, when set.
  std::string watched;
  mutable std::vector<std::string> heldThen;
  int fail = 0;

 private:
  int note(const char* what, int fd) const;
};
// "file INODE" / "folder INODE" for the file or folder at `path`.
std::string syncedName(const char* what, const std::string& path);

}  // namespace sieve::testing
