// SPDX-License-Identifier: GPL-3.0-or-later
// The find bar: opened and closed by its keys at the bottom of the view,
// which gives it its height; the sessions that hold the text shown one
// after another, on from the other end with a word in the label; the
// occurrences marked; a query or a table changed is found anew.
#include <QLabel>
#include <QTextCursor>

#include "parallel/ordered_work.h"
#include "tests/test_env.h"
#include "tests/ui/form_fixture.h"
#include "ui/find_bar.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;

// Sessions 1 and 3 hold «жена» in some case, 5 only «жёны».
const std::string kSessions = joinLines(
    {"#S a", "моя жена", "#S b", "ничего", "#S c", "ЖЕНА ушла", "#S d", "x", "#S e", "жёны"});

class FindBarTest : public FormTest {
 protected:
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
  }
  void open() {
    choose(dir.write("src.txt", kSessions));
    type("Edit1", "#S");
    press(Qt::Key_Return);  // takes the mark; no scan yet
  }
  // The text typed into the bar's field and Enter pressed there.
  void search(const QString& text) {
    auto* field = w<QLineEdit>("findField");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // Key by key, as a keyboard of any layout sends them.
    for (const QChar c : text) {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &down);
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &up);
    }
    ASSERT_EQ(field->text(), text);
    press(Qt::Key_Return);
  }
  QString shown() { return w<QLineEdit>("sNumEdit")->text(); }
  QString label() { return w<QLabel>("findLabel")->text(); }
  void firstSearchShowsTheCaption(uint64_t part);
  QStringList marked() {
    QStringList texts;
    for (const auto& s : w<QPlainTextEdit>("Memo1")->extraSelections())
      texts << s.cursor.selectedText();
    return texts;
  }
};

TEST_F(FindBarTest, KeysWrappingLabelAndMarks) {
  open();
  QWidget* bar = w("findBar");
  auto* view = w<QPlainTextEdit>("Memo1");
  const QRect whole = view->geometry();
  const QSize windowSize = form->size();
  EXPECT_TRUE(bar->isHidden());

  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w("findField"));
  // The bar stands where the view's bottom was; nothing else moves.
  EXPECT_EQ(view->geometry().top(), whole.top());
  EXPECT_EQ(view->geometry().united(bar->geometry()), whole);
  EXPECT_EQ(form->size(), windowSize);

  // The first search scans first, then shows the first session found.
  search(QStringLiteral("жена"));
  EXPECT_EQ(st().table.sessTotal, 5);
  EXPECT_EQ(shown(), "1");
  EXPECT_EQ(label(), "Found in 2 of 5 sessions; shown: 1 of 2");
  EXPECT_EQ(marked(), QStringList{QStringLiteral("жена")});
  press(Qt::Key_F3);
  EXPECT_EQ(shown(), "3");
  EXPECT_EQ(label(), "Found in 2 of 5 sessions; shown: 2 of 2");
  // The short window's last line, and again as its trailer.
  EXPECT_EQ(marked(), (QStringList{QStringLiteral("ЖЕНА"), QStringLiteral("ЖЕНА")}));
  press(Qt::Key_F3);
  EXPECT_EQ(shown(), "1");
  EXPECT_EQ(label(), "Found in 2 of 5 sessions; shown: 1 of 2 On from the start.");
  press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(shown(), "3");
  EXPECT_EQ(label(), "Found in 2 of 5 sessions; shown: 2 of 2 On from the end.");
  click("findPreviousBtn");
  EXPECT_EQ(shown(), "1");
  EXPECT_TRUE(boxes.empty());  // wrapping is said in the label, never in a box

  // Another query is found anew: in its case, or as a pattern.
  w<QCheckBox>("findCaseBox")->setChecked(true);
  search(QStringLiteral("ЖЕНА"));
  EXPECT_EQ(shown(), "3");
  EXPECT_EQ(label(), "Found in 1 of 5 sessions; shown: 1 of 1");
  w<QCheckBox>("findCaseBox")->setChecked(false);
  w<QCheckBox>("findRegexBox")->setChecked(true);
  search(QStringLiteral("^ж[её]н"));
  EXPECT_EQ(shown(), "3");  // a fresh search may show the session shown
  EXPECT_EQ(label(), "Found in 2 of 5 sessions; shown: 1 of 2");
  press(Qt::Key_F3);
  EXPECT_EQ(shown(), "5");
  EXPECT_TRUE(marked().contains(QStringLiteral("жён")));
  search(QStringLiteral("^Ж("));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes[0].text.contains("missing closing parenthesis")) << boxes[0].text.toStdString();
  w<QCheckBox>("findRegexBox")->setChecked(false);
  search(QStringLiteral("соседка"));
  EXPECT_EQ(label(), "Not found");
  EXPECT_EQ(shown(), "5");
  EXPECT_EQ(boxes.size(), 1u);

  press(Qt::Key_Escape);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(view->geometry(), whole);
  EXPECT_TRUE(marked().isEmpty());
}

