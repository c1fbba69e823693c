// SPDX-License-Identifier: GPL-3.0-or-later
// Marks that are patterns: the table is the lines the start pattern
// matches, on one worker and on many alike; the export ends a session's
// text at a line the end pattern matches, and empties such a trailer, as a
// model written from the rules does; a pattern that does not compile fails
// the scan before anything changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "tests/test_env.h"
#include "text/matcher.h"
#include "text/session_end.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::readFile;

// Every line a read gives from the first; `scanned` gets how many come
// before the end test holds (a 0x1A where a line starts ends the text).
std::vector<std::string> linesOf(const std::string& path, size_t& scanned) {
  LineReader in;
  in.open(path);
  const uint64_t size = std::filesystem::file_size(path);
  std::vector<std::string> lines;
  std::string line;
  scanned = SIZE_MAX;
  while (in.offset() < size) {
    if (scanned == SIZE_MAX && atEnd(in)) scanned = lines.size();
    readLine(in, line);
    lines.push_back(line);
  }
  scanned = std::min(scanned, lines.size());
  return lines;
}

bool startsWith(const std::string& utf8, std::string_view prefix) {
  return std::string_view(utf8).substr(0, prefix.size()) == prefix;
}
// What the patterns below mean, said without a pattern.
bool opens(const std::string& utf8) {  // ^Начало выпуска \d
  constexpr std::string_view kOpening = "Начало выпуска ";
  return startsWith(utf8, kOpening) && utf8.size() > kOpening.size() &&
         std::isdigit(static_cast<unsigned char>(utf8[kOpening.size()]));
}
bool closes(const std::string& utf8) { return startsWith(utf8, "Конец"); }  // ^Конец

TEST(MarkPatterns, TheTableAndTheExportFollowThePatternsOnEveryWorkerCount) {
  std::mt19937 rng(61);
  const std::string cp1251 = testing::generateRussian(rng, 400, false);
  for (Encoding e : {Encoding::kUtf8, Encoding::kWindows1251, Encoding::kKoi8R}) {
    const std::string bytes = encode(decode(cp1251, Encoding::kWindows1251), e).value();
    for (int offset : {0, -2, 1}) {
      std::string firstExport;
      for (unsigned workers : {1u, 3u, 16u}) {
        SCOPED_TRACE(std::string(encodingName(e)) + ", offset " + std::to_string(offset) +
                     ", workers " + std::to_string(workers));
        sieve::testing::usePartsOf(workers > 1 ? 97 : 0);
        Harness h;
        h.st.settings.workers = workers;
        h.win.textEncoding = Encoding::kUtf8;
        h.source(bytes);
        chooseEncoding(h.st, h.win, {EncodingChoice::Kind::kFixed, e});
        h.st.settings.marksAreRegex = true;
        h.scan("^Начало выпуска \\d", "^Конец", offset);
        sieve::testing::usePartsOf(0);

        // The model: the lines the start pattern matches, and the export.
        size_t scanned = 0;
        const std::vector<std::string> lines = linesOf(h.st.source.srcPath, scanned);
        std::vector<int64_t> table;
        for (size_t i = 0; i < scanned; ++i) {
          if (opens(decode(lines[i], e))) table.push_back(static_cast<int64_t>(i + 1));
        }
        ASSERT_GT(table.size(), 10u);
        ASSERT_EQ(h.st.table.sessTotal, static_cast<int64_t>(table.size()));
        for (size_t k = 0; k < table.size(); ++k) {
          EXPECT_EQ(h.st.table.sessStart[static_cast<int64_t>(k + 1)], table[k]);
        }
        const StopTest months("", e);
        const auto line = [&](int64_t n) {
          return n >= 1 && n <= static_cast<int64_t>(lines.size())
                     ? lines[static_cast<size_t>(n - 1)]
                     : std::string();
        };
        const auto stops = [&](const std::string& l) {
          return months.in(l) || closes(decode(l, e));
        };
        std::string cur = h.st.table.curLine.text, expected;
        for (int64_t k = 1; k <= h.st.table.sessTotal; ++k) {
          const int64_t first = h.st.table.sessStart[k] + offset;
          const int64_t last =
              k == h.st.table.sessTotal ? h.st.table.lineEnd : h.st.table.sessStart[k + 1] - 1;
          if (first > 1) cur = line(first - 1);
          if (last >= 1 && last >= first) {
            for (int64_t n = std::max<int64_t>(first, 1);
                 n < std::max<int64_t>(first, 1) + (last - first + 1); ++n) {
              cur = line(n);
              if (stops(cur)) break;
              expected += cur + "\r\n";
            }
          }
          months.trim(cur);
          if (closes(decode(cur, e))) cur.clear();
          expected += "\r\n" + cur + "\r\n\r\n\r\n";
        }
        sieve::testing::usePartsOf(workers > 1 ? 97 : 0);
        exportSessions(h.st, h.win, h.win.startMarkField());
        sieve::testing::usePartsOf(0);
        const std::string written = readFile(h.st.outputs.filPath);
        EXPECT_EQ(written, expected);
        if (firstExport.empty()) firstExport = written;
        EXPECT_EQ(written, firstExport);
      }
    }
  }
}

TEST(MarkPatterns, APatternThatDoesNotCompileFailsTheScan) {
  Harness h;
  h.source("#S a\r\nx\r\n");
  h.scan("#S", "", 0);
  ASSERT_EQ(h.st.table.sessTotal, 1);
  h.st.settings.marksAreRegex = true;
  EXPECT_THROW(h.scan("#S(", "", 0), PatternError);
  EXPECT_EQ(h.st.table.sessTotal, 1);  // the table stays
  EXPECT_THROW(h.scan("#S", "x[", 0), PatternError);
  EXPECT_EQ(h.st.table.sessTotal, 1);
}

}  // namespace
}  // namespace sieve
