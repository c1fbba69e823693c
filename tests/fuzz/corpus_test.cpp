// SPDX-License-Identifier: GPL-3.0-or-later
// Replays the fuzz targets' corpus with the comparisons the targets make.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "text/session_end.h"
#include "tests/fuzz/checks.h"
#include "tests/fuzz/models.h"

namespace sieve::fuzz {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(std::string_view);

void replay(const std::string& target, Check check) {
  const fs::path dir = fs::path(SIEVELINE_CORPUS_DIR) / target;
  int inputs = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(check(bytes.str()), "") << e.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << dir;
}

TEST(FuzzCorpus, Reader) { replay("reader", checkReader); }
TEST(FuzzCorpus, Number) { replay("number", checkNumber); }
TEST(FuzzCorpus, Stops) { replay("stops", checkStops); }

// The model spells the month names out; the engine's table must hold the
// same bytes in the same order.
TEST(FuzzModel, MonthTokensMatchTheEngine) {
  ASSERT_EQ(model::monthTokens().size(), monthTokens(Encoding::kWindows1251).size());
  for (size_t i = 0; i < monthTokens(Encoding::kWindows1251).size(); ++i) {
    EXPECT_EQ(model::monthTokens()[i], monthTokens(Encoding::kWindows1251)[i]) << "month " << i + 1;
  }
}

}  // namespace
}  // namespace sieve::fuzz
