// SPDX-License-Identifier: GPL-3.0-or-later
// The export of the first session of each text, which makes the sessions'
// identities as it writes them, on one thread and shared among 2, 3 and 16
// workers in parts of a few bytes (so repeats lie across the parts'
// boundaries), against the export of the list the repeats' own pass keeps
// (firstOfEachText, then exportSelected), in several encodings.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/repeats.h"
#include "tests/fixtures.h"
#include "tests/harness.h"
#include "tests/test_env.h"
#include "text/encoding.h"

namespace sieve {
namespace {

using testing::Harness;

// What an export left.
struct Exported {
  std::string file, error;
  std::vector<std::string> messages;
  int64_t leftOut = 0;
  bool operator==(const Exported&) const = default;
};

void PrintTo(const Exported& e, std::ostream* os) {
  *os << "left out " << e.leftOut << ", error \"" << e.error << "\", file:\n" << e.file;
}

// The reference: the scan, the repeats' pass, the export of its list; or
// the export that makes the identities as it writes.
enum class Way { kRepeatsFirst, kAsWritten };

struct ExportRun {
  Encoding encoding;
  std::string mark, endMark;
  int offset = 0;
  unsigned workers = 1;
  uint64_t part = 0;
  bool everyOther = false;                        // of the sessions only the odd ones, else all
  std::optional<Encoding> output = std::nullopt;  // the export's encoding, when not the source's
};

Exported exportOf(const std::string& source, const ExportRun& run, Way way) {
  testing::usePartsOf(run.part);
  Harness h;
  h.st.settings.workers = run.workers;
  h.st.settings.encoding = run.encoding;
  h.st.settings.outputGiven.encoding = run.output;
  h.win.textEncoding = run.encoding;
  h.source(source);
  Exported e;
  h.scan(run.mark, run.endMark, run.offset);
  std::vector<int64_t> only;
  for (int64_t k = 1; k <= h.st.table.sessTotal; k += run.everyOther ? 2 : 1) only.push_back(k);
  try {
    if (way == Way::kAsWritten) {
      e.leftOut = exportFirstOfEachText(h.st, h.win, h.win.startMarkField(), only);
    } else {
      Repeats r = firstOfEachText(h.st, h.win, only);
      exportSelected(h.st, h.win, h.win.startMarkField(), r.kept);
      e.leftOut = r.leftOut;
    }
    e.file = testing::readFile(h.st.outputs.filPath);
  } catch (const Error& err) {
    e.error = err.message();
  }
  e.messages = h.win.messages;
  testing::usePartsOf(0);
  return e;
}

// Sessions of a few texts, each repeated in another case, with ё for е or
// more spaces, some ended by a date line or the end mark: Windows-1251.
std::string repeatingSource(std::mt19937& rng, int sessions) {
  const std::vector<std::string> texts = {
      "\xc6\xe5\xed\xe0 \xef\xf8\xeb\xe0 \xe4\xee\xec\xee\xe9",  // Жена пошла домой
      "\xd1\xee\xf1\xe5\xe4  \xf1\xea\xe0\xe7\xe0\xeb",          // Сосед  сказал
      "\xe5\xeb\xea\xe0 \xe7\xe5\xeb\xe5\xed\xe0\xff",           // елка зеленая
      "\xb8\xeb\xea\xe0 \xc7\xc5\xcb\xc5\xcd\xc0\xdf",  // ёлка ЗЕЛЕНАЯ: the one before's
      "other words",
  };
  const std::vector<std::string> ends = {"",
                                         "12 \xec\xe0\xf0\xf2\xe0: \xe8\xe7 \xef\xee\xf7\xf2\xfb",
                                         "END of it"};  // 12 марта: из почты
  std::string s = "preface\r\n";
  for (int i = 0; i < sessions; ++i) {
    const size_t t = rng() % texts.size();
    s += "\xcd\xe0\xf7\xe0\xeb\xee \xe2\xfb\xef\xf3\xf1\xea\xe0\r\n";  // Начало выпуска
    s += texts[t] + "\r\n";
    if (rng() % 3 == 0) s += "   " + texts[(t + 1) % texts.size()] + "\r\n";
    const std::string& end = ends[rng() % ends.size()];
    if (!end.empty()) s += end + "\r\n" + "after " + std::to_string(rng() % 2) + "\r\n";
  }
  return s;
}

TEST(UniqueExportDifferential, SharedOrNotItWritesWhatTheRepeatsPassKeeps) {
  std::mt19937 rng(35);
  const std::string mark = "\xcd\xe0\xf7\xe0\xeb\xee";  // Начало
  for (int round = 0; round < 3; ++round) {
    const std::string cp1251 = repeatingSource(rng, 40 + 20 * round);
    for (const Encoding e : {Encoding::kWindows1251, Encoding::kUtf8, Encoding::kKoi8R}) {
      const std::string source = testing::converted(cp1251, e);
      for (const int offset : {0, -1, 2}) {
        for (const bool everyOther : {false, true}) {
          ExportRun run{e, testing::converted(mark, e), "END", offset, 1, 0, everyOther};
          const Exported reference = exportOf(source, run, Way::kRepeatsFirst);
          ASSERT_EQ(reference.error, "");
          ASSERT_GT(reference.leftOut, 0);
          ASSERT_EQ(exportOf(source, run, Way::kAsWritten), reference)
              << "round " << round << ", " << encodingName(e) << ", offset " << offset;
          for (const unsigned workers : {2u, 3u, 16u}) {
            for (const uint64_t part : {uint64_t{5}, uint64_t{64}, uint64_t{700}}) {
              run.workers = workers;
              run.part = part;
              ASSERT_EQ(exportOf(source, run, Way::kAsWritten), reference)
                  << "round " << round << ", " << encodingName(e) << ", offset " << offset << ", "
                  << workers << " workers, parts of " << part;
            }
          }
        }
      }
    }
  }
}

// A line the export's encoding cannot hold, after many repeats a worker
// wrote and the calling thread dropped: the failure names the line of the
// export one thread writes, not one counting the dropped sessions' lines.
TEST(UniqueExportDifferential, AnUnconvertibleLineIsNamedAsInTheExportWritten) {
  std::string source;
  for (int i = 0; i < 300; ++i) {
    source += "#S " + std::to_string(i % 7) + "\r\nbody " + std::to_string(i % 7) + "\r\n";
    if (i == 250) source += "a \xe2\x98\x83 here\r\n";  // U+2603, not in windows-1251
  }
  ExportRun run{Encoding::kUtf8, "#S", "", 0};
  run.output = Encoding::kWindows1251;
  const Exported reference = exportOf(source, run, Way::kRepeatsFirst);
  // Seven texts kept before the one with the line, six lines each.
  ASSERT_NE(reference.error.find("Line 45:"), std::string::npos) << reference.error;
  EXPECT_EQ(exportOf(source, run, Way::kAsWritten), reference);
  for (const unsigned workers : {2u, 3u, 16u}) {
    for (const uint64_t part : {uint64_t{64}, uint64_t{700}}) {
      run.workers = workers;
      run.part = part;
      EXPECT_EQ(exportOf(source, run, Way::kAsWritten), reference)
          << workers << " workers, parts of " << part;
    }
  }
}

// A session larger than the writer holds in memory waits in a temporary
// file until its identity is known: the first of two such is written, the
// second dropped, on one thread and shared.
TEST(UniqueExportDifferential, SessionsLargerThanTheMemoryHeldAreWrittenOrDroppedWhole) {
  std::string big;
  while (big.size() < LineWriter::kHeldInMemory + 100'000) big += "a long body line of words\r\n";
  // Sessions 3 and 6 repeat 1 and 2.
  const std::string source = "#S a\r\n" + big + "#S b\r\nsmall\r\n#S A\r\n" + big +
                             "#S c\r\nsmall\r\n#S a\r\nsmall\r\n#S B\r\nsmall\r\n";
  ExportRun run{Encoding::kWindows1251, "#S", "", 0};
  const Exported reference = exportOf(source, run, Way::kRepeatsFirst);
  ASSERT_EQ(reference.leftOut, 2);
  EXPECT_GT(reference.file.size(), big.size());
  EXPECT_LT(reference.file.size(), 2 * big.size());
  EXPECT_EQ(exportOf(source, run, Way::kAsWritten), reference);
  for (const unsigned workers : {2u, 3u}) {
    run.workers = workers;
    run.part = 4096;
    EXPECT_EQ(exportOf(source, run, Way::kAsWritten), reference) << workers << " workers";
  }
}

}  // namespace
}  // namespace sieve
