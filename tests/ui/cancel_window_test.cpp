// SPDX-License-Identifier: GPL-3.0-or-later
// Cancel in the window: a long command runs on a thread of its own, shows
// its progress and Cancel, and a cancel leaves everything as it was.
#include <QCheckBox>
#include <QTimer>
#include <chrono>
#include <thread>

#include "commands/commands.h"
#include "tests/ui/form_fixture.h"
#include "ui/notice_strip.h"
#include "ui/output_dialog.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;
using ::sieve::testing::readFile;

// Hands every call on to the window the command was given, and at the Nth
// report of progress runs `atPoint` on the window's thread: the seam that
// cancels at a point of the reading, without timing.
class Seam : public Window {
 public:
  Seam(Window& inner, QWidget* form, int after, std::function<void()> atPoint)
      : inner_(inner), form_(form), left_(after), atPoint_(std::move(atPoint)) {}
  void setFieldText(Field f, const std::string& t) override { inner_.setFieldText(f, t); }
  void setOffsetValue(int v) override { inner_.setOffsetValue(v); }
  void setEnabled(Control c, bool e) override { inner_.setEnabled(c, e); }
  void clearView() override { inner_.clearView(); }
  void appendViewLine(std::string_view l) override { inner_.appendViewLine(l); }
  void appendViewPiece(std::string_view p) override { inner_.appendViewPiece(p); }
  void refreshView() override { inner_.refreshView(); }
  void redrawView() override { inner_.redrawView(); }
  void setTitle(const ShownText& t) override { inner_.setTitle(t); }
  void showMessage(const ShownText& m) override { inner_.showMessage(m); }
  std::optional<std::string> askForFile(const std::string& d) override {
    return inner_.askForFile(d);
  }
  void showReadProgress(uint64_t done, uint64_t total) override {
    inner_.showReadProgress(done, total);
    if (--left_ == 0) QMetaObject::invokeMethod(form_, atPoint_, Qt::BlockingQueuedConnection);
  }

 private:
  Window& inner_;
  QWidget* form_;
  int left_;
  std::function<void()> atPoint_;
};

class CancelWindow : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    std::string text = "head\r\n";
    for (int s = 1; s <= 40000; ++s) {
      text += "#S " + std::to_string(s) + "\r\nthe text of session " + std::to_string(s) + "\r\n";
    }
    src = dir.write("digest.txt", text);  // about 40 blocks
    choose(src);
    type("Edit1", "#S");
    click("begBtn");
    click("btnProceed");
    ASSERT_EQ(st().table.sessTotal, 40000);
    type("Edit3", "777");
    click("goSessBtn");
    ASSERT_EQ(w<QLineEdit>("sNumEdit")->text(), "777");
    viewBefore = viewText();
    titleBefore = form->windowTitle();
  }
  // The commands with what the window's fields hold now, as their buttons
  // pass it.
  using Command = std::function<void(WorkingState&, Window&)>;
  Command scanCommand() {
    return [f = form->startMarkField()](WorkingState& st, Window& win) { sieve::scan(st, win, f); };
  }
  Command exportCommand() {
    return [f = form->startMarkField()](WorkingState& st, Window& win) {
      sieve::exportSessions(st, win, f);
    };
  }
  Command cleanCommand() {
    return [c = form->cleaningCriteria()](WorkingState& st, Window& win) {
      sieve::writeCleanedCopy(st, win, c);
    };
  }
  // Runs `command` as its button does, with the seam at report `after`.
  void runWithSeam(const Command& command, MainWindow::CommandRun how, int after,
                   std::function<void()> atPoint) {
    form->runCommand(
        [&](WorkingState& state, Window& win) {
          Seam seam(win, form.get(), after, atPoint);
          command(state, seam);
        },
        how);
  }
  void escape() {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(),
                    Qt::Key_Escape);
  }
  NoticeStrip* strip(const char* name) { return w<NoticeStrip>(name); }
  // Nothing changed: the table, the numbers, the view, the title, the
  // controls; the word says so and no box was shown.
  void expectAsBefore() {
    EXPECT_EQ(st().table.sessTotal, 40000);
    EXPECT_EQ(st().table.sessNum, 777);
    EXPECT_EQ(st().table.sessStart[40000], 80000);
    EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "777");
    EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "40000");
    EXPECT_EQ(viewText(), viewBefore);
    EXPECT_EQ(form->windowTitle(), titleBefore);
    EXPECT_FALSE(strip("PlaceStrip")->isHidden());
    EXPECT_EQ(strip("PlaceStrip")->text(), "Cancelled.");
    EXPECT_TRUE(strip("ProgressStrip")->isHidden());
    EXPECT_TRUE(boxes.empty());
    for (const char* name : {"btnProceed", "saveBtn", "PlusBtn", "chsBtn", "Edit1"}) {
      EXPECT_TRUE(w(name)->isEnabled()) << name;
    }
  }

  std::string src, viewBefore;
  QString titleBefore;
};

