// SPDX-License-Identifier: GPL-3.0-or-later
// Texts from outside shown on a terminal or in a box: controls escaped.
#include "text/escaped.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sieve {
namespace {

TEST(Escaped, ControlsForTerminalsAndBoxes) {
  struct Case {
    const char* what;
    std::string text;
    // True spares the line feed alone: an ESC in the same text is still escaped.
    bool keepLineFeeds;
    std::string shown;
  };
  // Literals are split where a hex digit follows a hex escape, which would otherwise swallow it.
  // The text starting with NUL needs its length, 4, or it would be empty.
  const std::vector<Case> cases = {
      {"ESC and BEL",
       "a\x1b]0;x\x07"
       "b",
       false, "a\\x1b]0;x\\x07b"},
      {"NUL, TAB, CR and DEL", std::string("\0\t\r\x7f", 4), false, "\\x00\\x09\\x0d\\x7f"},
      {"a line feed, escaped", "one\ntwo", false, "one\\x0atwo"},
      {"a line feed, kept", "one\ntwo\x1b", true, "one\ntwo\\x1b"},
      {"C1 as characters",
       "\xc2\x9b"
       "2J\xc2\x80\xc2\x9f",
       false, "\\u009b2J\\u0080\\u009f"},
      {"the first character past C1 stays", "\xc2\xa0", false, "\xc2\xa0"},
      {"bytes that are no UTF-8", "a\xff\xd0", false, "a\\xff\\xd0"},
      {"Cyrillic as it is", "Файл «ж» №1", false, "Файл «ж» №1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withControlsEscaped(c.text, c.keepLineFeeds), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace sieve
