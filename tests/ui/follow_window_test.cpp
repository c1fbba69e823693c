// SPDX-License-Identifier: GPL-3.0-or-later
// "Follow (F12)": the window's table grows with the file while the toggle is
// on, the view moving on or the strip telling how many sessions came, and a
// file that shrank or was replaced read again with the view kept on the
// text it showed.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/places.h"
#include "tests/test_env.h"
#include "tests/ui/form_fixture.h"
#include "ui/find_bar.h"
#include "ui/notice_strip.h"
#include "ui/session_list.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;
using ::sieve::testing::readFile;

void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class FollowTest : public FormTest {
 protected:
  // "#S 1" .. "#S n", each with a line of its own, chosen and scanned.
  std::string scanned(int n) {
    std::vector<std::string> lines;
    for (int s = 1; s <= n; ++s) {
      lines.push_back("#S " + std::to_string(s));
      lines.push_back(s % 2 == 1 ? "alarm " + std::to_string(s) : "quiet");
    }
    path = dir.write("log.txt", joinLines(lines));
    choose(path);
    type("Edit1", "#S");
    click("begBtn");
    click("btnProceed");
    return path;
  }
  QString total() { return w<QLineEdit>("totSessEdit")->text(); }
  QString shown() { return w<QLineEdit>("sNumEdit")->text(); }
  NoticeStrip* strip() { return w<NoticeStrip>("PlaceStrip"); }
  QPushButton* follow() { return w<QPushButton>("FollowBtn"); }
  // Waits for the window to take a change in: the events of the watch
  // come through the event loop.
  bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

  std::string path;
};

TEST_F(FollowTest, OffAtFirstThenRememberedAndF12TogglesIt) {
  EXPECT_FALSE(follow()->isChecked());
  EXPECT_TRUE(follow()->isCheckable());
  EXPECT_EQ(follow()->text(), "Follow (F12)");
  QTest::keyClick(form.get(), Qt::Key_F12);
  EXPECT_TRUE(follow()->isChecked());
  EXPECT_TRUE(readPlaces(placesFile()).places.follow);
  form.reset();
  openWindow();
  EXPECT_TRUE(follow()->isChecked());
  QTest::keyClick(form.get(), Qt::Key_F12);
  EXPECT_FALSE(follow()->isChecked());
  EXPECT_FALSE(readPlaces(placesFile()).places.follow);
}

TEST_F(FollowTest, OffTheTableStaysAsScanned) {
  scanned(3);
  appendTo(path, "#S 4\r\n");
  QTest::qWait(300);
  EXPECT_EQ(total(), "3");
}

