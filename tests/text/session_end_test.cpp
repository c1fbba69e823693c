// SPDX-License-Identifier: GPL-3.0-or-later
// The date lines: the month tokens, the stop test and the trailer line.
#include "text/session_end.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sieve {
namespace {

// Windows-1251 bytes of the texts used below.
const std::string kMarta = "\xec\xe0\xf0\xf2\xe0";         // марта
const std::string kYanvarya = "\xff\xed\xe2\xe0\xf0\xff";  // января
const std::string kMaya = "\xec\xe0\xff";                  // мая

TEST(MonthStops, TableLengths) {
  // Bytes per token in calendar order, the closing colon included: января has six letters at one
  // byte each, so 7.
  const size_t lengths[] = {7, 8, 6, 7, 4, 5, 5, 8, 9, 8, 7, 8};
  for (size_t i = 0; i < monthTokens(Encoding::kWindows1251).size(); ++i) {
    EXPECT_EQ(monthTokens(Encoding::kWindows1251)[i].size(), lengths[i]) << i;
    EXPECT_EQ(monthTokens(Encoding::kWindows1251)[i].back(), ':');
  }
}

TEST(MonthStops, StopTest) {
  struct Case {
    std::string line, endMark;
    bool stops;
  };
  // The colon must follow the month's last letter directly, so a space between them does not stop,
  // and neither does a capital letter. The end mark is matched by case too, and an empty one stops
  // at nothing.
  const Case cases[] = {
      {"5 " + kMarta + ": news", "", true},
      {"1" + kMaya + ":x", "", true},
      {"5 " + kMarta + " news", "", false},
      {"5 " + kMarta + " : news", "", false},
      {"5 \xcc\xe0\xf0\xf2\xe0: news", "", false},  // capital М
      {"no colon here", "", false},
      {"a: b: c", "", false},
      {"END of issue", "END", true},
      {"end of issue", "END", false},
      {"anything", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(StopTest(c.endMark)(c.line), c.stops) << c.line;
  // Each token must stop both with text on either side of it and as the whole line.
  for (std::string_view token : monthTokens(Encoding::kWindows1251)) {
    EXPECT_TRUE(StopTest("")("x" + std::string(token) + "y")) << token;
    EXPECT_TRUE(StopTest("")(std::string(token))) << token;
  }
}

TEST(MonthStops, TrailerLine) {
  struct Case {
    std::string line, endMark, expected;
  };
  // The cut starts at the token's colon, so the month itself stays. With two months the earlier
  // one in the line decides, whichever order they have in the year: both orders of March and
  // January are tried. An end mark goes together with what follows it.
  const Case cases[] = {
      {"5 " + kMarta + ": news", "", "5 " + kMarta},
      {"5 " + kMarta + ": 6 " + kYanvarya + ": x", "", "5 " + kMarta},
      {"6 " + kYanvarya + ": 5 " + kMarta + ": x", "", "6 " + kYanvarya},
      {"END of issue", "END", ""},
      {"5 " + kMarta + ": END", "END", "5 " + kMarta},  // the cut removed the mark
      {"END 5 " + kMarta + ": x", "END", ""},
      {"plain line", "", "plain line"},
      {"plain line", "zzz", "plain line"},
  };
  for (const Case& c : cases) {
    // trim edits its argument in place, so it gets a copy and the message can still show the
    // original line.
    std::string line = c.line;
    StopTest(c.endMark).trim(line);
    EXPECT_EQ(line, c.expected) << c.line;
  }
}

}  // namespace
}  // namespace sieve
