// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every kind of command on a source in one way of reading, and keeps
// what each left, for the differential tests to compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "session/state.h"
#include "tests/diff/sources.h"
#include "text/encoding.h"
#include "text/matcher.h"

namespace sieve::testing {

// What one command left: the view, the numbers, curLine, a written file,
// the titles and messages shown, the session table and an error, if any.
struct Result {
  std::vector<std::string> view, titles, messages;
  std::string numbers, curLine, file, error, table;
  int64_t sessTotal = 0, lineEnd = 0, sessNum = 0;
  // The resume points: the same for the same reader whatever the workers,
  // but not the same for a reader a line at a time, and not compared by ==.
  std::string points;
  bool operator==(const Result& o) const;
};
void PrintTo(const Result& r, std::ostream* os);

// The marks, the offset, and the source's encoding (the window's texts are
// typed in it too). The cleaned copies drop "END", "#S", "w", empty and
// blank lines, and the lines holding the start mark.
struct Scenario {
  std::string startMark, endMark;
  int offset;
  Encoding encoding = Encoding::kWindows1251;
  CommandSettings::OutputChoice output{};  // the outputs' line ends and encoding
};

// The scan and then every kind of command on `source`: go-to, last,
// previous, the export and the cleaned copies.
std::vector<Result> runAll(const ReadingPath& path, const std::string& source, const Scenario& s);

// The tool's export of a source without a table: the scan and the export in
// one pass where that is shared (scanAndExport), else the export after the
// scan. What both commands left, in one Result, with the titles but the last
// left out (the one pass shows no progress caption). `onePass` tells which
// was done.
// With a query, the export of the sessions that hold it
// (scanAndExportContaining, else the find and then the export of its list).
Result scanThenExport(const ReadingPath& path, const std::string& source, const Scenario& s,
                      bool& onePass, const Query* query = nullptr);

}  // namespace sieve::testing