// "Word forms": every form of the word, each marked, never with a pattern;
// a text that finds nothing offers its other layout's twin, which Enter
// takes.
TEST_F(FindBarTest, WordFormsAndTheOtherLayoutsOffer) {
  open();
  press(Qt::Key_F, Qt::ControlModifier);
  auto* forms = w<QCheckBox>("findFormsBox");
  auto* regex = w<QCheckBox>("findRegexBox");
  EXPECT_FALSE(forms->isChecked());
  forms->setChecked(true);
  search(QStringLiteral("жёнами"));
  EXPECT_EQ(label(), "Found in 3 of 5 sessions; shown: 1 of 3");
  EXPECT_EQ(marked(), QStringList{QStringLiteral("жена")});
  press(Qt::Key_F3);
  press(Qt::Key_F3);
  EXPECT_EQ(shown(), "5");
  EXPECT_EQ(marked(), QStringList{QStringLiteral("жёны")});
  // The two boxes are never on together.
  regex->setChecked(true);
  EXPECT_FALSE(forms->isChecked());
  forms->setChecked(true);
  EXPECT_FALSE(regex->isChecked());

  search(QStringLiteral(";tys"));  // жёны typed in the English layout
  EXPECT_EQ(label(), "Search «жены»?");
  EXPECT_EQ(shown(), "5");
  press(Qt::Key_Return);
  EXPECT_EQ(w<QLineEdit>("findField")->text(), QStringLiteral("жены"));
  EXPECT_EQ(label(), "Found in 3 of 5 sessions; shown: 3 of 3");
  // Nothing to offer when the twin finds nothing either, or after a change.
  search(QStringLiteral("ntcn"));
  EXPECT_EQ(label(), "Not found");
  search(QStringLiteral(";tys"));
  EXPECT_EQ(label(), "Search «жены»?");
  w<QCheckBox>("findCaseBox")->setChecked(true);
  press(Qt::Key_Return);
  EXPECT_EQ(w<QLineEdit>("findField")->text(), QStringLiteral(";tys"));
  EXPECT_EQ(label(), "Search «жены»?");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FindBarTest, ANewTableIsSearchedAnewAndTheListIsKept) {
  open();
  press(Qt::Key_F, Qt::ControlModifier);
  search(QStringLiteral("жена"));
  const FindBar& bar = form->findBar();
  ASSERT_TRUE(bar.found().has_value());
  EXPECT_EQ(bar.found()->sessions, (std::vector<int64_t>{1, 3}));
  // An offset of 2 leaves the first body's line out: a new scan, a new list.
  spin()->setValue(2);
  click("btnProceed");
  w("findField")->setFocus();
  press(Qt::Key_F3);
  EXPECT_EQ(bar.found()->sessions, (std::vector<int64_t>{}));
  EXPECT_EQ(label(), "Not found");
}

// The first search with no table yet, the parts of the shared reading
// `part` bytes (0: read on one thread): it shows the caption of long work
// and ends with the file's title.
void FindBarTest::firstSearchShowsTheCaption(uint64_t part) {
  sieve::testing::usePartsOf(part);
  QStringList titles;
  open();
  QObject::connect(form.get(), &QWidget::windowTitleChanged,
                   [&](const QString& t) { titles << t; });
  press(Qt::Key_F, Qt::ControlModifier);
  search(QStringLiteral("жена"));
  sieve::testing::usePartsOf(0);
  EXPECT_EQ(form->findBar().found()->sessions, (std::vector<int64_t>{1, 3}));
  EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](const QString& t) {
    return t.startsWith(QStringLiteral("Proceeding file src.txt : "));
  })) << titles.join(u'|').toStdString();
  ASSERT_FALSE(titles.isEmpty());
  EXPECT_EQ(titles.back(), "Sieveline Version 2.4 - src.txt");
}

TEST_F(FindBarTest, TheFirstSearchOnOneThreadShowsTheCaptionOfLongWork) {
  firstSearchShowsTheCaption(0);
}

TEST_F(FindBarTest, TheFirstSearchWithTheScanInOnePassShowsTheCaptionToo) {
  firstSearchShowsTheCaption(16);
}

TEST_F(FindBarTest, F1ListsTheFindKeys) {
  press(Qt::Key_F1);
  ASSERT_EQ(boxes.size(), 1u);
  for (const char* line :
       {"Ctrl+F: Find sessions holding a text", "F3: Find next", "Shift+F3: Find previous",
        "Esc: Close the find bar", "Enter in the find field: Find next"}) {
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(line))) << line;
  }
}

}  // namespace
}  // namespace sieve::ui::testing
