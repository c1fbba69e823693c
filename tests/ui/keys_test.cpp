// SPDX-License-Identifier: GPL-3.0-or-later
// The keys: each is the click of a button, and does nothing while that
// button is disabled; F1 lists them.
#include "tests/ui/form_fixture.h"
#include "ui/app_title.h"

namespace sieve::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::sieve::testing::joinLines;
using ::sieve::testing::readFile;

const std::string kThreeSessions = joinLines({"head", "#S a", "x1", "#S b", "x2", "#S c", "x3"});

class Keys : public FormTest {
 protected:
  // A key pressed where the focus is, as the keyboard does it.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
  }
  // Enter in a field: the main key or the keypad's.
  void enterIn(const char* name, bool keypad = false) {
    w(name)->setFocus();
    if (keypad)
      press(Qt::Key_Enter, Qt::KeypadModifier);
    else
      press(Qt::Key_Return);
  }
  QString sessionShown() { return w<QLineEdit>("sNumEdit")->text(); }
};

TEST_F(Keys, EachKeyIsTheClickOfItsButton) {
  const std::string src = dir.write("src.txt", kThreeSessions);
  type("Edit1", "#S");
  enterIn("Edit1");
  EXPECT_EQ(st().settings.startMark, "#S");
  type("Edit2", "x2");
  enterIn("Edit2", true);
  EXPECT_EQ(st().settings.endMark, "x2");
  type("Edit2", "");
  enterIn("Edit2");
  EXPECT_EQ(st().settings.endMark, "");

  w("chsBtn")->setFocus();
  answer(src);
  press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(st().source.srcPath, src);

  click("btnProceed");
  ASSERT_EQ(sessionShown(), "1");
  // From the view, where a display leaves the focus, and from a field.
  EXPECT_EQ(QApplication::focusWidget(), w("Memo1"));
  const std::pair<Qt::Key, const char*> moves[] = {
      {Qt::Key_End, "3"}, {Qt::Key_Left, "2"}, {Qt::Key_Home, "1"}, {Qt::Key_Right, "2"}};
  for (const auto& [key, shown] : moves) {
    press(key, Qt::AltModifier);
    EXPECT_EQ(sessionShown(), shown) << shown;
  }
  w("Edit2")->setFocus();
  press(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(sessionShown(), "3");

  type("Edit3", "1");
  enterIn("Edit3");
  EXPECT_EQ(sessionShown(), "1");
  type("Edit3", "2");
  enterIn("Edit3", true);
  EXPECT_EQ(sessionShown(), "2");

  type("EditDel", "x1");
  enterIn("EditDel");
  EXPECT_EQ(readFile(dir.file("src_bak.txt")),
            joinLines({"head", "#S a", "#S b", "x2", "#S c", "x3"}));
  EXPECT_EQ(boxes.size(), 1u);  // the cleaned copy's closing message

  press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(Keys, DisabledCommandsIgnoreTheirKeys) {
  // No file yet: the session keys would fail on the missing source.
  for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right}) {
    press(key, Qt::AltModifier);
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(sessionShown(), "");

  // A file, and the criteria taken away again: the clean button is
  // disabled, and would only complain.
  choose(dir.write("src.txt", kThreeSessions));
  type("EditDel", "x");
  type("EditDel", "");
  ASSERT_FALSE(w("DelBtn")->isEnabled());
  enterIn("EditDel");
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(fs::exists(dir.file("src_bak.txt")));
}

// The offset field keeps its own Enter: a beep, and no command.
TEST_F(Keys, EnterInTheOffsetFieldRunsNothing) {
  choose(dir.write("src.txt", kThreeSessions));
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  click("PlusBtn");
  ASSERT_EQ(sessionShown(), "2");
  spin()->setValue(3);
  spin()->editor()->setFocus();
  press(Qt::Key_Return);
  press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(sessionShown(), "2");
  EXPECT_EQ(spin()->text(), "3");
  EXPECT_EQ(st().table.lineOffset, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(QApplication::focusWidget(), spin()->editor());
}

TEST_F(Keys, F1ListsTheKeysInThePlainBox) {
  press(Qt::Key_F1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes[0].caption, applicationTitle());
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_TRUE(boxes[0].okIsDefaultAndEscape);
  const QString text = boxes[0].text;
  for (const char* line :
       {"Ctrl+O: Choose file", "Ctrl+Q: Exit", "Alt+Home: First Session", "Alt+End: Last Session",
        "Alt+Left: the previous session (-)", "Alt+Right: the next session (+)",
        "Ctrl+Shift+S: Remember marks", "F9: the session list, shown or hidden",
        "Ctrl++: a larger font in the session view", "Ctrl+-: a smaller font in the session view",
        "Ctrl+0: the session view's font as at first",
        "F8: back to the session offered after a scan", "start mark field: Start mark",
        "end mark field: End mark", "\"Go to session No. :\": Let's go !",
        "text to delete: Save to file *_bak.txt", "F1: these keys"}) {
    EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
  }
  EXPECT_TRUE(st().source.srcPath.empty());
}

}  // namespace
}  // namespace sieve::ui::testing
