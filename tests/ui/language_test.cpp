// SPDX-License-Identifier: GPL-3.0-or-later
// The window in Russian: its own texts, the engine's messages in its boxes,
// the file dialog's and the buttons' texts that are Qt's; the title's fixed
// part and what the user typed stay as they are.
#include <QGroupBox>
#include <QLabel>

#include "l10n/translations.h"
#include "tests/ui/form_fixture.h"
#include "ui/app_title.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;

class RussianWindow : public FormTest {
 protected:
  // The language is loaded before the base class builds the window, so texts set during
  // construction are already looked up in Russian. If loading fails, the test body does not run.
  void SetUp() override {
    ASSERT_TRUE(l10n::load("ru", QStringLiteral(SIEVELINE_QM_DIR)));
    FormTest::SetUp();
  }
  // The window goes first, then the language. The application object is shared by the whole suite,
  // so a translation left loaded would reach the tests that run after this one.
  void TearDown() override {
    FormTest::TearDown();
    l10n::load("", QString());
  }
  // The base class of all buttons, so that one helper reads push buttons and the check box
  // "delEmptyBox" alike.
  QString text(const char* name) { return w<QAbstractButton>(name)->text(); }
};

TEST_F(RussianWindow, CaptionsAndHintsAreRussianTheTitleIsNot) {
  EXPECT_EQ(text("chsBtn"), "Открыть…");
  EXPECT_EQ(w("chsBtn")->toolTip(), "Выбрать файл для работы…");
  EXPECT_EQ(text("btnProceed"), "Разбить на сессии !!!");
  EXPECT_EQ(text("delEmptyBox"), "Без пустых строк");
  EXPECT_EQ(w<QLabel>("Label2")->text(), "Сдвиг начала");
  EXPECT_EQ(w<QGroupBox>("GroupBox1")->title(), "Удалить строки, содержащие текст…");
  EXPECT_EQ(w<QLabel>("Label1")->text(), "Sieveline");
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4");
}

// Boxes are checked by position, so the order of the clicks matters. The first scan lacks a start
// mark (box 0); the second succeeds silently and shows session 1, where the minus button has
// nowhere to go (1). Saving (2), going to session 7 of 2 (3) and deleting lines (4) add one box
// each.
TEST_F(RussianWindow, TheEnginesNoticesMessagesAndFailuresAreRussian) {
  const std::string src =
      dir.write("Дайджест.txt", joinLines({"head", "#S a", "x1", "#S b", "x2"}));
  choose(src);
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - Дайджест.txt");
  click("btnProceed");
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  click("MinusBtn");
  click("saveBtn");
  type("Edit3", "7");
  click("goSessBtn");
  type("EditDel", "x1");
  click("DelBtn");
  // Fatal, because the lines below index into the vector.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].text, "Сначала задайте метку начала !!!");
  EXPECT_EQ(boxes[1].text, "Это первая сессия !!!");
  EXPECT_EQ(boxes[2].text, "Файл «Дайджест.txt» отфильтрован и сохранён как «Дайджест_fil.txt» !!!");
  EXPECT_EQ(boxes[3].text, "Такой сессии нет !!!");
  EXPECT_EQ(boxes[4].text,
            "Из файла «Дайджест.txt» удалены все строки, содержащие «x1»; новый файл "
            "сохранён как «Дайджест_bak.txt» !!!");
  for (const ShownBox& b : boxes) EXPECT_EQ(b.caption, applicationTitle());

  // No file of this name is written. Choosing it and scanning add exactly one box between them,
  // the sixth, and it carries the critical icon.
  choose(dir.file("нет.txt"));
  click("btnProceed");
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[5].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[5].text, "Файл не найден.");
}

TEST_F(RussianWindow, TheKeysBoxIsRussian) {
  QTest::keyClick(form.get(), Qt::Key_F1);
  ASSERT_EQ(boxes.size(), 1u);
  for (const char* line : {"Ctrl+O: Открыть…", "Alt+End: Последняя",
                           "Enter в поле метки начала: Метка начала", "F1: этот список клавиш"}) {
    // Looks for single lines within the text, so other keys can be added to the box without
    // touching this test. The literals hold Cyrillic and need fromUtf8.
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(line))) << line << "\n"
                                                                 << boxes[0].text.toStdString();
  }
}

TEST_F(RussianWindow, QtsOwnTextsAreRussianToo) {
  // The standard button of every box, and the file dialog, are Qt's.
  QMessageBox box(QMessageBox::NoIcon, "t", "x", QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Отмена");
  // translate() returns its source text when no translation is found, so a differing result shows
  // that Qt's own catalogue is loaded, without tying the test to its wording.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "&Open"), "&Open");
}

}  // namespace
}  // namespace sieve::ui::testing
