// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "io/error.h"
#include "tests/harness.h"
#include "text/text_errors.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::markedLines;
using Lines = std::vector<std::string>;

// Five sessions on lines 2, 4, 6, 8, 10 of 11 lines.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    h.sourceLines(markedLines(11, {2, 4, 6, 8, 10}));
    h.scan("#S");
  }
  // goTo empties the field once the text converts to a number, even one outside the table; text
  // that does not convert stays in it.
  void go(const std::string& typed) {
    h.win.fields[Field::kGoToNumber] = typed;
    goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  }
  Harness h;
};

// The refused step keeps the view and appends an empty line and the last line read. The first
// display already ended with such a pair, so "L4 #S", which closed session 1, stands three times.
TEST_F(Navigation, PreviousOnSessionOneAddsTheTrailerAfterTheNotice) {
  showPrevious(h.st, h.win);
  EXPECT_EQ(h.win.messages, (Lines{"There was the first session !!!"}));
  EXPECT_EQ(h.win.view, (Lines{"L2 #S", "L3", "L4 #S", "", "L4 #S", "", "L4 #S"}));
  EXPECT_EQ(h.st.table.sessNum, 1);
  EXPECT_EQ(h.sNum(), "1");
}

// The short window stops before the next mark: session 2 gives L4 and L5, then the trailer repeats
// L5.
TEST_F(Navigation, NextWalksWithTheShortWindow) {
  showNext(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"L4 #S", "L5", "", "L5"}));
  EXPECT_EQ(h.sNum(), "2");
  EXPECT_EQ(h.total(), "5");
}

// From 4 of 5 the step lands on the last session, whose own display gives two lines and three
// blanks; the step's trailer adds two more, blank because the current line is empty at the end of
// the file.
TEST_F(Navigation, NextOnTheNextToLastDelegatesAndRepeatsTheTrailer) {
  go("4");
  showNext(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"L10 #S", "L11", "", "", "", "", ""}));
  EXPECT_EQ(h.st.table.sessNum, 5);
  EXPECT_EQ(h.sNum(), "5");
}

TEST_F(Navigation, NextOnTheLastSession) {
  showLast(h.st, h.win);
  // A planted text shows that the trailer takes curLine as it stands; otherwise its entry would be
  // one more blank.
  h.st.table.curLine.text = "last read";
  showNext(h.st, h.win);
  EXPECT_EQ(h.win.messages, (Lines{"There was the last session !!!"}));
  EXPECT_EQ(h.win.view, (Lines{"L10 #S", "L11", "", "", "", "", "last read"}));
}

TEST_F(Navigation, GoToShortWindowAndDelegations) {
  go("3");
  EXPECT_EQ(h.win.view, (Lines{"L6 #S", "L7", "", "L7"}));
  EXPECT_EQ(h.sNum(), "3");
  EXPECT_EQ(h.win.fields[Field::kGoToNumber], "");

  go("");  // shows the session sessNum names again
  EXPECT_EQ(h.win.view, (Lines{"L6 #S", "L7", "", "L7"}));

  h.win.offset = 1;  // only the first-session display takes it
  go("1");
  EXPECT_EQ(h.win.view, (Lines{"L3", "L4 #S", "", "L4 #S", "", "L4 #S"}));
  EXPECT_EQ(h.st.table.lineOffset, 1);

  // The offset taken with session 1 stays in the table's lineOffset, so sessions 5 and 2 lose
  // their first line too.
  go("5");
  EXPECT_EQ(h.win.view, (Lines{"L11", "", "", "", "", ""}));

  // Both prefixes mean hexadecimal: $2 is 2 and 0x0A is 10, which sessNum takes although the table
  // ends at 5.
  go("$2");
  EXPECT_EQ(h.win.view, (Lines{"L5", "", "L5"}));
  go("0x0A");
  EXPECT_EQ(h.st.table.sessNum, 10);
}

TEST_F(Navigation, GoToOutsideTheTable) {
  struct Case {
    std::string typed;
    std::string shown;
  };
  const Case cases[] = {{"0", "0"}, {"-4", "-4"}, {"6", "6"}, {"2147483647", "2147483647"}};
  for (const Case& c : cases) {
    // Taken anew each round, since every refusal leaves the view two entries longer.
    const Lines before = h.win.view;
    h.win.messages.clear();
    h.st.table.curLine.text = "kept";
    go(c.typed);
    EXPECT_EQ(h.win.messages, (Lines{"This session not exist !!!"})) << c.typed;
    Lines expected = before;
    expected.insert(expected.end(), {"", "kept"});
    EXPECT_EQ(h.win.view, expected) << c.typed;
    EXPECT_EQ(h.sNum(), c.shown);
    EXPECT_EQ(h.win.fields[Field::kGoToNumber], "");
  }
}

// A refused number still becomes sessNum, and the next step counts from it: 7 goes to 8, -2 to -3.
TEST_F(Navigation, CountingOnFromANumberOutsideTheTable) {
  go("7");
  showNext(h.st, h.win);  // 7 is neither 4 nor 5: the short window of 8
  EXPECT_EQ(h.st.table.sessNum, 8);
  go("-2");
  showPrevious(h.st, h.win);  // slots -3 and -2 read as 0
  EXPECT_EQ(h.st.table.sessNum, -3);
  EXPECT_EQ(h.sNum(), "-3");
}

// The conversion throws before goTo touches the session, the view or the field. A trailing space
// is enough to fail it.
TEST_F(Navigation, GoToWithTextThatIsNoNumberChangesNothing) {
  for (const std::string typed : {"12abc", "1.5", "3 ", "x"}) {
    const Lines before = h.win.view;
    h.win.fields[Field::kGoToNumber] = typed;
    try {
      goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
      ADD_FAILURE() << typed;
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + typed + "' is not a valid integer value");
    }
    EXPECT_EQ(h.st.table.sessNum, 1);
    EXPECT_EQ(h.win.view, before);
    EXPECT_EQ(h.win.fields[Field::kGoToNumber], typed);
  }
}

// Session 1 is both first and last here, and the check for the last one wins.
TEST(NavigationOneSession, GoToOneUsesTheLastSessionDisplay) {
  Harness h;
  h.sourceLines({"#S a", "b"});
  h.scan("#S");
  h.win.offset = 1;
  h.win.fields[Field::kGoToNumber] = "1";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  EXPECT_EQ(h.st.table.lineOffset, 0) << "the last-session display does not read the offset";
  EXPECT_EQ(h.win.view, (Lines{"#S a", "b", "", "", "", "", ""}));
}

TEST(NavigationFailures, FailingOpenLeavesSessNum) {
  Harness h;
  h.sourceLines(markedLines(11, {2, 4, 6, 8, 10}));
  h.scan("#S");
  std::filesystem::remove(h.st.source.srcPath);
  EXPECT_THROW(showNext(h.st, h.win), IoError);
  EXPECT_EQ(h.st.table.sessNum, 1);
  // Session 1 would end in the first-session notice; from 3 the step back has to open the file.
  h.st.table.sessNum = 3;
  EXPECT_THROW(showPrevious(h.st, h.win), IoError);
  EXPECT_EQ(h.st.table.sessNum, 3);
}

}  // namespace
}  // namespace sieve
