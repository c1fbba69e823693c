// SPDX-License-Identifier: GPL-3.0-or-later
// The controls reach their commands: each binding, the file choice with its
// presets, the title, the output folders, failures in the error box, and
// the session view.
#include <QCursor>
#include <QScrollBar>

#include "io/error.h"
#include "tests/ui/form_fixture.h"
#include "text/text_errors.h"
#include "ui/app_title.h"
#include "ui/codec.h"
#include "ui/notice_strip.h"

namespace sieve::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::sieve::testing::joinLines;
using ::sieve::testing::readFile;

const std::string kThreeSessions =
    joinLines({"head", "#S a", "x1", "#S b", "x2", "", "#S c", "x3"});

using Bindings = FormTest;

TEST_F(Bindings, EveryControlReachesItsCommand) {
  const std::string src = dir.write("src.txt", kThreeSessions);
  choose(src);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(st().source.srcPath, src);

  type("Edit1", "#S");
  EXPECT_EQ(st().settings.startMark, "");  // not in effect before its button
  click("begBtn");
  EXPECT_EQ(st().settings.startMark, "#S");
  type("Edit2", "zz");
  click("endBtn");
  EXPECT_EQ(st().settings.endMark, "zz");
  type("Edit2", "");
  click("endBtn");
  EXPECT_EQ(st().settings.endMark, "");

  click("btnProceed");
  EXPECT_EQ(st().table.sessTotal, 3);
  EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "3");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "1");
  EXPECT_EQ(viewText().substr(0, 9), "#S a\nx1\n#");

  click("PlusBtn");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "2");
  click("MinusBtn");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "1");
  click("LastSessBtn");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "3");
  click("firstBtn");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "1");
  type("Edit3", "2");
  click("goSessBtn");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "2");
  EXPECT_EQ(w<QLineEdit>("Edit3")->text(), "");
  EXPECT_TRUE(boxes.empty());

  click("saveBtn");
  EXPECT_TRUE(fs::exists(dir.file("src_fil.txt")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "File \"src.txt\" was successfully filtered and saved as \"src_fil.txt\" !!!");

  auto* del = w<QPushButton>("DelBtn");
  type("EditDel", "x1");
  EXPECT_TRUE(del->isEnabled());
  type("EditDel", "");
  EXPECT_FALSE(del->isEnabled());
  for (const char* box : {"delEmptyBox", "delSpaceBox"}) {
    click(box);
    EXPECT_TRUE(del->isEnabled()) << box;
    click(box);
    EXPECT_FALSE(del->isEnabled()) << box;
  }
  type("EditDel", "x");
  click("DelBtn");
  EXPECT_EQ(readFile(dir.file("src_bak.txt")), joinLines({"head", "#S a", "#S b", "", "#S c"}));
  EXPECT_EQ(boxes.size(), 2u);

  // "Go to session No. :" text changes run nothing.
  const std::string view = viewText();
  type("Edit3", "1");
  EXPECT_EQ(viewText(), view);
  EXPECT_EQ(boxes.size(), 2u);

  click("btnExit");
  EXPECT_FALSE(form->isVisible());
}

// A scan that finds no session shows none of the file and says so in the
// notice line, with no box; the export after it writes its (empty) file,
// closes with its box as always, and says it again. The next command's own
// word replaces it.
TEST_F(Bindings, NoSessionFoundIsSaidInTheNoticeLine) {
  choose(dir.write("plain.txt", joinLines({"no mark", "here"})));
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  EXPECT_EQ(viewText(), "");
  EXPECT_EQ(w<QLineEdit>("sNumEdit")->text(), "1");
  EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "0");
  auto* line = w<NoticeStrip>("PlaceStrip");
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->text(), "no line holds the start mark");
  EXPECT_TRUE(boxes.empty());
  click("saveBtn");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(readFile(dir.file("plain_fil.txt")), "");
  EXPECT_FALSE(line->isHidden());
  EXPECT_EQ(line->text(), "no line holds the start mark");
  // A file with a session: the line goes with the next command.
  choose(dir.write("marked.txt", joinLines({"#S one", "x"})));
  click("btnProceed");
  EXPECT_NE(viewText(), "");
  EXPECT_TRUE(line->isHidden());
}

