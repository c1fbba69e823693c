// SPDX-License-Identifier: GPL-3.0-or-later
// The bookmarks' hashes made in the scan's pass (scanHashing,
// Bookmarks::scan) on 1, 2, 3 and 16 workers against the hashes read after
// a scan on one thread (sessionHashes), at every part size of small
// sources; and the bookmarks found again by them against those found by the
// reading after the scan, after the edits that move them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commands/bookmarks.h"
#include "commands/commands.h"
#include "session/source.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::Harness;

struct Source {
  const char* name;
  std::string bytes;
  size_t keptLineLimit = kKeptLineLimit;
};

std::vector<Source> sources() {
  const std::string longLine(3000, 'w');
  std::vector<Source> all = {
      {"CR LF, a date line, an end mark",
       "intro\r\n#S one\r\nbody\r\n5 \xec\xe0\xf0\xf2\xe0:\r\n#S two\r\nx END y\r\n#S three\r\n"
       "last\r\n"},
      {"a session a line, the last without a line end", "#S a\n#S b\n#S a\n#S b"},
      {"lines longer than a kept line", "#S " + longLine + "\n" + longLine + "\n#S b\nc\n", 64},
      {"a 0x1A ends the text",
       "#S a\r\nb\r\n\x1A"
       "after\r\n#S c\r\nd\r\n"},
      {"lone CRs", "#S a\rstill a\n#S b\r\n\r\n  \n#S c"},
  };
  std::mt19937 rng(34);
  for (int i = 0; i < 2; ++i) all.push_back({"generated", testing::generate(rng, 90, i == 1)});
  return all;
}

// The hashes of `source`'s sessions by start mark "#S" and end mark "END":
// after a scan on one thread, by the reading after it.
std::vector<SessionHash> hashesApart(const Source& s) {
  Harness h;
  h.st.settings.keptLineLimit = s.keptLineLimit;
  h.st.settings.workers = 1;
  h.source(s.bytes);
  h.scan("#S", "END", -2);
  openSource(h.st);
  std::vector<SessionHash> hashes = sessionHashes(h.st, h.win);
  h.st.source.srcFile.close();
  return hashes;
}

TEST(BookmarksDifferential, TheHashesOfTheScansPassAreThoseReadApart) {
  for (const Source& s : sources()) {
    const std::vector<SessionHash> apart = hashesApart(s);
    for (const unsigned workers : {1u, 2u, 3u, 16u}) {
      const size_t step = s.bytes.size() > 400 ? 37 : 1;
      for (size_t part = 1; part <= s.bytes.size(); part += step) {
        Harness h;
        h.st.settings.keptLineLimit = s.keptLineLimit;
        h.st.settings.workers = workers;
        h.source(s.bytes);
        h.win.fields[Field::kStartMark] = "#S";
        h.win.fields[Field::kEndMark] = "END";
        takeStartMark(h.st, h.win.entered(Field::kStartMark));
        takeEndMark(h.st, h.win.entered(Field::kEndMark));
        h.win.offset = -2;
        std::vector<SessionHash> got{1, 2, 3};  // left by an earlier use
        sieve::testing::usePartsOf(part);
        const ScanRun run = scanHashing(h.st, h.win, h.win.startMarkField(), got);
        sieve::testing::usePartsOf(0);
        const std::string where = std::string(s.name) + ", " + std::to_string(workers) +
                                  " workers, parts of " + std::to_string(part);
        ASSERT_EQ(run, workers > 1 ? ScanRun::kShared : ScanRun::kOneThread) << where;
        ASSERT_EQ(got, run == ScanRun::kShared ? apart : std::vector<SessionHash>{}) << where;
      }
    }
  }
}

// When the system makes no thread the scan reads on its own and makes no
// hashes; the bookmarks are then found by the reading after it, as on one
// thread.
TEST(BookmarksDifferential, NoThreadToBeHad) {
  Harness h;
  h.st.settings.workers = 3;
  h.source(sources()[0].bytes);
  h.win.fields[Field::kStartMark] = "#S";
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  std::vector<SessionHash> got{1};
  sieve::testing::usePartsOf(7);
  sieve::testing::limitThreads(0);
  const ScanRun run = scanHashing(h.st, h.win, h.win.startMarkField(), got);
  sieve::testing::limitThreads(-1);
  sieve::testing::usePartsOf(0);
  EXPECT_EQ(run, ScanRun::kOneThread);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(h.st.table.sessTotal, 3);
}

