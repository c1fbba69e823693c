// SPDX-License-Identifier: GPL-3.0-or-later
// The first line offset field: what it lets in, what its text is worth,
// the arrows and the Up/Down keys, and the clamp when the focus leaves.
#include <QClipboard>
#include <QToolButton>

#include "tests/ui/form_fixture.h"

namespace sieve::ui::testing {
namespace {

// kLeave has no input of its own: it moves the focus away by clicking another control.
enum Op { kType, kKey, kSelectAll, kPaste, kUpArrow, kDownArrow, kLeave };

// `text` matters to kType and kPaste, `key` to kKey; the other operations ignore both.
struct Step {
  Op op;
  QString text = {};
  Qt::Key key = Qt::Key_unknown;
};

// One row of the table: the starting text, the steps done on it with the field focused, and what
// must be left. Text and value are separate because they can differ: "x" stays in the field yet is
// worth -7.
struct Case {
  const char* what;
  QString start;
  std::vector<Step> steps;
  QString text;  // the field's text after the steps
  int value;     // what a command reads then
};

// The range is -7 to 7, and text that is no number is worth -7. Typing and pasting are held to one
// character, while the arrows can write two, as in "-1". An arrow steps from the worth of the text
// and then clamps: from the empty field -7 + 1 gives -6, from "9" the sum 10 gives 7. Leaving
// clamps numbers only, so "9" becomes "7" but "-" stays.
const Case kCases[] = {
    {"a digit into the empty field", "", {{kType, "5"}}, "5", 5},
    {"one character at most", "0", {{kType, "5"}}, "0", 0},
    {"a digit replaces the selection", "0", {{kSelectAll}, {kType, "5"}}, "5", 5},
    {"a letter is refused", "", {{kType, "a"}}, "", -7},
    {"a space is refused", "", {{kType, " "}}, "", -7},
    {"Enter only beeps", "3", {{kKey, {}, Qt::Key_Return}}, "3", 3},
    {"a minus alone is worth the lower bound", "", {{kType, "-"}}, "-", -7},
    {"a plus alone is worth the lower bound", "", {{kType, "+"}}, "+", -7},
    {"the decimal separator is let in", "", {{kType, "."}}, ".", -7},
    {"the empty field is worth the lower bound", "5", {{kKey, {}, Qt::Key_Backspace}}, "", -7},
    {"a paste is cut to one character", "", {{kPaste, "42"}}, "4", 4},
    {"a pasted letter is not checked", "", {{kPaste, "x"}}, "x", -7},
    {"a paste into the full field inserts nothing", "0", {{kPaste, "5"}}, "0", 0},
    {"a typed 9 counts while focused", "", {{kType, "9"}}, "9", 9},
    {"a typed 9 becomes 7 when the focus leaves", "", {{kType, "9"}, {kLeave}}, "7", 7},
    {"an 8 becomes 7 when the focus leaves", "8", {{kLeave}}, "7", 7},
    {"a minus alone stays when the focus leaves", "-", {{kLeave}}, "-", -7},
    {"the up arrow on 7 stays 7", "7", {{kUpArrow}}, "7", 7},
    {"the down arrow on -7 stays -7", "-7", {{kDownArrow}}, "-7", -7},
    {"the up arrow on the empty field gives -6", "", {{kUpArrow}}, "-6", -6},
    {"the up arrow on 9 gives 7", "9", {{kUpArrow}}, "7", 7},
    {"the up arrow on a pasted letter gives -6", "x", {{kUpArrow}}, "-6", -6},
    {"the down arrow writes two characters", "0", {{kDownArrow}}, "-1", -1},
    {"typing into two characters is refused", "0", {{kDownArrow}, {kType, "2"}}, "-1", -1},
    {"the Up key steps up", "3", {{kKey, {}, Qt::Key_Up}}, "4", 4},
    {"the Down key steps down", "0", {{kKey, {}, Qt::Key_Down}}, "-1", -1},
    {"the Up key clamps", "9", {{kKey, {}, Qt::Key_Up}}, "7", 7},
};

class OffsetFieldRules : public FormTest {
 protected:
  // Keys go to the inner line edit and arrow steps are real mouse clicks on the buttons, so the
  // field's own event handling is exercised and not just its setters.
  void run(const Step& s) {
    OffsetField* field = spin();
    QLineEdit* f = field->editor();
    switch (s.op) {
      case kType: QTest::keyClicks(f, s.text); break;
      case kKey: QTest::keyClick(f, s.key); break;
      case kSelectAll: QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier); break;
      case kPaste:
        // Goes through the application's clipboard and Ctrl+V, because a paste follows other rules
        // than typing: "x" is refused when typed but let in when pasted.
        QApplication::clipboard()->setText(s.text);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        break;
      case kUpArrow: QTest::mouseClick(field->upArrow(), Qt::LeftButton); break;
      case kDownArrow: QTest::mouseClick(field->downArrow(), Qt::LeftButton); break;
      case kLeave: click("begBtn"); break;
    }
  }
};

TEST_F(OffsetFieldRules, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OffsetField* f = spin();
    QTest::mouseClick(f->editor(), Qt::LeftButton, {}, QPoint(5, f->height() / 2));
    ASSERT_TRUE(f->hasFocus());
    // Set directly, as starts such as "-7" or "x" could not be typed into the field.
    f->setText(c.start);
    for (const Step& s : c.steps) run(s);
    EXPECT_EQ(f->text(), c.text);
    // Unless the last step was kLeave, the field still has the focus here, which is why a typed 9
    // is expected to count as 9.
    EXPECT_EQ(form->offsetValue(), c.value);
    click("begBtn");  // leave the field for the next case
  }
}

