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
