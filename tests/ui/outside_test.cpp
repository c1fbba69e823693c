// SPDX-License-Identifier: GPL-3.0-or-later
// Files that come from outside the dialog: the command line, the file it
// names, and files dropped on the window.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

#include "tests/ui/form_fixture.h"
#include "ui/app_title.h"
#include "ui/codec.h"
#include "ui/command_line.h"

namespace sieve::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::sieve::testing::joinLines;
using Action = CommandLine::Action;

// The line "head" stands before the first "#S", so a scan with that mark counts three sessions and
// not four.
const std::string kThreeSessions = joinLines({"head", "#S a", "x1", "#S b", "x2", "#S c", "x3"});
// Kept as windows-1251 bytes, so a test encodes the field's text back before comparing; the spaces
// on both sides are part of the value and must match too.
const std::string kAnekStart = "   \xd0\xe5\xea\xeb\xe0\xec\xe0     ";

// Checked in both directions: all enabled once a file is open, all disabled while every attempt to
// open one has failed.
const char* const kControlsEnabledByChoice[] = {
    "saveBtn",  "btnProceed", "DelBtn",  "firstBtn",    "LastSessBtn",
    "MinusBtn", "PlusBtn",    "EditDel", "delEmptyBox", "delSpaceBox",
};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Reads argument lists in this process, without starting the program: a file comes back as an
// absolute path, and every other outcome must leave the file unset.
TEST(CommandLineOfTheWindow, FileHelpVersionAndMistakes) {
  const QString cwd = QDir::currentPath();
  struct Case {
    QStringList args;
    Action action;
    std::optional<QString> file;
  };
  // Relative names are joined to the current folder and tidied as text: "./x/../a.txt" becomes cwd
  // + "/a.txt" although no folder x is made. After "--" a leading dash no longer marks an option,
  // so "-a.txt" is a file. "-style fusion" is an option of Qt's with its value, and the help asked
  // for behind it must still be found.
  const Case cases[] = {
      {{}, Action::kOpenWindow, std::nullopt},
      {{"/abs/a.txt"}, Action::kOpenWindow, "/abs/a.txt"},
      {{"rel/a.txt"}, Action::kOpenWindow, cwd + "/rel/a.txt"},
      {{"./x/../a.txt"}, Action::kOpenWindow, cwd + "/a.txt"},
      {{"--", "-a.txt"}, Action::kOpenWindow, cwd + "/-a.txt"},
      {{"--help"}, Action::kPrintHelp, std::nullopt},
      {{"-h"}, Action::kPrintHelp, std::nullopt},
      {{"-style", "fusion", "--help"}, Action::kPrintHelp, std::nullopt},
      {{"--version"}, Action::kPrintVersion, std::nullopt},
      {{"--nonsense"}, Action::kUsageError, std::nullopt},
      {{"a.txt", "b.txt"}, Action::kUsageError, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // The first item is the program's own path, as in argv; without it the first real argument
    // would be taken for the program's name.
    const CommandLine line = readCommandLine(QStringList{"/some/where/sieveline"} + c.args);
    EXPECT_EQ(line.action, c.action);
    // Compares optionals, so a case with nullopt fails if any file is set, even an empty one.
    EXPECT_EQ(line.file, c.file);
  }
  EXPECT_EQ(readCommandLine({"sieveline", "--nonsense"}).text, "Unknown option 'nonsense'.");
  EXPECT_EQ(readCommandLine({"sieveline", "a", "b"}).text, "Only one file can be opened.");
}

// What the program prints, run without any display.
struct ProgramRun {
  // The exit code, or -1 if the program did not end normally, which no expected status (0 or 2)
  // can be confused with.
  int status;
  QString out, err;
};

// `locale` sets ("NAME=VALUE") or unsets ("NAME") variables of the locale,
// or the platform of a run that needs one.
ProgramRun runWithoutDisplay(const QStringList& args, const QStringList& locale = {}) {
  // Starts from the environment of the test run, so whatever is not changed below reaches the
  // program as it is here.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Either of these could give the program a platform of the test run's own, and the run would
  // then prove nothing about a missing display.
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("DISPLAY"), QString());
  for (const QString& v : locale) {
    // Cut at the first "=" only, so a value may hold further ones: "LANG=ru_RU.UTF-8" sets LANG, a
    // bare "LC_ALL" removes it. This comes after the removals above, which lets a caller put
    // QT_QPA_PLATFORM back.
    if (v.contains(u'='))
      env.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
    else
      env.remove(v);
  }
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(SIEVELINE_WINDOW), args);
  // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
  // returns one.
  EXPECT_TRUE(p.waitForFinished(20000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(CommandLineOfTheWindow, HelpAndVersionNeedNoDisplay) {
  const ProgramRun version = runWithoutDisplay({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "sieveline 2.4\n");
  // Nothing on the error stream either: a complaint about the missing display would fail here even
  // with the right output and status.
  EXPECT_EQ(version.err, "");

  const ProgramRun help = runWithoutDisplay({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(
      help.out.startsWith("Usage: sieveline [options] [FILE]\n"
                          "Cuts text files into sessions and writes cleaned copies.\n"))
      << help.out.toStdString();
  // The newline and two spaces before FILE find its own line in the list of arguments; the usage
  // line, which names [FILE] too, does not match.
  for (const char* part : {"-h, --help", "--version", "\n  FILE "}) {
    EXPECT_TRUE(help.out.contains(QString::fromLatin1(part))) << part;
  }
}

TEST(CommandLineOfTheWindow, HelpAndMistakesInTheLocalesLanguage) {
  // The first three outrank LANG when the language of messages is chosen, so they are unset for
  // LANG to decide, whatever the test run has.
  const QStringList russian = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG=ru_RU.UTF-8"};
  const ProgramRun help = runWithoutDisplay({"--help"}, russian);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(
      help.out.startsWith("Использование: sieveline [параметры] [FILE]\n"
                          "Делит текстовые файлы на сессии и записывает очищенные "
                          "копии.\n"))
      << help.out.toStdString();
  // Qt's own words in the help come from Qt's translation.
  EXPECT_FALSE(help.out.contains("Options:")) << help.out.toStdString();
  // A mistake is told once the application object is there, off screen.
  const ProgramRun wrong =
      runWithoutDisplay({"a.txt", "b.txt"}, russian + QStringList{"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(wrong.status, 2);
  // Only the end is compared, so the text ahead of it is free, but the leading newline requires
  // the message to start on a line of its own.
  EXPECT_TRUE(wrong.err.endsWith(
      "\nsieveline: Открыть можно только один файл.\n"
      "По команде «sieveline --help» можно получить дополнительную информацию.\n"))
      << wrong.err.toStdString();
  // The C locale is today's English, whatever else is set.
  const ProgramRun c =
      runWithoutDisplay({"--help"}, {"LC_ALL=C", "LANG=ru_RU.UTF-8", "LANGUAGE=ru"});
  // LC_ALL=C must outrank both Russian settings: the output has to equal that of a run where only
  // LC_ALL is given.
  EXPECT_EQ(c.out, runWithoutDisplay({"--help"}, {"LC_ALL=C"}).out);
  EXPECT_TRUE(c.out.startsWith("Usage: sieveline [options] [FILE]\n"));
}

using GivenFile = FormTest;

// The process starts in "one" and the file lies in "two", so where the output lands tells which
// folder was used.
TEST_F(GivenFile, OpensAsIfConfirmedWithTheOutputsInItsFolder) {
  for (const char* d : {"one", "two"}) fs::create_directory(dir.file(d));
  fs::current_path(dir.file("one"));
  const std::string src = dir.write("two/CCat_Anek.txt", kThreeSessions);

  form->openFile(q(src));
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(st().source.srcPath, src);
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - CCat_Anek.txt");
  // The prefilled mark comes with the file's name, not its text: the same lines in other.txt,
  // dropped in a later test, leave the field empty. value_or turns a failed encoding into an empty
  // string, which fails the comparison.
  EXPECT_EQ(encode(toUtf8(w<QLineEdit>("Edit1")->text()), Encoding::kWindows1251).value_or(""),
            kAnekStart);
  EXPECT_EQ(spin()->text(), "1");
  for (const char* name : kControlsEnabledByChoice) EXPECT_TRUE(w(name)->isEnabled()) << name;
  // Opening also moves the process's current folder, so relative paths resolve beside the file
  // from here on.
  EXPECT_EQ(fs::current_path(), dir.file("two"));

  // Replaces the prefilled mark, which occurs nowhere in the text; the mark has to be taken before
  // the scan, and the scan done before the save.
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  click("saveBtn");
  EXPECT_TRUE(fs::exists(dir.file("two/CCat_Anek_fil.txt")));
  EXPECT_FALSE(fs::exists(dir.file("one/CCat_Anek_fil.txt")));

  // The next dialog starts in its folder, with its path in the name box.
  answer(std::nullopt);
  click("chsBtn");
  // Opening the file recorded no dialog, so the single entry is the one this click brought up.
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].folder, q(dir.file("two")));
  EXPECT_EQ(dialogs[0].prefilled, q(src));
}

TEST_F(GivenFile, NoReadableFileLeavesTheWindowAsWithout) {
  fs::create_directory(dir.file("folder"));
  const std::string locked = dir.write("locked.txt", "x\r\n");
  ::chmod(locked.c_str(), 0);
  struct Case {
    std::string path;
    const char* box;
  };
  std::vector<Case> cases = {
      {dir.file("missing.txt"), "File not found."},
      {dir.file("folder"), "File access denied."},
  };
  if (::geteuid() != 0) cases.push_back({locked, "File access denied."});  // root reads it anyway
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Emptied for each case, so that boxes[0] below is this case's message and not an earlier
    // one's.
    boxes.clear();
    form->openFile(q(c.path));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].caption, applicationTitle());
    // No case may leave a trace for the next: path, title, controls and current folder are checked
    // after each refusal, and the folder case must not move the process into that folder.
    EXPECT_EQ(st().source.srcPath, "");
    EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4");
    for (const char* name : kControlsEnabledByChoice) EXPECT_FALSE(w(name)->isEnabled()) << name;
    EXPECT_EQ(fs::current_path(), dir.path());
  }
  // The window goes on as usual.
  choose(dir.write("src.txt", kThreeSessions));
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "3");
}

// Drags and drops made as a file manager makes them.
class Drop : public FormTest {
 protected:
  static QList<QUrl> files(std::initializer_list<std::string> paths) {
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(q(p));
    return urls;
  }
  // The caller owns the data. A temporary passed as *mime(...) lives to the end of the full
  // statement, so it outlasts the event sent and, in drop(), the events processed after it.
  static std::unique_ptr<QMimeData> mime(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  }
  // Whether `target` takes a drag of `data` as it enters.
  bool enters(QWidget* target, const QMimeData& data,
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    QDragEnterEvent e(QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the answer can be read from the event at once.
    QApplication::sendEvent(target, &e);
    if (e.isAccepted()) {
      EXPECT_EQ(e.dropAction(), Qt::CopyAction);
    }
    return e.isAccepted();
  }
  // Drops `data` on `target`, then lets the window answer the drop.
  void drop(QWidget* target, const QMimeData& data) {
    // Without an accepted enter no drop is sent. The ASSERT leaves only this helper; the calling
    // test runs on.
    ASSERT_TRUE(enters(target, data));
    QDropEvent e(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                 Qt::NoModifier);
    QApplication::sendEvent(target, &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_EQ(e.dropAction(), Qt::CopyAction);  // never a move: the source keeps its file
    // The file is opened, or the notice shown, from the event loop and not inside the drop event,
    // so state and boxes are complete only after this.
    QApplication::processEvents();
  }
};

TEST_F(Drop, OnlyLocalFilesThatCanBeCopiedMayEnter) {
  const std::string a = dir.write("a.txt", "x\r\n");
  QMimeData text;
  text.setText(QStringLiteral("just text"));
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
  // The window itself, a plain button and a text field, which handles drags of its own: the answer
  // must be the same wherever the pointer enters.
  for (QWidget* target : {static_cast<QWidget*>(form.get()), w("btnProceed"), w("Edit1")}) {
    SCOPED_TRACE(target->objectName().toStdString());
    EXPECT_TRUE(enters(target, *mime(files({a}))));
    EXPECT_TRUE(enters(target, *mime(files({a, dir.path().string()}))));  // refused at the drop
    EXPECT_FALSE(enters(target, web));
    // One address that is not a local file refuses the whole drag, even beside a good file.
    EXPECT_FALSE(enters(target, *mime(files({a}) << QUrl(QStringLiteral("https://example.org/")))));
    // A source that offers only a move is refused, as the window takes nothing but copies.
    EXPECT_FALSE(enters(target, *mime(files({a})), Qt::MoveAction));
  }
  EXPECT_FALSE(enters(form.get(), text));
  EXPECT_FALSE(enters(form.get(), *mime({})));
}

TEST_F(Drop, OneFileIsAChoiceWithItsOutputsInItsFolder) {
  fs::create_directory(dir.file("far"));
  const std::string src = dir.write("far/src.txt", kThreeSessions);
  drop(form.get(), *mime(files({src})));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(st().source.srcPath, src);
  EXPECT_EQ(st().source.workDir, dir.file("far"));
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - src.txt");
  EXPECT_TRUE(w("btnProceed")->isEnabled());

  // On a field too, which would otherwise take the file's name as text.
  const std::string other = dir.write("other.txt", kThreeSessions);
  auto data = mime(files({other}));
  // Carries the path as text beside the URL, so the field has something it could insert; it must
  // stay empty while the file is opened.
  data->setText(q(other));
  drop(w("Edit1"), *data);
  EXPECT_EQ(st().source.srcPath, other);
  EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "");
  // The second drop replaces the first choice entirely: the work folder goes from "far" back to
  // the test's own folder.
  EXPECT_EQ(st().source.workDir, dir.path().string());
}

TEST_F(Drop, SeveralFilesOrAFolderAreRefusedWithANotice) {
  const std::string a = dir.write("a.txt", "x\r\n"), b = dir.write("b.txt", "x\r\n");
  struct Case {
    QList<QUrl> urls;
    const char* notice;
  };
  // The count is judged before the kind: a file together with a folder is told "one file only",
  // and the folder notice is for a folder dropped alone.
  const Case cases[] = {
      {files({a, b}), "Please drop one file only !!!"},
      {files({a, dir.path().string()}), "Please drop one file only !!!"},
      {files({dir.path().string()}), "Please drop a file, not a folder !!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    boxes.clear();
    drop(form.get(), *mime(c.urls));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes[0].caption, applicationTitle());
    EXPECT_EQ(boxes[0].text, c.notice);
    EXPECT_EQ(st().source.srcPath, "");
    EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4");
  }
  boxes.clear();
  // A missing path still passes the drag and the drop; it fails only when opened, with the same
  // error box as a file named on the command line.
  drop(form.get(), *mime(files({dir.file("gone.txt")})));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, "File not found.");
}

TEST_F(Drop, TextStillDropsIntoTheFields) {
  QMimeData text;
  text.setText(QStringLiteral("#S"));
  // The same text that the window refuses is accepted by the field, so handling files must not
  // swallow ordinary text drags.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w("Edit1"), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent e(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w("Edit1"), &e);
  QApplication::processEvents();
  EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "#S");
  EXPECT_EQ(st().source.srcPath, "");
}

// A drop answered while a command runs (it lets events through to draw its
// title) waits for the command's end.
TEST_F(Drop, ADropWaitsForTheCommandThatRuns) {
  const std::string src = dir.write("src.txt", kThreeSessions);
  const auto data = mime(files({src}));
  // The events are sent by hand here because drop() also processes events, which would open the
  // file before the command starts.
  ASSERT_TRUE(enters(form.get(), *data));
  QDropEvent e(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &e);
  // Tells a command that never ran ("unset") from one that ran and saw no file chosen ("").
  std::string duringCommand = "unset";
  form->runCommand([&](WorkingState& state, Window&) {
    // The waiting drop gets its chance here, in the middle of the command, and must not change the
    // state the command is working on.
    QCoreApplication::processEvents();
    duringCommand = state.source.srcPath;
  });
  EXPECT_EQ(duringCommand, "");
  // With the command over, the next round of events opens the file: the drop was put off, not
  // lost.
  QApplication::processEvents();
  EXPECT_EQ(st().source.srcPath, src);
}

}  // namespace
}  // namespace sieve::ui::testing