// The mark is left out on purpose: a scan without one ends in a notice, which has no icon, unlike
// the error box of a failed command.
TEST_F(Bindings, NoticesGoToThePlainMessageBox) {
  choose(dir.write("src.txt", kThreeSessions));
  click("btnProceed");  // Edit1 is empty
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please input START MARK first !!!");
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes[0].caption, applicationTitle());
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_TRUE(boxes[0].okIsDefaultAndEscape);
  // A command runs under the wait cursor, yet its box must show the arrow. Afterwards no override
  // may be left on the application's cursor stack, or the window would keep the wrong cursor.
  EXPECT_TRUE(boxes[0].arrowCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Caption of both boxes: the executable's name by the platform's rule.
TEST(ApplicationTitle, FromTheExecutablesName) {
  // The folder is dropped, the name is cut at its first dot, and all but its first character goes
  // to lower case. "My.Tool.exe" thus gives "My", "sieveline" keeps its small s, a dot in a
  // folder's name does not count, and ".hidden" leaves nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/sieveline", "sieveline"},
      {"/opt/x/SIEVELINE.EXE", "Sieveline"},
      {"My.Tool.exe", "My"},
      {"/a.b/ABC-Def", "Abc-def"},
      {"/x/\xd0\x96\xd0\xa3\xd0\x9a", "\xd0\x96\xd1\x83\xd0\xba"},  // ЖУК -> Жук
      {"/x/.hidden", ""},
  };
  for (const auto& [path, title] : cases) {
    EXPECT_EQ(applicationTitleFor(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
  }
}

// Marks are compared as Windows-1251 bytes, whether they come from a field or from the state, so
// one expected value in the preset table serves for both.
class WindowFileChoice : public FormTest {
 protected:
  // A field's text as the Windows-1251 bytes the presets are given in.
  std::string bytesOf(const char* name) {
    return inWindows1251(toUtf8(w<QLineEdit>(name)->text()));
  }
  // A mark in effect, or a text the engine got, likewise.
  static std::string inWindows1251(const std::string& text) {
    // A text that Windows-1251 cannot hold becomes a string that equals no preset, so the
    // comparison fails and prints it.
    return encode(text, Encoding::kWindows1251).value_or("(no form)");
  }
};

// Used both ways: all enabled after a confirmed choice, all disabled after a cancel with no file
// chosen. DelBtn is among them although no deletion has been asked for yet; only a later change of
// the text or the boxes greys it again.
const char* const kControlsEnabledByChoice[] = {
    "saveBtn",  "btnProceed", "DelBtn",  "firstBtn",    "LastSessBtn",
    "MinusBtn", "PlusBtn",    "EditDel", "delEmptyBox", "delSpaceBox",
};

TEST_F(WindowFileChoice, ConfirmedChoiceEnablesTheCommandsAndNamesTheFile) {
  const std::string src = dir.write("notes.txt", "x\r\n");
  fs::create_directory(dir.file("sub"));
  const std::string other = dir.write("sub/other.txt", "x\r\n");
  choose(src);
  for (const char* name : kControlsEnabledByChoice) EXPECT_TRUE(w(name)->isEnabled()) << name;
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - notes.txt");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].folder, QString::fromStdString(dir.path().string()));
  EXPECT_EQ(dialogs[0].prefilled, "");
  EXPECT_EQ(dialogs[0].mode, QFileDialog::AnyFile);
  EXPECT_TRUE(dialogs[0].filters.isEmpty() || dialogs[0].filters == QStringList{"All Files (*)"});

  // The next run starts in the chosen file's folder with its path filled in.
  choose(other);
  EXPECT_EQ(dialogs[1].prefilled, QString::fromStdString(src));
  answer(std::nullopt);
  click("chsBtn");
  EXPECT_EQ(dialogs[2].folder, QString::fromStdString(dir.file("sub")));
  EXPECT_EQ(dialogs[2].prefilled, QString::fromStdString(other));
  EXPECT_EQ(st().source.srcPath, other);  // a cancel keeps the choice
}

TEST_F(WindowFileChoice, FileNamesInTheTitleComeFromTheFileSystem) {
  // Not Windows-1251: the name is taken as the file system spells it.
  const std::string name = "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt";  // файл.txt in UTF-8
  choose(dir.write(name, "x\r\n"));
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Sieveline Version 2.4 - " + name));
  EXPECT_EQ(fs::path(st().source.srcPath).filename().string(), name);
}

TEST_F(WindowFileChoice, CancelAtTheFirstPress) {
  type("Edit1", "typed");
  type("Edit2", "taken");
  click("endBtn");
  answer(std::nullopt);
  click("chsBtn");
  EXPECT_EQ(st().source.srcPath, "");
  for (const char* name : kControlsEnabledByChoice) EXPECT_FALSE(w(name)->isEnabled()) << name;
  EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "");  // typed, never taken
  EXPECT_EQ(w<QLineEdit>("Edit2")->text(), "taken");
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - ");
  EXPECT_EQ(st().source.workDir, dir.path().string());
}

struct PresetCase {
  const char* file;
  std::string startMark;
  std::string endMark;
  QString offset;  // the field after the choice, from "0"
};

// The order matters: PresetsAcrossLaterChoicesAndCancels takes the first entry by its index. As
// the offset starts from "0" here, the first row cannot tell a preset of 0 from an offset left
// alone; that later test does.
const PresetCase kPresets[] = {
    {"CCat_DayStory.txt", "\xD0\xE0\xF1\xF1\xEA\xE0\xE7\xE0\xEB\x28\xE0\x29", "", "0"},
    {"CCat_Anek.txt", "\x20\x20\x20\xD0\xE5\xEA\xEB\xE0\xEC\xE0\x20\x20\x20\x20\x20",
     "\xCA\xE0\xEA\x20\xE2\xE0\xEC\x20\xFD\xF2\xEE\xF2\x20\xE2\xFB\xEF\xF3\xF1\xEA", "1"},
    {"mega1Uni.txt", "\x7B\xD1\xEB\xEE\xE2\xE0\xF0\xFC\x20\xF3\xE4\xE0\xF0\xE5\xED\xE8\xE9\x7D",
     "\x7B\xCF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xF1\xEA\xEE\xE5\x20\xF1\xEE\xE3\xEB"
     "\xE0\xF8\xE5\xED\xE8\xE5\x7D",
     "1"},
    // Letter case counts: these get nothing.
    {"ccat_anek.txt", "old", "older", "0"},
    {"CCat_Anek.TXT", "old", "older", "0"},
    {"MEGA1UNI.txt", "old", "older", "0"},
};

TEST_F(WindowFileChoice, KnownNamesFillTheMarksWithTheirExactBytes) {
  fs::create_directory(dir.file("deep"));
  for (const PresetCase& c : kPresets) {
    SCOPED_TRACE(c.file);
    spin()->setValue(0);
    type("Edit1", "old");
    click("begBtn");
    type("Edit2", "older");
    click("endBtn");
    choose(dir.write(std::string("deep/") + c.file, "x\r\n"));
    EXPECT_EQ(inWindows1251(st().settings.startMark), c.startMark);
    EXPECT_EQ(inWindows1251(st().settings.endMark), c.endMark);
    EXPECT_EQ(bytesOf("Edit1"), c.startMark);
    EXPECT_EQ(bytesOf("Edit2"), c.endMark);
    EXPECT_EQ(inWindows1251(form->fieldText(Field::kStartMark)), c.startMark);
    EXPECT_EQ(spin()->text(), c.offset);
    fs::current_path(dir.path());
  }
}

TEST_F(WindowFileChoice, PresetsAcrossLaterChoicesAndCancels) {
  const std::string anek = dir.write("CCat_Anek.txt", "x\r\n");
  choose(anek);
  const std::string anekStart = st().settings.startMark,
                    anekEnd = inWindows1251(st().settings.endMark);
  ASSERT_EQ(inWindows1251(anekStart).size(), 15u);

  // A cancel applies the chosen file's preset again over marks taken since.
  type("Edit1", "mine");
  click("begBtn");
  spin()->setValue(0);
  answer(std::nullopt);
  click("chsBtn");
  EXPECT_EQ(st().settings.startMark, anekStart);
  EXPECT_EQ(bytesOf("Edit1"), inWindows1251(anekStart));
  EXPECT_EQ(spin()->text(), "1");
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - CCat_Anek.txt");

  // A file without a preset keeps the marks in effect and the offset.
  choose(dir.write("plain.txt", "x\r\n"));
  EXPECT_EQ(st().settings.startMark, anekStart);
  EXPECT_EQ(bytesOf("Edit2"), anekEnd);
  EXPECT_EQ(spin()->text(), "1");

  choose(dir.write("CCat_DayStory.txt", "x\r\n"));
  EXPECT_EQ(inWindows1251(st().settings.startMark), kPresets[0].startMark);
  EXPECT_EQ(st().settings.endMark, "");
  EXPECT_EQ(w<QLineEdit>("Edit2")->text(), "");
  EXPECT_EQ(spin()->text(), "1");
}

// Outputs go to the folder that was current at the press of "Choose file":
// the folder of the file confirmed before.
TEST_F(WindowFileChoice, OutputsLandInTheFolderOfThePreviousChoice) {
  for (const char* d : {"one", "two", "three"}) fs::create_directory(dir.file(d));
  fs::current_path(dir.file("one"));
  type("Edit1", "#S");
  click("begBtn");
  auto exportFrom = [&](const std::string& path) {
    // An empty path keeps the file chosen before and only scans and exports it again.
    if (!path.empty()) choose(path);
    click("btnProceed");
    click("saveBtn");
  };
  // "one" is current at the press, so the output goes there; the confirmed choice then makes "two"
  // current for the next press.
  exportFrom(dir.write("two/a.txt", kThreeSessions));
  EXPECT_TRUE(fs::exists(dir.file("one/a_fil.txt")));
  EXPECT_FALSE(fs::exists(dir.file("two/a_fil.txt")));

  exportFrom(dir.write("three/b.txt", kThreeSessions));
  EXPECT_TRUE(fs::exists(dir.file("two/b_fil.txt")));

  // Even a cancelled press takes over the current folder, by now "three", while b.txt stays the
  // source. Its second export therefore lands beside it and no longer in "two".
  answer(std::nullopt);
  click("chsBtn");
  exportFrom("");
  EXPECT_TRUE(fs::exists(dir.file("three/b_fil.txt")));
  EXPECT_EQ(dialogs.back().folder, QString::fromStdString(dir.file("three")));
}

using Failures = FormTest;

TEST_F(Failures, AFailedCommandShowsTheErrorBoxAndTheWindowGoesOn) {
  choose(dir.file("missing.txt"));  // a typed name of no file is accepted
  EXPECT_TRUE(w("btnProceed")->isEnabled());
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, "File not found.");
  EXPECT_EQ(boxes[0].caption, applicationTitle());
  EXPECT_EQ(boxes[0].buttons, 1);
  EXPECT_TRUE(boxes[0].arrowCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A number that does not convert; the full stop follows the quote.
  type("Edit3", "12a");
  click("goSessBtn");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "'12a' is not a valid integer value.");

  // The window is still usable.
  choose(dir.write("src.txt", kThreeSessions));
  click("btnProceed");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "3");
}

