// SPDX-License-Identifier: GPL-3.0-or-later
// The hashes of the bookmarks' sessions read by workers, which tools/test
// runs under ThreadSanitizer too (label threads).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/bookmarks.h"
#include "session/source.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::Harness;

TEST(BookmarksShared, AmongWorkersTheHashesAreThoseOfOneThread) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "#S " + std::to_string(i % 7) + "\n";
    for (int j = 0; j < i % 5; ++j) text += "line " + std::to_string(j) + "\r\n";
    if (i % 11 == 0) text += "марта: day\n";
  }
  Harness h;
  h.source(text);
  h.st.settings.workers = 1;
  h.scan("#S", "", -3);
  openSource(h.st);
  const std::vector<SessionHash> one = sessionHashes(h.st, h.win);
  h.st.source.srcFile.close();
  for (const unsigned workers : {2u, 3u, 16u}) {
    SCOPED_TRACE(workers);
    sieve::testing::usePartsOf(4096);
    h.st.settings.workers = workers;
    h.scan("#S", "", -3);
    openSource(h.st);
    EXPECT_EQ(sessionHashes(h.st, h.win), one);
    h.st.source.srcFile.close();
    sieve::testing::usePartsOf(0);
  }
}

// More bookmarks than one worker looks at: their sessions are read by the
// workers, and one that no longer holds its text sends them all to the full
// reading.
TEST(BookmarksShared, ManyBookmarksLookedAtByWorkers) {
  const auto digest = [](int above, int changed) {
    std::string text;
    for (int i = 0; i < above; ++i) text += "#S new " + std::to_string(i) + "\nx\n";
    for (int i = 0; i < 700; ++i)
      text += "#S " + std::to_string(i) + (i == changed ? "!" : "") + "\nbody\n";
    return text;
  };
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    Harness h;
    h.st.settings.workers = workers;
    h.source(digest(0, -1));
    h.scan("#S");
    const std::string folder = h.dir.file("state");
    std::vector<int64_t> marked;
    {
      Bookmarks marks(folder);
      marks.place(h.st, h.win);
      for (int64_t k = 2; k <= 700; k += 2) marks.toggle(h.st, k);
      marked = marks.sessions();
    }
    ASSERT_EQ(marked.size(), 350u);
    h.source(digest(3, -1));
    h.scan("#S");
    Bookmarks moved(folder);
    const BookmarksPlaced placed = moved.place(h.st, h.win);
    EXPECT_FALSE(placed.allRead);
    EXPECT_EQ(placed.relocation.moved, 350);
    std::vector<int64_t> shifted = marked;
    for (int64_t& k : shifted) k += 3;
    EXPECT_EQ(moved.sessions(), shifted);
    // Session 600 of the first file (599 from 0) changed: it is gone, the
    // others are found by reading every session.
    h.source(digest(5, 599));
    h.scan("#S");
    Bookmarks again(folder);
    const BookmarksPlaced all = again.place(h.st, h.win);
    EXPECT_TRUE(all.allRead);
    EXPECT_EQ(all.relocation.lost, 1);
    EXPECT_EQ(all.relocation.moved, 349);
    EXPECT_EQ(again.sessions().size(), 349u);
  }
}

}  // namespace
}  // namespace sieve