TEST_F(OffsetFieldRules, ArrowsTakeNoFocus) {
  QLineEdit* edit1 = w<QLineEdit>("Edit1");
  edit1->setFocus();
  QTest::mouseClick(spin()->upArrow(), Qt::LeftButton);
  // One step up gives 1, so a new window's field starts at 0; an empty one would have given -6.
  EXPECT_EQ(spin()->text(), "1");
  EXPECT_TRUE(edit1->hasFocus());
  EXPECT_EQ(spin()->editor()->focusPolicy(), Qt::ClickFocus);  // a click into its text, never Tab
}

TEST_F(OffsetFieldRules, AHeldArrowRepeatsItsStep) {
  QToolButton* up = spin()->upArrow();
  EXPECT_TRUE(up->autoRepeat());
  EXPECT_EQ(up->autoRepeatDelay(), 400);
  EXPECT_EQ(up->autoRepeatInterval(), 100);
  EXPECT_EQ(spin()->downArrow()->autoRepeatDelay(), 400);
  EXPECT_EQ(spin()->downArrow()->autoRepeatInterval(), 100);

  spin()->setText("-7");
  QTest::mousePress(up, Qt::LeftButton);
  QTest::qWait(1000);
  // The hold of 1000 ms covers the 400 ms delay and several 100 ms repeats. A single click would
  // end at -6; asking for just -4, three steps, leaves room for a slow machine.
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_GE(spin()->value(), -4);  // more steps than the one click
}

// The field clamps before the pressed button's handler reads it.
TEST_F(OffsetFieldRules, ACommandReadsTheClampedValue) {
  choose(dir.write("a.txt", "#S\r\nx\r\n"));
  type("Edit1", "#S");
  click("begBtn");
  QLineEdit* f = spin()->editor();
  QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(5, f->height() / 2));
  f->clear();
  QTest::keyClicks(f, "9");
  // Pressing the button takes the focus from the field first, which turns 9 into 7; the handler,
  // run on release, then stores 7 in the table.
  click("firstBtn");
  EXPECT_EQ(st().table.lineOffset, 7);
  EXPECT_EQ(f->text(), "7");

  QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(5, f->height() / 2));
  f->clear();
  // Empty text is not a number to clamp, so leaving does not rewrite it, yet the command still
  // reads it as -7.
  click("firstBtn");
  EXPECT_EQ(st().table.lineOffset, -7);  // the empty field
  EXPECT_EQ(f->text(), "");
}

}  // namespace
}  // namespace sieve::ui::testing