TEST_F(CancelWindow, EscDuringAScanPutsTheTableBack) {
  runWithSeam(scanCommand(), MainWindow::CommandRun::kOnThreadTableAside, 5, [this] { escape(); });
  expectAsBefore();
  // The next scan runs to its end.
  click("btnProceed");
  EXPECT_EQ(st().table.sessTotal, 40000);
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "1");
  EXPECT_TRUE(strip("PlaceStrip")->isHidden());
}

TEST_F(CancelWindow, ACancelledExportReplacesNothingAndLeavesNothing) {
  click("saveBtn");
  ASSERT_EQ(boxes.size(), 1u);  // the closing message
  boxes.clear();
  const std::string exported = readFile(dir.file("digest_fil.txt"));
  type("Edit3", "777");
  click("goSessBtn");
  viewBefore = viewText();
  titleBefore = form->windowTitle();
  for (int after : {1, 2}) {  // at the first block, and at a later one
    SCOPED_TRACE(after);
    runWithSeam(exportCommand(), MainWindow::CommandRun::kOnThreadTableAside, after,
                [this] { escape(); });
    expectAsBefore();
    EXPECT_EQ(readFile(dir.file("digest_fil.txt")), exported);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"digest.txt", "digest_fil.txt"}));
  }
}

// One file per session (the Output dialog's choice): a cancel keeps the
// files written before it, says how many, and shows no box; the file being
// written when it came is dropped.
TEST_F(CancelWindow, ACancelledSplitKeepsTheFilesWrittenAndSaysHowMany) {
  const ::sieve::testing::PresetFolders folders;  // where the dialog's choice is saved
  form->modals().runOutputs = [](QDialog& d) {
    static_cast<OutputDialog&>(d).eachFileBox()->setChecked(true);
    return true;
  };
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(st().outputs.sessionFiles.has_value());
  runWithSeam(exportCommand(), MainWindow::CommandRun::kOnThreadTableAside, 3,
              [this] { escape(); });
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename();
    if (name != "digest.txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  ASSERT_LT(names.size(), 40000u);
  // The first sessions, in order, each whole.
  for (size_t k = 0; k < names.size(); ++k) {
    std::string number = std::to_string(k + 1);
    number.insert(0, 5 - number.size(), '0');
    ASSERT_EQ(names[k], "digest_" + number + ".txt");
  }
  const std::string last = std::to_string(names.size()), body = "the text of session " + last;
  EXPECT_EQ(readFile(dir.file(names.back())),
            "#S " + last + "\r\n" + body + "\r\n\r\n" + body + "\r\n\r\n\r\n");
  EXPECT_EQ(strip("PlaceStrip")->text(),
            QStringLiteral("Cancelled. Files written before, which stay: %1.").arg(names.size()));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "777");
}

// At once, before the controls show as held, no key, click or wheel
// reaches them; Esc does.
TEST_F(CancelWindow, WhileACommandRunsOnlyEscGetsThrough) {
  runWithSeam(scanCommand(), MainWindow::CommandRun::kOnThreadTableAside, 2, [this] {
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);  // "Choose file"
    QTest::keyClick(w("Memo1"), Qt::Key_F9);
    QTest::mouseClick(w("PlusBtn"), Qt::LeftButton);
    escape();
  });
  EXPECT_TRUE(dialogs.size() == 1u);  // the choice in SetUp only
  EXPECT_TRUE(w("SessionList")->isHidden());
  expectAsBefore();
}

