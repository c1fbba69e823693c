// SPDX-License-Identifier: GPL-3.0-or-later
// The session list beside the view, and the window's layout with it, at
// the design size and larger.
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "session/session_rows.h"
#include "tests/ui/form_fixture.h"
#include "ui/find_bar.h"
#include "ui/session_list.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;

const QRect kViewArea(8, 264, 889, 353);

class SessionListTest : public FormTest {
 protected:
  SessionList* list() { return w<SessionList>("SessionList"); }
  QTableView* table() { return list()->table(); }
  QString cell(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
  }
  // A source of `sessions` sessions, chosen and scanned.
  std::string scanned(int sessions) {
    std::vector<std::string> lines = {"head"};
    for (int s = 1; s <= sessions; ++s) {
      lines.push_back("#S " + std::to_string(s));
      for (int i = 0; i < s % 3; ++i)
        lines.push_back("s" + std::to_string(s) + " line " + std::to_string(i));
    }
    const std::string path = dir.write("d.txt", joinLines(lines));
    choose(path);
    type("Edit1", "#S");
    click("begBtn");
    click("btnProceed");
    return path;
  }
  void expectATidyLayout() { EXPECT_EQ(layoutFaults(), std::vector<std::string>()); }
};

TEST_F(SessionListTest, HiddenAtFirstAndWhenShownItTakesItsWidthFromTheView) {
  EXPECT_TRUE(list()->isHidden());
  EXPECT_EQ(w("Memo1")->geometry(), kViewArea);
  expectATidyLayout();
  press(Qt::Key_F9);
  ASSERT_FALSE(list()->isHidden());
  const QRect view = w("Memo1")->geometry();
  const QRect panel = list()->geometry();
  EXPECT_EQ(view.topLeft(), kViewArea.topLeft());
  EXPECT_EQ(view.height(), kViewArea.height());
  EXPECT_EQ(panel.top(), kViewArea.top());
  EXPECT_EQ(panel.height(), kViewArea.height());
  EXPECT_EQ(panel.right(), kViewArea.right());
  EXPECT_GT(panel.left(), view.right());
  EXPECT_GE(panel.width(), 300);
  expectATidyLayout();
  press(Qt::Key_F9);
  EXPECT_TRUE(list()->isHidden());
  EXPECT_EQ(w("Memo1")->geometry(), kViewArea);
}

TEST_F(SessionListTest, LargerTheViewAndTheListGrowAndNothingCoversAnything) {
  for (const bool listShown : {false, true}) {
    if (listShown) click("SessListBtn");
    for (const QSize grown : {QSize(100, 60), QSize(369, 384)}) {
      SCOPED_TRACE(std::to_string(listShown) + " " + std::to_string(grown.width()));
      form->resize(QSize(911, 640) + grown);
      QApplication::processEvents();
      expectATidyLayout();
      QRect area = w("Memo1")->geometry();
      if (listShown) area = area.united(list()->geometry());
      EXPECT_EQ(area, QRect(kViewArea.topLeft(), kViewArea.size() + grown));
      if (listShown) {
        EXPECT_EQ(list()->geometry().bottom(), area.bottom());
      }
    }
  }
}

