// SPDX-License-Identifier: GPL-3.0-or-later
// A kept line's text whole, for the tests that must see it so: a cut line
// read again into the copy, as it stands or with ё as е (a ё split by the
// reader's blocks too), and as it stands again after; a kept line without a
// copy; a test that must see a line whole given a cut line as it is read.
#include <gtest/gtest.h>

#include <string>

#include "session/source.h"
#include "tests/fixtures.h"
#include "text/matcher.h"
#include "text/yo_as_e.h"

namespace sieve {
namespace {

TEST(WholeKeptLine, ACutLineAsItStandsOrWithYoAsE) {
  testing::TempDir dir;
  // The ё's two bytes stand on either side of the reader's first block.
  const std::string text = std::string(LineReader::kBlockSize - 1, 'a') + "ёЁжик";
  const std::string folded = std::string(LineReader::kBlockSize - 1, 'a') + "еЕжик";
  WorkingState st;
  st.settings.encoding = Encoding::kUtf8;
  st.source.srcPath = dir.write("src.txt", "короткий ёж\n" + text + "\n");
  st.settings.keptLineLimit = 40;
  openSource(st);
  KeptLine shortLine, longLine;
  readKept(st, shortLine);
  readKept(st, longLine);
  ASSERT_FALSE(shortLine.cut);
  ASSERT_TRUE(longLine.cut);
  const YoAsE yo(Encoding::kUtf8);
  {
    WholeKeptLine whole(st, longLine);
    EXPECT_TRUE(whole.text() == text);
    EXPECT_TRUE(whole.yoAsE(yo) == folded);
    EXPECT_TRUE(whole.text() == text);
  }
  WholeKeptLine kept(st, shortLine);
  EXPECT_EQ(kept.text(), "короткий ёж");
  EXPECT_EQ(kept.yoAsE(yo), "короткий еж");
  EXPECT_EQ(kept.text(), "короткий ёж");

  // A pattern sees the cut line whole as it is read, in any case with ё as
  // е, the anchors at the line's ends only.
  for (const auto& [pattern, ignoreCase, holds] :
       {std::tuple{"^a+ёЁжик$", false, true}, std::tuple{"^a+еежик$", true, true},
        std::tuple{"^a+еежик$", false, false}, std::tuple{"^жик", false, false}}) {
    SCOPED_TRACE(pattern);
    const TermTest test(pattern, Encoding::kUtf8, ignoreCase, true);
    st.source.srcFile.seek(longLine.start);
    KeptLine line;
    EXPECT_EQ(readKept(st, line, &test), holds);
    EXPECT_EQ(line.length, longLine.length);
  }
}

}  // namespace
}  // namespace sieve
