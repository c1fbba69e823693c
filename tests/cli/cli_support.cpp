// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/cli_support.h"

#include "presets/builtin_presets.h"
#include "text/encoding.h"

namespace sieve::cli_testing {

Result runCli(const std::filesystem::path& cwd, const Args& args, const std::string& stdoutTo,
              const Locale& locale) {
  ToolOptions options;
  options.folder = cwd.string();
  options.outPath = stdoutTo;
  options.environment = locale;
  return testing::runTool(SIEVELINE_CLI, args, options);
}

std::string printed(const Lines& lines) { return joinLines(lines, "\n"); }

// `name` must be that of a built-in preset, since the marks are read through the pointer the loop
// finds.
Lines presetDigest(const std::string& name) {
  const Preset* p = nullptr;
  for (const Preset& known : presets()) {
    if (known.fileName == name) p = &known;
  }
  const std::string start = *encode(p->startMark, Encoding::kWindows1251);
  const std::string end = p->endMark.empty() ? "END" : *encode(p->endMark, Encoding::kWindows1251);
  return {"intro",   start, "joke 1", "12 " + kMarta + ": Ann", start + "#S", "joke 2",
          end + "?", "#S",  "joke 3"};
}

Lines anekDigest() { return presetDigest("CCat_Anek.txt"); }

}  // namespace sieve::cli_testing