// A digest of 600 sessions, repeated texts among them, after an edit: the
// sessions (from 0) `changed` and `alsoChanged` changed, `removed` left
// out, `above` new ones at the start.
std::string digest(int above, int changed, int removed, int alsoChanged = -1) {
  std::string text;
  for (int i = 0; i < above; ++i) text += "#S new " + std::to_string(i) + "\nx\n";
  for (int i = 0; i < 600; ++i) {
    if (i == removed) continue;
    const bool edited = i == changed || i == alsoChanged;
    // The first 450 repeat a text every 150 sessions; the others are their
    // own.
    text += "#S " + (i < 450 ? std::to_string(i % 150) : "u" + std::to_string(i)) +
            (edited ? "!" : "") + "\nbody\r\n";
    if (i % 13 == 0) text += "1 \xec\xe0\xf0\xf2\xe0: after\n";
  }
  return text;
}

struct Edit {
  const char* name;
  bool goneBefore;  // session 453's bookmark gone by an edit before this one
  int above, changed, removed;
  bool goneStays = true;  // session 453 keeps its changed text
};

// Bookmarks set on a digest (every 9th session from 3 on), found again after
// it was edited, once by the hashes of the scan's pass and once by the
// reading after a scan: they land on the same sessions with the same tally.
// The pass hashes where every session's text is read anyway (a bookmark
// gone before, which no shift of the table finds): then the window hears of
// no reading after the scan.
TEST(BookmarksDifferential, FoundAgainByTheScansHashesAsByTheReadingApart) {
  const Edit edits[] = {
      {"sessions inserted at the start", true, 7, -1, -1},
      {"another bookmarked session changed", true, 0, 497, -1},
      {"a session removed, one inserted", true, 1, -1, 44},
      {"the gone session's text back", true, 2, -1, -1, false},
      {"unchanged since", true, 0, -1, -1},
      {"inserted at the start, none gone before", false, 7, -1, -1},
      {"a session changed, none gone before", false, 0, 497, -1},
  };
  for (const Edit& e : edits) {
    for (const unsigned workers : {1u, 2u, 3u, 16u}) {
      const std::string where = std::string(e.name) + ", " + std::to_string(workers) + " workers";
      const auto placedAfter = [&](bool inPass, BookmarksPlaced& placed, bool& readAfter) {
        Harness h;
        h.st.settings.workers = workers;
        h.source(digest(0, -1, -1));
        h.scan("#S");
        const std::string folder = h.dir.file("state");
        {
          Bookmarks marks(folder);
          marks.place(h.st, h.win);
          for (int64_t k = 3; k <= 600; k += 9) marks.toggle(h.st, k);
        }
        int gone = -1;
        if (e.goneBefore) {
          // Session 453 (452 from 0), bookmarked, changed: its bookmark is
          // gone.
          gone = 452;
          h.source(digest(0, -1, -1, gone));
          h.scan("#S");
          Bookmarks marks(folder);
          EXPECT_EQ(marks.place(h.st, h.win).relocation.lost, 1) << where;
        }
        const bool unchanged = e.above == 0 && e.changed < 0 && e.removed < 0 && e.goneStays;
        if (!unchanged) h.source(digest(e.above, e.changed, e.removed, e.goneStays ? gone : -1));
        Bookmarks marks(folder);
        sieve::testing::usePartsOf(997);
        if (inPass) {
          marks.scan(h.st, h.win, h.win.startMarkField());
        } else {
          sieve::scan(h.st, h.win, h.win.startMarkField());
        }
        sieve::testing::usePartsOf(0);
        h.win.progress.clear();
        placed = marks.place(h.st, h.win);
        readAfter = !h.win.progress.empty();
        return std::pair(marks.sessions(), marks.gone());
      };
      BookmarksPlaced apart, inPass;
      bool readApart = false, readInPass = false;
      const auto byReading = placedAfter(false, apart, readApart);
      const auto byPass = placedAfter(true, inPass, readInPass);
      ASSERT_EQ(byPass.first, byReading.first) << where;
      ASSERT_EQ(byPass.second.size(), byReading.second.size()) << where;
      EXPECT_EQ(inPass.relocation.moved, apart.relocation.moved) << where;
      EXPECT_EQ(inPass.relocation.lost, apart.relocation.lost) << where;
      EXPECT_EQ(inPass.relocation.back, apart.relocation.back) << where;
      EXPECT_EQ(inPass.allRead, apart.allRead) << where;
      EXPECT_EQ(inPass.read, apart.read) << where;
      EXPECT_EQ(readApart, apart.allRead) << where;
      // Read again after the scan's pass only where it made no hashes.
      const bool hashedInPass = workers > 1 && e.goneBefore && apart.read;
      EXPECT_EQ(readInPass, apart.allRead && !hashedInPass) << where;
    }
  }
}

}  // namespace
}  // namespace sieve
