// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/paths.h"

#include "text/substring.h"

namespace sieve {

// Forms output names from a source path by text search alone, without looking at the file system:
// outputPath joins the folder, baseName's result and the suffix.
std::string fileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string extension(std::string_view path) {
  // Looking for both characters at once stops at a later slash: "a.b/c" has no extension.
  const size_t last = path.find_last_of("./");
  if (last == std::string_view::npos || path[last] != '.') return {};
  return std::string(path.substr(last));
}

std::string baseName(std::string_view path) {
  std::string name = fileNamePart(path);
  // With an empty extension pos gives 0, which cut ignores, so the name stays whole.
  const std::string ext = extension(path);
  // Only the first occurrence goes, wherever it stands: "a.txt.old.txt"
  // gives "a.old.txt".
  cut(name, static_cast<long long>(pos(ext, name)), static_cast<long long>(ext.size()));
  return name;
}

std::string outputPath(std::string_view workDir, std::string_view srcPath,
                       std::string_view suffix) {
  std::string out(workDir);
  out += '/';
  out += baseName(srcPath);
  out += suffix;
  return out;
}

}  // namespace sieve
