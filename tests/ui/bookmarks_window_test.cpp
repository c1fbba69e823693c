// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks in the window: Ctrl+D on the session shown, F2 and Shift+F2
// between them, the list's column and its switch, the export of only the
// bookmarked sessions, and what the notice line says when the file changed.
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <fstream>

#include "commands/bookmarks.h"
#include "tests/ui/form_fixture.h"
#include "ui/notice_strip.h"
#include "ui/output_dialog.h"
#include "ui/session_list.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;
using ::sieve::testing::readFile;

// Drives the bookmark keys, menu and dialogs as a user would and compares the notice line, the
// session list and the stored numbers. Tests that need sessions choose a file first, then scan()
// it, then move with goTo(), since a bookmark goes on the session shown. Bookmarks live in a state
// folder that outlasts the window, so restart() lets a test see what was kept and how it is
// matched to a changed file.
class BookmarksWindow : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    digest = dir.write("d.txt", sessions({"a", "b", "c", "d", "e", "f"}));
  }
  // The "head" line stands before the first mark and so belongs to no session. Sessions count from
  // 1 in the order of the names: with {"a", "b", "c"}, "c" is session 3.
  static std::string sessions(const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"head"};
    for (const std::string& n : names) {
      lines.push_back("#S " + n);
      lines.push_back("body " + n);
    }
    return joinLines(lines);
  }
  void scan() {
    type("Edit1", "#S");
    // A typed mark is not in effect until this button takes it, so it comes before the scan.
    click("begBtn");
    click("btnProceed");
  }
  void goTo(int k) {
    type("Edit3", QString::number(k));
    click("goSessBtn");
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go to the widget that has the focus, as from a keyboard, and to the window itself when
    // none has it.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
  }
  QString shown() { return w<QLineEdit>("sNumEdit")->text(); }
  NoticeStrip* strip() { return w<NoticeStrip>("PlaceStrip"); }
  QTableView* table() { return w<SessionList>("SessionList")->table(); }
  QString cell(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  // A new window, as at the next start of the program, on the same state.
  void restart() {
    // The old window is destroyed before the next one opens, so the two never work on the same
    // state at once.
    form.reset();
    openWindow();
  }

  std::string digest;
};