TEST_F(CancelWindow, TheCancelButtonStopsACleanedCopy) {
  type("EditDel", "text");
  runWithSeam(cleanCommand(), MainWindow::CommandRun::kOnThread, 10,
              [this] { strip("ProgressStrip")->actionButton()->click(); });
  expectAsBefore();
  EXPECT_FALSE(std::filesystem::exists(dir.file("digest_bak.txt")));
  EXPECT_TRUE(w("DelBtn")->isEnabled());
}

// A command that takes long shows its progress and Cancel, holds the other
// controls, and at its end gives them back with what it changed.
TEST_F(CancelWindow, ALongCommandShowsItsProgressAndHoldsTheControls) {
  bool shownWhileRunning = false, heldWhileRunning = false, clickIgnored = false, closable = true;
  QString progressText;
  runWithSeam(scanCommand(), MainWindow::CommandRun::kOnThreadTableAside, 3, [&] {
    // The window's thread waits here until the progress has come up.
    shownWhileRunning = QTest::qWaitFor([&] { return !strip("ProgressStrip")->isHidden(); }, 10000);
    progressText = strip("ProgressStrip")->text();
    closable = !strip("ProgressStrip")->findChild<QWidget*>("noticeClose")->isHidden();
    heldWhileRunning =
        !w("btnProceed")->isEnabled() && !w("chsBtn")->isEnabled() && !w("Memo1")->isEnabled();
    const int dialogsBefore = static_cast<int>(dialogs.size());
    click("chsBtn");
    clickIgnored = static_cast<int>(dialogs.size()) == dialogsBefore;
  });
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(progressText.startsWith("Working... ")) << progressText.toStdString();
  EXPECT_TRUE(progressText.contains("%")) << progressText.toStdString();
  EXPECT_TRUE(heldWhileRunning);
  EXPECT_FALSE(closable);  // the progress goes with its command, not before
  EXPECT_TRUE(clickIgnored);
  // It ran to its end: as the scan always ends.
  EXPECT_TRUE(strip("ProgressStrip")->isHidden());
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "1");
  for (const char* name : {"btnProceed", "saveBtn", "PlusBtn", "chsBtn", "Memo1"}) {
    EXPECT_TRUE(w(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(boxes.empty());
}

// The progress of an export while the find bar is open: the line stands
// below the bar, which makes room for it, and nothing covers either.
TEST_F(CancelWindow, TheProgressOfAnExportShowsUnderTheOpenFindBar) {
  QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
  QWidget* bar = w("findBar");
  ASSERT_TRUE(bar->isVisible());
  const QRect barBefore = bar->geometry();
  std::vector<std::string> faults;
  QRect barWhile, stripWhile;
  QWidget* seen = nullptr;
  runWithSeam(exportCommand(), MainWindow::CommandRun::kOnThreadTableAside, 3, [&] {
    if (!QTest::qWaitFor([&] { return !strip("ProgressStrip")->isHidden(); }, 10000)) return;
    faults = layoutFaults();
    barWhile = bar->geometry();
    stripWhile = strip("ProgressStrip")->geometry();
    seen = form->childAt(stripWhile.center());
  });
  ASSERT_FALSE(stripWhile.isEmpty()) << "the progress did not come up";
  EXPECT_EQ(faults, std::vector<std::string>());
  EXPECT_TRUE(seen == strip("ProgressStrip") || strip("ProgressStrip")->isAncestorOf(seen));
  EXPECT_LT(barWhile.bottom(), stripWhile.top());
  EXPECT_EQ(stripWhile.bottom(), barBefore.bottom());
  EXPECT_EQ(barWhile.size(), barBefore.size());
  // Its end gives the bar its place back.
  EXPECT_TRUE(strip("ProgressStrip")->isHidden());
  EXPECT_EQ(bar->geometry(), barBefore);
  ASSERT_EQ(boxes.size(), 1u);  // the closing message
}

}  // namespace
}  // namespace sieve::ui::testing
