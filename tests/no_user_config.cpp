// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled into every test program: the configuration of the developer who
// runs the tests is never read or written (the presets files, and what Qt
// keeps there, such as its file dialog's settings), nor its state (the
// window's places of earlier runs). The program gets an
// empty folder of its own for the variables, removed when it exits; a
// test that wants presets files points the variables at its own.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string isolatedFolder;

void removeIsolatedFolder() {
  std::error_code ec;
  std::filesystem::remove_all(isolatedFolder, ec);
}

const bool kConfigIsolated = [] {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/sieveline-test-config-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();  // no test may touch the real one
  isolatedFolder = pattern;
  ::setenv("XDG_CONFIG_HOME", (pattern + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (pattern + "/system").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
  std::atexit(removeIsolatedFolder);
  return true;
}();

}  // namespace
