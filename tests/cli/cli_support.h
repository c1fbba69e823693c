// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the command-line tool share: the tool run in a folder
// (through the one runner, tests/tool_runner.h), the digest most of them
// read, and the Cyrillic words of the fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/tool_runner.h"

namespace sieve::cli_testing {

using testing::Harness;
using testing::joinLines;
using testing::markedLines;
using testing::readFile;
using testing::TempDir;
using testing::ToolOptions;
using testing::ToolRun;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;
using Result = ToolRun;

// Windows-1251 bytes of the Cyrillic words the fixtures use, and the same
// words as a user types them (UTF-8).
inline const std::string kReklama = "\xD0\xE5\xEA\xEB\xE0\xEC\xE0";  // Реклама
inline const std::string kKonec = "\xCA\xEE\xED\xE5\xF6";            // Конец
inline const std::string kMarta = "\xEC\xE0\xF0\xF2\xE0";            // марта
inline constexpr char kReklamaTyped[] = "Реклама";
inline constexpr char kKonecTyped[] = "Конец";

// The locale variables of a run: "NAME=VALUE" sets one, "NAME" unsets it;
// those not named stay as the suite's (LC_ALL=C.UTF-8).
using Locale = std::vector<std::string>;

// Runs the tool in `cwd` with `args`, its standard output to `stdoutTo` when
// given (and then not read back).
Result runCli(const std::filesystem::path& cwd, const Args& args,
              const std::string& stdoutTo = std::string(), const Locale& locale = {});

// The view lines as the tool prints them: each followed by LF.
std::string printed(const Lines& lines);

// A folder with sources in it, and the tool run there.
struct Tool {
  TempDir dir;

  // Writes `bytes` as the source `name` in the folder.
  void source(const std::string& bytes, const std::string& name = "src.txt") {
    dir.write(name, bytes);
  }
  Result run(const Args& args) { return runCli(dir.path(), args); }
};

// The offset, end mark and numbers below give sessions that end in each
// way: at the next start mark, at a date line, at the end mark, past the
// end of the file.
inline const Lines kDigest = {
    "head",   "L2 #S",  "body 2", "12 " + kMarta + ": from Ann",
    "tail 2", "L6 #S",  "body 6", "END of 6",
    "L9 #S",  "body 9", "L11 #S", "last",
};

// A digest for a known name: its marks and offset come from its name.
Lines presetDigest(const std::string& name);
Lines anekDigest();

}  // namespace sieve::cli_testing