TEST_F(BookmarksWindow, CtrlDSetsAndTakesOffF2AndShiftF2FollowThem) {
  choose(digest);
  scan();
  goTo(2);
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(strip()->text(), "Session 2 bookmarked.");
  goTo(5);
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(form->bookmarks().sessions(), (std::vector<int64_t>{2, 5}));
  goTo(1);
  press(Qt::Key_F2);
  EXPECT_EQ(shown(), "2");
  press(Qt::Key_F2);
  EXPECT_EQ(shown(), "5");
  // Session 5 holds the last bookmark: the search does not wrap round to 2, and the view stays
  // where it is.
  press(Qt::Key_F2);
  EXPECT_EQ(shown(), "5");
  EXPECT_EQ(strip()->text(), "No bookmark after this session.");
  press(Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_EQ(shown(), "2");
  press(Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_EQ(strip()->text(), "No bookmark before this session.");
  press(Qt::Key_D, Qt::ControlModifier);  // on 2 again: off
  EXPECT_EQ(strip()->text(), "The bookmark of session 2 was taken off.");
  EXPECT_EQ(form->bookmarks().sessions(), (std::vector<int64_t>{5}));
  EXPECT_TRUE(boxes.empty());

  // Kept apart from the places, and there at the next start.
  EXPECT_TRUE(std::filesystem::exists(form->bookmarks().filePath()));
  EXPECT_EQ(std::filesystem::path(form->bookmarks().filePath()).parent_path(),
            stateDir.path() / "sieveline/bookmarks");
  restart();
  choose(digest);
  scan();
  // The scan shows session 1 again and the bookmark of 2 was taken off before the restart, so the
  // next one is 5.
  press(Qt::Key_F2);
  EXPECT_EQ(shown(), "5");
}

TEST_F(BookmarksWindow, F1NamesTheKeys) {
  press(Qt::Key_F1);
  // An ASSERT, because boxes[0] is read below.
  ASSERT_EQ(boxes.size(), 1u);
  for (const char* line :
       {"Ctrl+D: bookmark the session shown, or take its bookmark off", "F2: the next bookmark",
        "Shift+F2: the previous bookmark",
        "Ctrl+Shift+F9: the session list: only the bookmarked sessions, or all"}) {
    EXPECT_TRUE(boxes[0].text.contains(QString::fromLatin1(line))) << line;
  }
}

TEST_F(BookmarksWindow, BeforeAScanCtrlDSaysWhatItNeeds) {
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(strip()->text(), "Scan the file and show a session to bookmark it.");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BookmarksWindow, TheNoticeLineSaysWhatMovedAndWhatWasLost) {
  choose(digest);
  scan();
  // Bookmarks "b" and "d". Session 4 is the last one shown, which makes it the place offered after
  // the restart.
  for (const int k : {2, 4}) {
    goTo(k);
    press(Qt::Key_D, Qt::ControlModifier);
  }
  // Two sessions above; "d" removed: "b" moves, "d" is gone. The place
  // of the last run is offered after the notes.
  dir.write("d.txt", sessions({"x", "y", "a", "b", "c", "e", "f"}));
  restart();
  choose(digest);
  scan();
  EXPECT_EQ(strip()->text().toStdString(),
            "1 bookmarks moved with their sessions' texts. 1 bookmarks are gone: their sessions' "
            "texts are no longer in the file. Last time you read session 4 of this file.");
  // "b" is now fourth in x, y, a, b, c, e, f. This 4 is its new number, not the old number of "d".
  EXPECT_EQ(form->bookmarks().sessions(), (std::vector<int64_t>{4}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BookmarksWindow, ADamagedBookmarksFileIsToldOnceAtTheFootOfTheView) {
  const std::string folder = (stateDir.path() / "sieveline/bookmarks").string();
  std::filesystem::create_directories(folder);
  // The name is derived from the digest's path, so the garbage lands where the window will look
  // for this file's bookmarks.
  const std::string file = bookmarksFileName(folder, digest);
  { std::ofstream(file) << "garbage\n"; }
  choose(digest);
  scan();
  EXPECT_EQ(strip()->text().toStdString(),
            "The bookmarks file was damaged (1: not a bookmarks file of this program); it was "
            "kept aside as " +
                file + ".damaged, and the bookmarks start anew.");
  EXPECT_TRUE(boxes.empty());
  press(Qt::Key_D, Qt::ControlModifier);  // bookmarks anew, the damaged file kept
  EXPECT_EQ(readFile(file + ".damaged"), "garbage\n");
  scan();
  // The line may be hidden or carry some other notice; only a second word about the damage fails.
  EXPECT_TRUE(strip()->isHidden() || !strip()->text().contains(QStringLiteral("damaged")));
}

TEST_F(BookmarksWindow, TheListsColumnAndItsSwitch) {
  choose(digest);
  scan();
  click("SessListBtn");
  for (const int k : {3, 6}) {
    goTo(k);
    press(Qt::Key_D, Qt::ControlModifier);
  }
  const int mark = SessionPageModel::kBookmark;
  EXPECT_EQ(table()->model()->headerData(mark, Qt::Horizontal).toString(),
            QString::fromUtf16(u"\u2605"));
  EXPECT_EQ(table()->model()->headerData(mark, Qt::Horizontal, Qt::ToolTipRole).toString(),
            "Bookmark");
  // Rows count from 0, so row 2 is session 3, which is bookmarked, and row 1 is session 2, which
  // is not.
  EXPECT_EQ(cell(2, mark), QString::fromUtf16(u"\u2605"));
  EXPECT_EQ(cell(1, mark), "");
  press(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(form->listsBookmarkedOnly());
  ASSERT_EQ(table()->model()->rowCount(), 2);
  EXPECT_EQ(cell(0, 0), "3");
  EXPECT_EQ(cell(1, 0), "6");
  // The found-only switch takes its place, and back.
  form->switchListedSessions();
  // The two filters exclude each other: turning one on turns the other off.
  EXPECT_FALSE(form->listsBookmarkedOnly());
  form->switchBookmarkedSessions();
  EXPECT_FALSE(form->listsFoundOnly());
  press(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  // The last press took the filter off, so the list is back to all six sessions.
  EXPECT_GT(table()->model()->rowCount(), 2);
}

TEST_F(BookmarksWindow, TheViewsMenuHoldsTheActions) {
  choose(digest);
  scan();
  // The view's own menu, with the bookmark's action captioned for the
  // session shown, taken while the menu is open.
  auto* view = w<QPlainTextEdit>("Memo1");
  bool seen = false;
  // Set before the menu is asked for: the open menu holds up the test in its own event loop, and
  // the timer fires there.
  QTimer::singleShot(0, [&] {
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    auto* toggle = open->findChild<QAction*>(QStringLiteral("toggleBookmark"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Bookmark this session (Ctrl+D)");
    seen = true;
    toggle->trigger();
    open->close();
  });
  emit view->customContextMenuRequested(QPoint(5, 5));
  // An ASSERT in the lambda leaves only the lambda, so this also shows that its checks were
  // reached.
  EXPECT_TRUE(seen);
  EXPECT_EQ(form->bookmarks().sessions(), (std::vector<int64_t>{1}));
}

TEST_F(BookmarksWindow, TheOutputDialogsOnlyTheBookmarkedSessions) {
  // Takes the place of the user in the dialog: ticks the box and accepts. It has to be set before
  // the key opens the dialog.
  form->modals().runOutputs = [](QDialog& d) {
    static_cast<OutputDialog&>(d).bookmarkedOnlyBox()->setChecked(true);
    return true;
  };
  press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  // The choice is saved on accepting, before any file is chosen, and holds for the export below.
  EXPECT_TRUE(loadOutputSettings().settings.bookmarkedOnly);
  choose(dir.write("e.txt", "#S 1\r\na\r\n#S 2\r\nb\r\n#S 3\r\nc\r\n"));
  scan();
  goTo(2);
  press(Qt::Key_D, Qt::ControlModifier);
  click("saveBtn");
  // Session 2 alone: its text with the mark line, an empty line, its body again without the mark,
  // then two empty lines. Sessions 1 and 3 leave no trace.
  EXPECT_EQ(readFile(dir.file("e_fil.txt")), "#S 2\r\nb\r\n\r\nb\r\n\r\n\r\n");
}

}  // namespace
}  // namespace sieve::ui::testing
