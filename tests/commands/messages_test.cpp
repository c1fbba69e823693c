// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own texts: the error box's full stop, the notices.
#include "commands/messages.h"

#include <gtest/gtest.h>

namespace sieve {
namespace {

TEST(ErrorBox, FullStopRule) {
  EXPECT_EQ(errorBoxText("File not found"), "File not found.");
  EXPECT_EQ(errorBoxText("I/O error 32"), "I/O error 32.");
  EXPECT_EQ(errorBoxText("ends with a stop."), "ends with a stop.");
  EXPECT_EQ(errorBoxText("ends with !"), "ends with !");
  EXPECT_EQ(errorBoxText(""), "");
  EXPECT_EQ(errorBoxText("'\xe0' is not a valid integer value"),
            "'\xe0' is not a valid integer value.");
}

// Each notice comes with its text and says which it is: the tool tells
// them apart by that value alone.
TEST(Notices, TextAndValue) {
  const struct {
    Notice notice;
    std::string_view text;
  } cases[] = {
      {Notice::kNoStartMark, "Please input START MARK first !!!"},
      {Notice::kFirstSession, "There was the first session !!!"},
      {Notice::kLastSession, "There was the last session !!!"},
      {Notice::kNoSuchSession, "This session not exist !!!"},
      {Notice::kNothingToDelete, "What the hell shall I do with the file ?!!!"},
  };
  for (const auto& c : cases) {
    const ShownText t = noticeText(c.notice);
    EXPECT_EQ(t.raw(), c.text);
    EXPECT_EQ(t.notice(), c.notice);
  }
  EXPECT_EQ(ShownText("There was the last session !!!").notice(), Notice::kNone)
      << "a text that reads like a notice is none";
}

}  // namespace
}  // namespace sieve
