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
  h.st.workers = 1;
  h.scan("#S", "", -3);
  openSource(h.st);
  const std::vector<SessionHash> one = sessionHashes(h.st, h.win);
  h.st.srcFile.close();
  for (const unsigned workers : {2u, 3u, 16u}) {
    SCOPED_TRACE(workers);
    sieve::testing::usePartsOf(4096);
    h.st.workers = workers;
    h.scan("#S", "", -3);
    openSource(h.st);
    EXPECT_EQ(sessionHashes(h.st, h.win), one);
    h.st.srcFile.close();
    sieve::testing::usePartsOf(0);
  }
}

}  // namespace
}  // namespace sieve
