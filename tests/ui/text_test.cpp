// Text at the window's edge: Windows-1251 bytes in the fields, and no
// character that has none.
#include <QClipboard>
#include <QKeyEvent>

#include "tests/ui/form_fixture.h"
#include "ui/codec.h"

namespace sieve::ui::testing {
namespace {

void typeChar(QWidget* w, const QString& ch) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
  QApplication::sendEvent(w, &release);
}

TEST(Codec, EveryByteSurvivesTheWayThroughAControl) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(toCp1251(fromCp1251(all)), all);
  EXPECT_EQ(fromCp1251("\xe6\x88"), QString::fromUtf8("ж€"));
  EXPECT_TRUE(hasCp1251Form(QString::fromUtf8("Жук € №")));
  EXPECT_FALSE(hasCp1251Form(QString::fromUtf8("a中b")));
  EXPECT_FALSE(hasCp1251Form(QString::fromUtf8("ā")));
}

using FieldText = FormTest;

TEST_F(FieldText, TypedCyrillicIsTakenAsWindows1251) {
  QLineEdit* edit1 = w<QLineEdit>("Edit1");
  edit1->setFocus();
  for (const char* ch : {"\xd0\x96", "\xd1\x83", "\xe2\x82\xac"}) typeChar(edit1, QString::fromUtf8(ch));
  click("begBtn");
  EXPECT_EQ(st().startMark, "\xc6\xf3\x88");  // Жу€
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

}  // namespace
}  // namespace sieve::ui::testing
