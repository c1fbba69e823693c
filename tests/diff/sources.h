// SPDX-License-Identifier: GPL-3.0-or-later
// Generated sources for the differential tests, and the ways the commands
// can read them.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_reader.h"
#include "session/state.h"
#include "tests/test_env.h"

namespace sieve::testing {

// Every way the commands can read: runs of lines at once or a line at a
// time, with the real buffer or one of a few bytes, so that every line
// crosses a buffer's edge and every long-line path is taken.
struct ReadingPath {
  const char* name;
  bool runs;
  size_t bufferSize;
  size_t keptLineLimit;  // longer lines are read again where their text is needed
  // The workers the scan, the export and the cleaned copy share the file
  // among, and the parts they share (0 for the sizes for speed).
  unsigned workers = 1;
  uint64_t partBytes = 0;
};

inline constexpr ReadingPath kPaths[] = {
    {"a line at a time", false, LineReader::kBlockSize, kKeptLineLimit},  // the reference
    {"runs", true, LineReader::kBlockSize, kKeptLineLimit},
    {"runs, 7-byte buffer", true, 7, kKeptLineLimit},
    {"a line at a time, 7-byte buffer", false, 7, kKeptLineLimit},
    {"runs, 1-byte buffer", true, 1, kKeptLineLimit},
    {"runs, lines kept up to 4 bytes", true, LineReader::kBlockSize, 4},
    {"a line at a time, no line kept", false, LineReader::kBlockSize, 0},
};

// Switches the runs of lines off while it lives.
class RunsOff {
 public:
  explicit RunsOff(bool off) : off_(off) {
    if (off_) sieve::testing::useRunsOfLines(false);
  }
  ~RunsOff() {
    if (off_) sieve::testing::useRunsOfLines(true);
  }
  RunsOff(const RunsOff&) = delete;
  RunsOff& operator=(const RunsOff&) = delete;

 private:
  bool off_;
};

// A random source of `lines` lines mixing every kind of line the rules
// treat specially: start-mark lines ("#S"), date lines, end-mark lines
// ("END"), empty and long lines, lone CRs, 0x1A inside lines and, with
// `allowEndOfText`, at their start or twice in one line; lines end in
// CR LF, LF or a lone CR.
std::string generate(std::mt19937& rng, int lines, bool allowEndOfText);

// The lines counted reads give from the first line: past the end of the file
// every read gives an empty line.
class CountedLines {
 public:
  explicit CountedLines(const std::string& path);
  std::string operator[](int64_t n) const;  // line n, 1-based

 private:
  std::vector<std::string> lines_;
};

// The export of the file at st.source.srcPath by st's session table, offset and
// end mark, written straight from its rules a line at a time, every session
// read from the first line; `cur` is the line the command before left.
std::string modelExport(const WorkingState& st, std::string cur);
// The same, a block a session, with the end mark given in the source's
// bytes (modelExport takes st.settings.endMark as it stands).
std::vector<std::string> modelExportBlocks(const WorkingState& st, std::string cur,
                                           std::string_view endMark);
// A random Windows-1251 source of Russian text: start-mark lines
// ("Начало"), date lines of every month, month names without their colon,
// end-mark lines ("Конец"), empty lines and lines of spaces, long lines of
// Cyrillic words, lone CRs and 0x1A, in the same line ends. Every character
// is one that each supported encoding has, but for the guillemets and "№"
// of lines that only come `withTypography`.
std::string generateRussian(std::mt19937& rng, int lines, bool withTypography);

}  // namespace sieve::testing
