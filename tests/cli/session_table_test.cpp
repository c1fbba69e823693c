// SPDX-License-Identifier: GPL-3.0-or-later
// The session table as `scan` prints it: the same rows on one thread, among
// workers (many ranges of rows), and when no worker thread can be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/session_list.h"
#include "parallel/ordered_work.h"
#include "session/state.h"
#include "tests/test_env.h"

namespace sieve::cli {
namespace {

std::string printed(const WorkingState& st) {
  std::FILE* f = std::tmpfile();
  printSessions(st, f);
  std::string all(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  all.resize(std::fread(all.data(), 1, all.size(), f));
  std::fclose(f);
  return all;
}

TEST(CliSessionTable, TheRowsAreTheSameHoweverTheyAreFormatted) {
  WorkingState st;
  st.settings.encoding = Encoding::kUtf8;
  const int64_t sessions = 100'003;  // ranges of rows, the last one short
  for (int64_t k = 1; k <= sessions; ++k) st.table.sessStart.set(k, 3 * k + 1);
  st.table.sessTotal = sessions;
  st.table.lineEnd = 3 * sessions + 5;

  std::string expected = "sessions: 100003\nlines: 300013\nencoding: UTF-8\n";
  for (int64_t k = 1; k <= sessions; ++k) {
    expected += std::to_string(k) + "\t" + std::to_string(3 * k + 1) + "\n";
  }
  st.settings.workers = 1;
  EXPECT_EQ(printed(st), expected);
  st.settings.workers = 7;
  EXPECT_EQ(printed(st), expected);
  sieve::testing::limitThreads(0);
  EXPECT_EQ(printed(st), expected) << "no worker thread";
  sieve::testing::limitThreads(-1);

  st.table.sessTotal = 0;
  EXPECT_EQ(printed(st), "sessions: 0\nlines: 300013\nencoding: UTF-8\n");
}

}  // namespace
}  // namespace sieve::cli