// Control characters in a file's name or a typed text reach no box as they
// are: a notice naming the file and an error quoting the text show them
// escaped.
TEST_F(Failures, ControlCharactersAreEscapedInBoxes) {
  choose(dir.write("a\x1b[2J\x07.txt", kThreeSessions));
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  click("saveBtn");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "File \"a\\x1b[2J\\x07.txt\" was successfully filtered and saved as "
            "\"a\\x1b[2J\\x07_fil.txt\" !!!");
  // Thrown straight from a command, so that the error box gets the control characters whatever a
  // line edit would do with them.
  form->runCommand([](WorkingState&, Window&) { throw ConversionError("1\x1b]0;x\x07"); });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "'1\\x1b]0;x\\x07' is not a valid integer value.");
}

TEST_F(Failures, TheWaitCursorLastsAsLongAsTheCommand) {
  // Starts as the arrow, so a command that never ran, or ran without the wait cursor, fails the
  // check.
  Qt::CursorShape during = Qt::ArrowCursor;
  form->runCommand([&](WorkingState&, Window&) {
    during =
        QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
  });
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The cursor must come back when a command ends by an exception too.
  form->runCommand([](WorkingState&, Window&) { throw IoError(5); });
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File access denied.");

  // An exception that is none of the program's own errors shows its own text, with the full stop
  // added by the box.
  form->runCommand([](WorkingState&, Window&) { throw std::runtime_error("odd"); });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[1].text, "odd.");

  // Running out of memory is a failure like any other: the box, and the
  // window goes on.
  form->runCommand([](WorkingState&, Window&) { throw std::bad_alloc(); });
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[2].text, "Out of memory.");
}

