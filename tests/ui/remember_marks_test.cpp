// SPDX-License-Identifier: GPL-3.0-or-later
// "Remember marks": the marks in effect saved as the chosen file's preset,
// after a confirmation, in a presets file whose other bytes stay as they
// were; and the presets file's problems told once.
#include "presets/precedence.h"
#include "presets/preset_edit.h"
#include "presets/preset_text.h"
#include "tests/ui/form_fixture.h"

namespace sieve::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::sieve::testing::PresetFolders;
using ::sieve::testing::readFile;

class RememberMarks : public FormTest {
 protected:
  // Ctrl+Shift+S where the focus is; its confirmation, if one comes, is
  // answered with Save or Cancel.
  void remember(bool save) {
    const auto record = form->modals().runBox;
    form->modals().runBox = [record, save](QMessageBox& box) {
      record(box);
      if (box.objectName() == QStringLiteral("rememberBox")) {
        box.button(save ? QMessageBox::Save : QMessageBox::Cancel)->click();
      }
    };
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), Qt::Key_S,
                    Qt::ControlModifier | Qt::ShiftModifier);
    form->modals().runBox = record;
  }
  // As typed (set whole: QTest types ASCII only) and taken with the buttons.
  void takeMarks(const QString& start, const QString& end, int offset) {
    w<QLineEdit>("Edit1")->setText(start);
    click("begBtn");
    w<QLineEdit>("Edit2")->setText(end);
    click("endBtn");
    spin()->setValue(offset);
  }

  PresetFolders folders;  // before the window, which reads them
};

const std::string kCommented =
    "# My own digests.\n"
    "[[preset]]\n"
    "file = \"weekly-*.txt\"  # every week's\n"
    "start = \"Week\"\n"
    "\n"
    "[[preset]]\n"
    "file = \"digest \\\\[1].txt\"\n"
    "start = \"old\"\n"
    "offset = 2\n"
    "# the end of my presets\n";

TEST_F(RememberMarks, ReplacesTheNamesEntryAndKeepsEveryOtherByte) {
  folders.writeUser(kCommented);
  const std::string src = dir.write("digest [1].txt", "x\r\n");
  choose(src);
  ASSERT_EQ(st().settings.startMark, "old");
  ASSERT_EQ(spin()->value(), 2);
  takeMarks(QStringLiteral("Told by"), QStringLiteral("Bye"), 3);
  boxes.clear();

  remember(false);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(readFile(folders.userFile()), kCommented);

  remember(true);
  ASSERT_EQ(boxes.size(), 2u);
  const ShownBox& confirm = boxes.back();
  EXPECT_EQ(confirm.icon, QMessageBox::Question);
  EXPECT_EQ(confirm.buttons, 2);
  for (const QString& part :
       {QStringLiteral("digest [1].txt"), QString::fromStdString(folders.userFile()),
        QStringLiteral("file = \"digest \\\\[1].txt\"\nstart = \"Told by\"\nend = \"Bye\"\n"
                       "offset = 3")}) {
    EXPECT_TRUE(confirm.text.contains(part)) << confirm.text.toStdString();
  }
  EXPECT_FALSE(confirm.text.contains(QStringLiteral("encoding")));  // the selector says Auto
  EXPECT_TRUE(confirm.text.endsWith(QStringLiteral("It replaces the entry at line 6.")))
      << confirm.text.toStdString();
  EXPECT_EQ(readFile(folders.userFile()),
            "# My own digests.\n"
            "[[preset]]\n"
            "file = \"weekly-*.txt\"  # every week's\n"
            "start = \"Week\"\n"
            "\n"
            "[[preset]]\n"
            "file = \"digest \\\\[1].txt\"\n"
            "start = \"Told by\"\n"
            "end = \"Bye\"\n"
            "offset = 3\n"
            "# the end of my presets\n");

  // The next choice of the file applies what was saved.
  choose(dir.write("weekly-01.txt", "x\r\n"));
  EXPECT_EQ(st().settings.startMark, "Week");
  spin()->setValue(0);
  choose(src);
  EXPECT_EQ(st().settings.startMark, "Told by");
  EXPECT_EQ(st().settings.endMark, "Bye");
  EXPECT_EQ(spin()->value(), 3);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(RememberMarks, AddsANewNameAtTheEndAndMakesTheFile) {
  remember(true);  // no file chosen: nothing to remember
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(fs::exists(folders.userFile()));

  choose(dir.write("new.txt", "x\r\n"));
  takeMarks(QStringLiteral("Реклама"), QString(), -1);
  remember(true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("It is added at the end of the file.")));
  EXPECT_EQ(readFile(folders.userFile()),
            "[[preset]]\nfile = \"new.txt\"\nstart = \"Реклама\"\nend = \"\"\noffset = -1\n");
}

// A pattern before the name's place would go on applying to the file: the
// entry goes before it, the confirmation says so, and the next choice of the
// file takes the marks remembered.
TEST_F(RememberMarks, ANameAPatternShadowsGetsItsEntryFirst) {
  folders.writeUser("[[preset]]\nfile = \"*.txt\"\nstart = \"ALL\"\n");
  const std::string src = dir.write("a.txt", "x\r\n");
  choose(src);
  ASSERT_EQ(st().settings.startMark, "ALL");
  takeMarks(QStringLiteral("MINE"), QString(), 0);
  boxes.clear();
  remember(true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral(
      "It goes before the entry for \"*.txt\" at line 1, which would apply first otherwise.")))
      << boxes[0].text.toStdString();
  EXPECT_EQ(readFile(folders.userFile()),
            "[[preset]]\nfile = \"a.txt\"\nstart = \"MINE\"\nend = \"\"\noffset = 0\n\n"
            "[[preset]]\nfile = \"*.txt\"\nstart = \"ALL\"\n");
  takeMarks(QStringLiteral("other"), QString(), 0);
  choose(src);
  EXPECT_EQ(st().settings.startMark, "MINE");
}

TEST_F(RememberMarks, AFileThatDoesNotParseStaysAsItWas) {
  const std::string broken = "[[preset]]\nfile = \"a.txt\"\n[[preset\n";
  folders.writeUser(broken);
  choose(dir.write("a.txt", "x\r\n"));
  ASSERT_EQ(boxes.size(), 1u);  // the problem, told at the first choice
  remember(true);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes.back().icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.back().text.contains(QString::fromStdString(folders.userFile() + ":3: ")))
      << boxes.back().text.toStdString();
  EXPECT_TRUE(boxes.back().text.contains(QStringLiteral("nothing was saved")));
  EXPECT_EQ(readFile(folders.userFile()), broken);
}

TEST_F(RememberMarks, ProblemsOfThePresetsFilesShowOnceInOneNotice) {
  folders.writeUser("[[preset]]\nfile = \"a.txt\"\noffset = 10\n");
  folders.writeSystem("[[preset]]\nfile = \"a.txt\"\nstart = \"sys\"\n");
  choose(dir.write("a.txt", "x\r\n"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(
      folders.userFile() + ":3: 'offset' must be a whole number from -7 to 7")))
      << boxes[0].text.toStdString();
  EXPECT_EQ(st().settings.startMark, "sys");  // the window works with the rest
  choose(dir.write("a.txt", "x\r\n"));
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace sieve::ui::testing
