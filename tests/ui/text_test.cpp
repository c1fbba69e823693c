// Text at the window's edge: what the fields hold goes to the engine as
// text, and no character without a form in the source's encoding gets in.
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
  for (const char* ch : {"\xd0\x96", "\xd1\x83", "\xe2\x82\xac"}) typeChar(edit1, QString::fromUtf8(ch));
  click("begBtn");
  EXPECT_EQ(st().startMark, "Жу€");
  EXPECT_EQ(encode(st().startMark, Encoding::kWindows1251), "\xc6\xf3\x88");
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