using SessionView = FormTest;

TEST_F(SessionView, LinesArriveInOneBatch) {
  // Starts as "unset", so that an empty string can only have come from reading the view during the
  // command.
  std::string seenWhileAppending = "unset";
  form->runCommand([&](WorkingState&, Window& win) {
    win.clearView();
    win.appendViewLine("");
    win.appendViewLine("\xe0\xe1\xe2");  // абв
    seenWhileAppending = viewText();
    win.refreshView();
    // Appended after the refresh, this line has no refresh of its own and still reaches the view
    // when the command ends.
    win.appendViewLine("tail");
  });
  EXPECT_EQ(seenWhileAppending, "");
  EXPECT_EQ(w<QPlainTextEdit>("Memo1")->toPlainText(), QString::fromUtf8("\nабв\ntail"));
  EXPECT_EQ(w<QPlainTextEdit>("Memo1")->document()->blockCount(), 3);
}

TEST_F(SessionView, AHugeSessionArrivesWhole) {
  constexpr int kLines = 300000;
  form->runCommand([&](WorkingState&, Window& win) {
    win.clearView();
    for (int i = 0; i < kLines; ++i) win.appendViewLine("L" + std::to_string(i));
    win.refreshView();
  });
  const QStringList lines = w<QPlainTextEdit>("Memo1")->toPlainText().split(u'\n');
  // An exact count also shows that no empty line follows the last one.
  ASSERT_EQ(lines.size(), kLines);
  for (int i : {0, 1, 5, 6, 7, 149999, 150000, kLines - 1}) {
    EXPECT_EQ(lines[i], QString("L%1").arg(i));
  }
}