TEST_F(SessionListTest, TheRowsAreTheEnginesAndTheShownSessionIsSelected) {
  scanned(40);
  click("SessListBtn");
  ASSERT_EQ(st().table.sessTotal, 40);
  const int rows = table()->model()->rowCount();
  ASSERT_GT(rows, 5);
  SessionRowReader reader(st());
  for (int r = 0; r < rows; ++r) {
    const SessionRow row = reader.read(r + 1);
    EXPECT_EQ(cell(r, 0), QString::number(r + 1));
    EXPECT_EQ(cell(r, 1), QString::number(row.firstLine));
    EXPECT_EQ(cell(r, 2), QString::fromStdString(row.text));
    EXPECT_EQ(cell(r, 4), QString::number(row.lines));
  }
  EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), 0);

  // A click on a row shows that session, as "Let's go !" would.
  const QRect third = table()->visualRect(table()->model()->index(2, 2));
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "3");
  EXPECT_EQ(viewText().substr(0, 4), "#S 3");
  EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), 2);
  // The keys move the cursor; Enter shows the session under it.
  table()->setFocus();
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "3");
  press(Qt::Key_Return);
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "5");
  // "+" moves the selection with it, and End scrolls to the last one.
  click("PlusBtn");
  EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), 5);
  table()->setFocus();
  press(Qt::Key_End);
  press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "40");
  const int last = table()->model()->rowCount() - 1;
  EXPECT_EQ(cell(last, 0), "40");
  EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), last);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SessionListTest, ARowThatCannotBeReadShowsAMarkNotAnError) {
  const std::string path = scanned(200);
  click("SessListBtn");
  std::filesystem::remove(path);
  click("PlusBtn");  // fails in the error box
  ASSERT_EQ(boxes.size(), 1u);
  // The rows read before stay; those never read cannot be.
  EXPECT_EQ(cell(1, 2), "#S 2");
  list()->scrollBar()->setValue(list()->scrollBar()->maximum());
  const int last = table()->model()->rowCount() - 1;
  EXPECT_EQ(cell(last, 0), "200");
  EXPECT_EQ(cell(last, 2), "?");
  EXPECT_EQ(boxes.size(), 1u);
}

// Ten million sessions: the list shows at once and its scroll bar reaches
// every one of them, while it holds one page of rows.
TEST_F(SessionListTest, TenMillionSessionsShowAtOnce) {
  constexpr int kSessions = 10'000'000;
  std::string digest;
  digest.reserve(static_cast<size_t>(kSessions) * 6);
  for (int k = 0; k < kSessions; ++k) digest += "#S\nab\n";
  choose(dir.write("big.txt", digest));
  std::string().swap(digest);
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  ASSERT_EQ(st().table.sessTotal, kSessions);
  click("SessListBtn");
  QApplication::processEvents();
  QScrollBar* bar = list()->scrollBar();
  const int rows = table()->model()->rowCount();
  EXPECT_EQ(bar->maximum(), kSessions - rows);
  for (const int at : {bar->maximum() / 3, bar->maximum() / 2, bar->maximum()}) {
    bar->setValue(at);  // a drag of the thumb
    table()->viewport()->repaint();
    EXPECT_EQ(cell(0, 0), QString::number(at + 1));
    EXPECT_EQ(cell(0, 1), QString::number(2 * at + 1));
  }
  EXPECT_EQ(cell(rows - 1, 0), QString::number(kSessions));
  EXPECT_EQ(table()->model()->rowCount(), rows) << "one page of rows, whatever the table";
}

// With the switch (Ctrl+F9) the list shows only the sessions the last
// search found, and every session again when switched back.
TEST_F(SessionListTest, OnlyTheSessionsFound) {
  scanned(12);
  click("SessListBtn");
  form->openFindBar();
  auto* field = w<QLineEdit>("findField");
  field->setText(QStringLiteral("line 1"));  // sessions 2, 5, 8 and 11 hold it
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(form->findBar().found());
  EXPECT_EQ(form->findBar().found()->sessions, (std::vector<int64_t>{2, 5, 8, 11}));
  EXPECT_EQ(cell(0, 0), "1") << "every session until switched";
  form->switchListedSessions();
  ASSERT_TRUE(form->listsFoundOnly());
  ASSERT_EQ(table()->model()->rowCount(), 4);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(cell(r, 0), QString::number(3 * r + 2));
  // A click on a row shows that session.
  const QRect second = table()->visualRect(table()->model()->index(1, 2));
  QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "5");
  // Another end mark, the same table: the search was not of it, so every
  // session shows, the switch on.
  type("Edit2", "nothing like it");
  click("endBtn");
  click("btnProceed");
  ASSERT_TRUE(form->listsFoundOnly());
  EXPECT_EQ(cell(1, 0), "2");
  EXPECT_GT(table()->model()->rowCount(), 4);
  // Searched again, the switch applies; switched off, every session.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(table()->model()->rowCount(), 4);
  form->switchListedSessions();
  EXPECT_EQ(cell(1, 0), "2");
  EXPECT_GT(table()->model()->rowCount(), 4);
}

}  // namespace
}  // namespace sieve::ui::testing
