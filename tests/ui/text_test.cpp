// SPDX-License-Identifier: GPL-3.0-or-later
// Text at the window's edge: what the fields hold goes to the engine as
// text, and no character without a form in the source's encoding gets in.
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QRegularExpression>

#include "tests/ui/form_fixture.h"
#include "text/detect.h"
#include "ui/codec.h"

namespace sieve::ui::testing {
namespace {

void typeChar(QWidget* w, const QString& ch) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
  QApplication::sendEvent(w, &release);
}

TEST(Codec, TheViewShowsTheSourcesBytesInItsEncoding) {
  EXPECT_EQ(sourceText("\xe6\x88", Encoding::kWindows1251), QString::fromUtf8("ж€"));
  EXPECT_EQ(sourceText("\xd6\xc1", Encoding::kKoi8R), QString::fromUtf8("жа"));
  EXPECT_EQ(sourceText("\xd0\xb6\xff", Encoding::kUtf8), QString::fromUtf8("ж\uFFFD"));
  // Every byte of a Windows-1251 source shows as one character.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(sourceText(all, Encoding::kWindows1251).size(), 256);
}

using FieldText = FormTest;

TEST_F(FieldText, TypedCyrillicIsTakenAsText) {
  QLineEdit* edit1 = w<QLineEdit>("Edit1");
  edit1->setFocus();
  for (const char* ch : {"\xd0\x96", "\xd1\x83", "\xe2\x82\xac"})
    typeChar(edit1, QString::fromUtf8(ch));
  click("begBtn");
  EXPECT_EQ(st().settings.startMark, "Жу€");
  EXPECT_EQ(encode(st().settings.startMark, Encoding::kWindows1251), "\xc6\xf3\x88");
}

TEST_F(FieldText, CharactersWithoutAByteAreRefused) {
  for (const char* name : {"Edit1", "Edit2", "Edit3", "EditDel"}) {
    SCOPED_TRACE(name);
    QLineEdit* e = w<QLineEdit>(name);
    e->setEnabled(true);
    e->setFocus();
    e->setText("ab");
    typeChar(e, QString::fromUtf8("中"));
    EXPECT_EQ(e->text(), "ab");
    QApplication::clipboard()->setText(QString::fromUtf8("x中y"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "ab");  // the whole paste, not a changed one
    QApplication::clipboard()->setText(QString::fromUtf8("жз"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QString::fromUtf8("abжз"));
  }
}

// The encoding selector as a user works it: the keys move its choice.
class EncodingSelector : public FormTest {
 protected:
  QComboBox* box() { return w<QComboBox>("EncodingBox"); }
  void select(const char* item) {
    const int index = box()->findText(QString::fromLatin1(item));
    ASSERT_GE(index, 0) << item;
    box()->setFocus();
    QTest::keyClick(box(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box(), Qt::Key_Down);
    ASSERT_EQ(box()->currentIndex(), index);
  }
  // Types a mark as a user does, any character included.
  void scanFor(const char* mark) {
    auto* edit = w<QLineEdit>("Edit1");
    edit->setFocus();
    edit->selectAll();
    for (QChar ch : QString::fromUtf8(mark)) typeChar(edit, QString(ch));
    click("begBtn");
    click("btnProceed");
  }
};

// A UTF-8 file with a byte that is no UTF-8 past what detection reads:
// detected, shown with U+FFFD, drawn again at once in another encoding with
// the table kept, and detected again with "Auto".
TEST_F(EncodingSelector, AChangeRedrawsTheViewAtOnceAndKeepsTheTable) {
  std::string lead;
  while (lead.size() <= kDetectionSampleBytes) lead += "ж";
  choose(dir.write("u.txt", lead + "\r\nНачало \xff раз\r\nтекст\r\nНачало два\r\n"));
  EXPECT_EQ(box()->itemText(0), "Auto (UTF-8)");
  EXPECT_EQ(st().settings.encoding, Encoding::kUtf8);
  scanFor("Начало");
  ASSERT_EQ(st().table.sessTotal, 2);
  const QString readable = QString::fromUtf8("Начало \uFFFD раз\nтекст\nНачало два\n\nНачало два");
  EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(), readable);

  select("windows-1251");
  EXPECT_EQ(st().settings.encoding, Encoding::kWindows1251);
  EXPECT_EQ(box()->itemText(0), "Auto");  // nothing detected for a fixed choice
  EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(),
            sourceText("Начало \xff раз\nтекст\nНачало два\n\nНачало два", Encoding::kWindows1251));
  EXPECT_EQ(st().table.sessTotal, 2);
  EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "2");
  EXPECT_TRUE(boxes.empty());

  select("Auto");
  EXPECT_EQ(box()->itemText(0), "Auto (UTF-8)");
  EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(), readable);
}