TEST_F(SessionView, ARefreshFocusesTheViewAtItsStart) {
  form->runCommand([&](WorkingState&, Window& win) {
    win.clearView();
    // Enough lines to need scrolling; with a few, the scroll bar would stand at 0 whatever the
    // refresh did.
    for (int i = 0; i < 500; ++i) win.appendViewLine("line " + std::to_string(i));
    win.refreshView();
  });
  auto* memo = w<QPlainTextEdit>("Memo1");
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->textCursor().position(), 0);
  EXPECT_FALSE(memo->textCursor().hasSelection());
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
}

// A change of encoding draws the same lines again, read in the new one:
// lines that came in several batches and in pieces, and the place the view
// was scrolled to.
TEST_F(SessionView, ARedrawReadsTheSameLinesInTheEncodingNowInEffect) {
  std::string raw;
  form->runCommand([&](WorkingState&, Window& win) {
    win.clearView();
    for (int i = 0; i < 300; ++i) {
      const std::string line = "\xc6\xd6 " + std::to_string(i);  // ЖЦ, in KOI8-R фж
      win.appendViewLine(line);
      raw += (i == 0 ? "" : "\n") + line;
      if (i == 100) win.refreshView();  // a batch of its own
    }
    win.appendViewPiece("\xe0");
    win.appendViewLine("\xe1");
    raw += "\n\xe0\xe1";
  });
  auto* memo = w<QPlainTextEdit>("Memo1");
  ASSERT_EQ(memo->toPlainText(), sourceText(raw, Encoding::kWindows1251));
  memo->verticalScrollBar()->setValue(120);
  form->runCommand([](WorkingState& st, Window& win) {
    st.settings.encoding = Encoding::kKoi8R;
    win.redrawView();
  });
  EXPECT_EQ(memo->toPlainText(), sourceText(raw, Encoding::kKoi8R));
  EXPECT_TRUE(memo->toPlainText().startsWith(QString::fromUtf8("фж 0\n")));
  EXPECT_EQ(memo->verticalScrollBar()->value(), 120);
  EXPECT_EQ(memo->document()->blockCount(), 301);
}

TEST_F(SessionView, AHugeSessionIsDrawnAgainWhole) {
  constexpr int kLines = 120000;
  form->runCommand([&](WorkingState& st, Window& win) {
    win.clearView();
    for (int i = 0; i < kLines; ++i) win.appendViewLine("L" + std::to_string(i));
    win.refreshView();
    st.settings.encoding = Encoding::kUtf8;
    win.redrawView();
  });
  const QStringList lines = w<QPlainTextEdit>("Memo1")->toPlainText().split(u'\n');
  ASSERT_EQ(lines.size(), kLines);
  for (int i : {0, 1, 2, 3, 59999, 60000, kLines - 1}) EXPECT_EQ(lines[i], QString("L%1").arg(i));
}

TEST_F(SessionView, AFailureLeavesWhatWasAppendedBeforeIt) {
  // Nothing is refreshed before the throw: the lines held back are drawn although the command
  // fails.
  form->runCommand([](WorkingState&, Window& win) {
    win.clearView();
    win.appendViewLine("one");
    win.appendViewLine("two");
    throw IoError(100);
  });
  EXPECT_EQ(viewText(), "one\ntwo");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Read beyond end of file.");
}

// Every title a command sets is shown, the progress caption included.
TEST_F(SessionView, TheExportShowsItsProgressInTheTitle) {
  QStringList titles;
  QObject::connect(form.get(), &QWidget::windowTitleChanged,
                   [&](const QString& t) { titles << t; });
  choose(dir.write("src.txt", kThreeSessions));
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  click("saveBtn");
  // At least the choice, the progress and the return to the file's name. Progress may set more
  // titles in between, so only the first and the last are tied to a place.
  ASSERT_GE(titles.size(), 3);
  EXPECT_EQ(titles.front(), "Sieveline Version 2.4 - src.txt");
  EXPECT_TRUE(titles.contains("Proceeding file src.txt : 100%"));
  EXPECT_EQ(titles.back(), "Sieveline Version 2.4 - src.txt");
}

}  // namespace
}  // namespace sieve::ui::testing