TEST_F(FollowTest, OnTheLastSessionTheViewMovesToTheNewLastAndTheCountsGrow) {
  scanned(3);
  click("LastSessBtn");
  // A search before: its counts take the new sessions in.
  QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
  auto* field = w<QLineEdit>("findField");
  field->setText("alarm");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(form->findBar().found()->sessions, (std::vector<int64_t>{1, 3}));
  click("LastSessBtn");
  click("SessListBtn");
  click("FollowBtn");
  // The mark comes in two writes: one session, not two.
  appendTo(path, "#");
  ASSERT_TRUE(until([&] { return st().table.lineEnd == 8; }));
  appendTo(path, "S 4\r\nquiet\r\n#S 5\r\nalarm 5\r\n");
  ASSERT_TRUE(until([&] { return total() == "5"; }));
  EXPECT_EQ(shown(), "5");
  EXPECT_EQ(viewText().substr(0, 4), "#S 5");
  // The last session's text goes on in the view as it comes.
  appendTo(path, "and more\r\n");
  ASSERT_TRUE(until([&] { return viewText().find("and more") != std::string::npos; }));
  EXPECT_EQ(total(), "5");
  EXPECT_EQ(st().table.sessStart[4], 7);
  ASSERT_NE(form->currentFound(), nullptr);
  EXPECT_EQ(form->currentFound()->sessions, (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(form->currentFound()->total, 5);
  EXPECT_EQ(w<QLabel>("findLabel")->text(), "Found in 3 of 5 sessions; shown: 3 of 3");
  // The session list has the new rows, the last one selected.
  QTableView* rows = w<SessionList>("SessionList")->table();
  const int last = rows->model()->rowCount() - 1;
  EXPECT_EQ(rows->model()->index(last, 0).data().toString(), "5");
  EXPECT_EQ(rows->model()->index(last, 2).data().toString(), "#S 5");
  ASSERT_EQ(rows->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(rows->selectionModel()->selectedRows().front().row(), last);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FollowTest, ElsewhereTheStripTellsHowManyCameAndShowsThem) {
  scanned(3);
  click("FollowBtn");
  ASSERT_EQ(shown(), "1");
  appendTo(path, "#S 4\r\nx\r\n");
  ASSERT_TRUE(until([&] { return total() == "4"; }));
  appendTo(path, "#S 5\r\nx\r\n");
  ASSERT_TRUE(until([&] { return total() == "5"; }));
  EXPECT_EQ(shown(), "1");
  EXPECT_FALSE(strip()->isHidden());
  EXPECT_EQ(strip()->text(), "2 new session(s) came.");
  EXPECT_EQ(strip()->actionButton()->text(), "Show (Alt+End)");
  strip()->actionButton()->click();
  EXPECT_EQ(shown(), "5");
  EXPECT_EQ(viewText().substr(0, 4), "#S 5");
}

// A look runs on the command thread as other commands that read the file:
// Esc cancels it, the table stays as it was, and the next look reads the
// same bytes again.
TEST_F(FollowTest, ALookCancelledLeavesTheTableAndTheNextReadsItsBytesAgain) {
  scanned(3);
  click("FollowBtn");
  std::atomic<int> looks = 0;
  std::atomic<int64_t> totalThen = 0, lineEndThen = 0;  // at the second look
  ::sieve::testing::whenLookReads([&] {
    if (looks++ == 0) {
      QMetaObject::invokeMethod(
          form.get(),
          [this] {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
            QTest::keyClick(to, Qt::Key_Escape);
          },
          Qt::BlockingQueuedConnection);
      return;
    }
    totalThen = st().table.sessTotal;
    lineEndThen = st().table.lineEnd;
  });
  appendTo(path, "#S 4\r\nx\r\n");
  ASSERT_TRUE(until([&] { return looks >= 1; }));
  appendTo(path, "#S 5\r\nx\r\n");
  ASSERT_TRUE(until([&] { return total() == "5"; }));
  ::sieve::testing::whenLookReads({});
  EXPECT_EQ(totalThen, 3);
  EXPECT_EQ(lineEndThen, 7);
  EXPECT_EQ(st().table.sessStart[4], 7);
  EXPECT_EQ(st().table.lineEnd, 11);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FollowTest, AFileThatShrankOrWasReplacedIsReadAgainAndTheTextShownKept) {
  enum class Change { kReplaced, kCut, kWrittenOver, kOtherMark };
  const struct {
    const char* name;
    Change change;
    std::vector<std::string> lines;  // the file after the change
    std::string shownAfter;
    QString said;
    std::string more;  // a line that makes one more session after it
  } cases[] = {
      {"replaced, the text now session 3",
       Change::kReplaced,
       {"#S 0", "new", "#S 1", "alarm 1", "#S 2", "quiet", "#S 3", "alarm 3", "#S 4", "quiet"},
       "3",
       "The file was replaced: it was read again from its start. Session 3 has the text shown "
       "before.",
       "#S more"},
      {"shrank, the text still session 2",
       Change::kCut,
       {"#S 1", "alarm 1", "#S 2", "quiet"},
       "2",
       "The file shrank: it was read again from its start. Session 2 has the text shown before.",
       "#S more"},
      {"replaced, the text gone",
       Change::kReplaced,
       {"#S x", "y"},
       "1",
       "The file was replaced: it was read again from its start.",
       "#S more"},
      {"written over in place with as many bytes",
       Change::kWrittenOver,
       {"#S 1", "alarm 1", "#S 2", "quiet", "#S 3", "alarm 3", "#S 9", "quiet"},
       "2",
       "The file was written over: it was read again from its start. Session 2 has the text "
       "shown before.",
       "#S more"},
      {"another mark taken, then the file grew",
       Change::kOtherMark,
       {"#S 1", "alarm 1", "#S 2", "quiet", "#S 3", "alarm 3", "#S 4", "quiet", "alarm 5"},
       "1",
       "Other marks were taken: the file was read again from its start by them.",
       "alarm more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scanned(4);
    click("PlusBtn");
    ASSERT_EQ(shown(), "2");
    if (!follow()->isChecked()) click("FollowBtn");
    switch (c.change) {
      case Change::kReplaced: {
        const std::string other = dir.write("other.txt", joinLines(c.lines));
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        break;
      }
      case Change::kCut:
        std::ofstream(path, std::ios::binary | std::ios::trunc) << joinLines(c.lines);
        break;
      case Change::kWrittenOver:
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << joinLines(c.lines);
        ASSERT_EQ(readFile(path), joinLines(c.lines));
        break;
      case Change::kOtherMark:
        type("Edit1", "alarm");
        click("begBtn");
        appendTo(path, "alarm 5\r\n");
        break;
    }
    ASSERT_TRUE(
        until([&] { return !strip()->isHidden() && strip()->text().contains("read again"); }));
    EXPECT_EQ(strip()->text(), c.said);
    EXPECT_EQ(shown(), QString::fromStdString(c.shownAfter));
    const int sessions =
        static_cast<int>(std::count_if(c.lines.begin(), c.lines.end(), [&](const std::string& l) {
          return l.starts_with(st().settings.startMark);
        }));
    EXPECT_EQ(total(), QString::number(sessions));
    EXPECT_TRUE(boxes.empty());
    // And it goes on following the file now at the path.
    appendTo(path, c.more + "\r\n");
    ASSERT_TRUE(until([&] { return total() == QString::number(sessions + 1); }));
    strip()->hide();
  }
}

}  // namespace
}  // namespace sieve::ui::testing