TEST_F(EncodingSelector, AFixedChoiceHoldsForEveryFileAndTheFieldsFollowIt) {
  const std::string koi8 = dir.write("k.txt", *encode("Начало\r\nа\r\n", Encoding::kKoi8R));
  select("KOI8-R");
  choose(koi8);
  EXPECT_EQ(st().settings.encoding, Encoding::kKoi8R);
  choose(dir.write("u.txt", "Начало\r\n"));  // UTF-8, yet read as chosen
  EXPECT_EQ(st().settings.encoding, Encoding::kKoi8R);
  EXPECT_EQ(box()->currentText(), "KOI8-R");
  choose(koi8);
  scanFor("Начало");
  EXPECT_EQ(st().table.sessTotal, 1);
  EXPECT_EQ(viewText(), "Начало\nа\n\n\n");  // the window reads on past the end

  // KOI8-R has no guillemets; UTF-8 has every character.
  QLineEdit* edit = w<QLineEdit>("Edit2");
  edit->setText("a");
  edit->setFocus();
  for (const char* ch : {"«", "中"}) typeChar(edit, QString::fromUtf8(ch));
  EXPECT_EQ(edit->text(), "a");
  select("UTF-8");
  edit->setFocus();
  for (const char* ch : {"«", "中"}) typeChar(edit, QString::fromUtf8(ch));
  EXPECT_EQ(edit->text(), QString::fromUtf8("a«中"));
}

// The marks in effect stay as they were taken; in an encoding without a
// form for one, the command that needs it fails in the error box that names
// the text and the encoding, and writes nothing.
TEST_F(EncodingSelector, AMarkWithNoFormInTheNewEncodingGivesTheErrorBox) {
  choose(dir.write("news.txt", *encode("«Н» 1\r\nа\r\n«Н» 2\r\n", Encoding::kWindows1251)));
  scanFor("«Н»");
  ASSERT_EQ(st().table.sessTotal, 2);
  auto* del = w<QLineEdit>("EditDel");
  del->setFocus();
  for (const char* ch : {"«", "Н", "»"}) typeChar(del, QString::fromUtf8(ch));
  select("IBM866");
  ASSERT_TRUE(boxes.empty());
  for (const char* button : {"DelBtn", "btnProceed"}) {
    click(button);
    ASSERT_EQ(boxes.size(), 1u) << button;
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("The text \"«Н»\" has no form in IBM866."));
    boxes.clear();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("news_bak.txt")));
  EXPECT_EQ(st().table.sessTotal, 2);
}

// The example digest converted as users convert it: detected, its preset's
// marks found, each session shown as in the original.
TEST_F(EncodingSelector, TheExampleInOtherEncodingsReadsAsTheOriginal) {
  const std::string original = ::sieve::testing::example("CCat_Anek.txt");
  struct Seen {
    QString item;
    int64_t sessions;
    QStringList views;
  };
  const auto open = [&](const std::string& folder, const std::string& bytes) {
    std::filesystem::create_directories(dir.path() / folder);
    form->openFile(QString::fromStdString(dir.write(folder + "/CCat_Anek.txt", bytes)));
    click("btnProceed");
    Seen seen{box()->itemText(0), st().table.sessTotal, {}};
    for (int k = 0; k < 3; ++k) {
      seen.views << w<QPlainTextEdit>("Memo1")->toPlainText();
      if (k < 2) click("PlusBtn");
    }
    return seen;
  };
  const Seen reference = open("w", original);
  EXPECT_EQ(reference.item, "Auto (windows-1251)");
  ASSERT_EQ(reference.sessions, 3);
  EXPECT_TRUE(reference.views[0].contains(QString::fromUtf8("«Утро»")));
  for (Encoding e : {Encoding::kUtf8, Encoding::kKoi8R, Encoding::kIbm866}) {
    const std::string name(encodingName(e));
    const Seen seen = open(name, ::sieve::testing::converted(original, e));
    EXPECT_EQ(seen.item, QString::fromStdString("Auto (" + name + ")"));
    EXPECT_EQ(seen.sessions, 3) << name;
    QStringList expected = reference.views;
    if (e != Encoding::kUtf8)
      expected.replaceInStrings(QRegularExpression(QString::fromUtf8("[«»]")), "\"");
    EXPECT_EQ(seen.views, expected) << name;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EncodingSelector, AUtf16FileIsNamedAndRefused) {
  choose(dir.write("w.txt", std::string("\xFF\xFE"
                                        "a\0\r\0\n\0",
                                        8)));
  EXPECT_EQ(box()->itemText(0), "Auto (UTF-16LE)");
  click("btnProceed");  // the preset-free start mark field is empty: a notice
  type("Edit1", "a");
  click("begBtn");
  click("btnProceed");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.back().text.contains("UTF-16LE")) << boxes.back().text.toStdString();
}

}  // namespace
}  // namespace sieve::ui::testing
