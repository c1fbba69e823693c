// SPDX-License-Identifier: GPL-3.0-or-later
// "Output…" (Ctrl+Shift+O): the line ends, the output encoding and one file
// per session chosen in the dialog, remembered in the user's settings for
// the next window, applied to every file unless its preset sets its own,
// which the dialog then tells.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <csignal>
#include <cstdlib>

#include "tests/ui/form_fixture.h"
#include "ui/notice_strip.h"
#include "ui/output_dialog.h"

namespace sieve::ui::testing {
namespace {

namespace fs = std::filesystem;
using ::sieve::testing::PresetFolders;
using ::sieve::testing::readFile;

class OutputChoices : public FormTest {
 protected:
  // Ctrl+Shift+O, the dialog answered by `answer` (which sets its controls)
  // and confirmed, or cancelled; what the note about the preset said.
  QString open(const std::function<void(OutputDialog&)>& answer, bool confirm = true) {
    QString note;
    form->modals().runOutputs = [&](QDialog& d) {
      auto& dialog = static_cast<OutputDialog&>(d);
      if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("inEffect"))) note = label->text();
      answer(dialog);
      return confirm;
    };
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    return note;
  }
  void exportIt() {
    type("Edit1", "#S");
    click("begBtn");
    click("btnProceed");
    click("saveBtn");
  }

  PresetFolders folders;  // before the window, which reads them
};

TEST_F(OutputChoices, ChosenRememberedAndApplied) {
  open([](OutputDialog& d) {
    EXPECT_EQ(d.lineEndsBox()->currentIndex(), 0);  // CR LF, as always
    EXPECT_EQ(d.encodingBox()->currentIndex(), 0);  // the source's own
    d.lineEndsBox()->setCurrentIndex(1);            // LF
    d.encodingBox()->setCurrentText(QStringLiteral("UTF-8"));
  });
  EXPECT_EQ(st().settings.outputDefaults.lineEnds, LineEnds::kLf);
  EXPECT_EQ(st().settings.outputDefaults.encoding, Encoding::kUtf8);
  const std::string saved = readFile(outputSettingsPath().toStdString());
  EXPECT_NE(saved.find("line_ends=lf"), std::string::npos) << saved;
  EXPECT_NE(saved.find("output_encoding=UTF-8"), std::string::npos) << saved;

  choose(dir.write("src.txt", "#S \xe0\r\nx\r\n"));  // "а" in windows-1251
  exportIt();
  // The last session reads on one line past the end: an empty body line,
  // and its trailer is empty.
  EXPECT_EQ(readFile(dir.file("src_fil.txt")), "#S \xd0\xb0\nx\n\n\n\n\n\n");

  // A new window reads them; a cancel changes nothing.
  form = std::make_unique<MainWindow>();
  EXPECT_EQ(loadOutputSettings().settings.lineEnds, LineEnds::kLf);
  open(
      [](OutputDialog& d) {
        EXPECT_EQ(d.lineEndsBox()->currentIndex(), 1);
        EXPECT_EQ(d.encodingBox()->currentText(), QStringLiteral("UTF-8"));
        d.lineEndsBox()->setCurrentIndex(2);
      },
      false);
  EXPECT_EQ(st().settings.outputDefaults.lineEnds, LineEnds::kLf);
}

// QSettings syncs the file it writes; the folder, which holds its rename,
// is synced too before the save is said done.
TEST_F(OutputChoices, TheSettingsFolderIsSyncedBeforeTheSaveReturns) {
  ::sieve::testing::CountingSync sync;
  OutputSettings s;
  s.eachFile = true;
  ASSERT_TRUE(saveOutputSettings(s, sync));
  const std::string path = outputSettingsPath().toStdString();
  EXPECT_EQ(sync.calls, std::vector<std::string>{::sieve::testing::syncedName(
                            "folder", fs::path(path).parent_path().string())});
  EXPECT_TRUE(loadOutputSettings().settings.eachFile);
  sync.fail = EIO;
  EXPECT_FALSE(saveOutputSettings(s, sync));
}

TEST_F(OutputChoices, OneFilePerSession) {
  open([](OutputDialog& d) { d.eachFileBox()->setChecked(true); });
  choose(dir.write("d.txt", "#S 1\r\n#S 2\r\n"));
  exportIt();
  EXPECT_EQ(readFile(dir.file("d_1.txt")), "#S 1\r\n\r\n#S 1\r\n\r\n\r\n");
  EXPECT_TRUE(fs::exists(dir.file("d_2.txt")));
  EXPECT_FALSE(fs::exists(dir.file("d_fil.txt")));
}

// "Only the sessions found": after a search of the find bar, the export
// writes just those, each as the full export does; with no search of this
// table, every session.
TEST_F(OutputChoices, OnlyTheSessionsFound) {
  open([](OutputDialog& d) { d.foundOnlyBox()->setChecked(true); });
  EXPECT_TRUE(loadOutputSettings().settings.foundOnly);
  choose(dir.write("d.txt", "#S 1\r\na\r\n#S 2\r\nb\r\n#S 3\r\na\r\n"));
  exportIt();  // no search yet: every session
  // Each block: the body, an empty line, the trailer (the body's last
  // line), two empty lines; the last reads one line past the file's end.
  const std::string one = "#S 1\r\na\r\n\r\na\r\n\r\n\r\n";
  const std::string two = "#S 2\r\nb\r\n\r\nb\r\n\r\n\r\n";
  const std::string three = "#S 3\r\na\r\n\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(readFile(dir.file("d_fil.txt")), one + two + three);
  form->openFindBar();
  auto* field = w<QLineEdit>("findField");
  field->setText(QStringLiteral("a"));
  QTest::keyClick(field, Qt::Key_Return);
  click("saveBtn");
  EXPECT_EQ(readFile(dir.file("d_fil.txt")), one + three);
}

TEST_F(OutputChoices, APresetsOwnChoiceWinsAndIsTold) {
  folders.writeUser("[[preset]]\nfile = \"p.txt\"\nline_ends = \"crlf\"\n");
  open([](OutputDialog& d) { d.lineEndsBox()->setCurrentIndex(1); });
  choose(dir.write("p.txt", "#S\nx\n"));
  const QString note = open([](OutputDialog&) {});
  EXPECT_TRUE(note.contains(QStringLiteral("CR LF"))) << note.toStdString();
  exportIt();
  EXPECT_EQ(readFile(dir.file("p_fil.txt")), "#S\r\nx\r\n\r\n\r\n\r\n\r\n\r\n");
}

// A FIFO, a device or a folder where the choices are kept: the window
// starts without waiting on it, says so once in the line at the foot of the
// view, keeps the defaults, and leaves the path as it was when the choices
// are saved (which tells they could not be).
TEST_F(OutputChoices, AFileThatIsNoSettingsFileIsToldAndNeverWaitedOn) {
  const std::string path = outputSettingsPath().toStdString();
  fs::create_directories(fs::path(path).parent_path());
  const struct {
    const char* what;
    std::function<void()> make;
    fs::file_type kind;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"a device", [&] { fs::create_symlink("/dev/null", path); }, fs::file_type::character},
      {"a folder", [&] { fs::create_directory(path); }, fs::file_type::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    c.make();
    form.reset();
    ::alarm(30);  // a window that waits on the file ends the test instead of hanging it
    openWindow();
    ::alarm(0);
    const auto* strip = w<NoticeStrip>("PlaceStrip");
    ASSERT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->text(), "The output choices in " + QString::fromStdString(path) +
                                 " were not read (not a regular file); they are not saved there.");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(st().settings.outputDefaults.lineEnds, LineEnds::kCrLf);
    open([](OutputDialog& d) { d.lineEndsBox()->setCurrentIndex(1); });
    EXPECT_EQ(st().settings.outputDefaults.lineEnds, LineEnds::kLf);  // for this window still
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("The output choices could not be saved in"));
    boxes.clear();
    EXPECT_EQ(fs::symlink_status(path).type() == fs::file_type::symlink
                  ? fs::status(path).type()
                  : fs::symlink_status(path).type(),
              c.kind);
  }
  fs::remove_all(path);
}

// Qt's file dialog reads Qt's own settings as the window makes it: one that
// is a FIFO would hold the window before it shows. It is told and left
// alone. A process of its own, as the file is looked at once.
TEST(QtSettingsFile, AFifoThereDoesNotHoldTheWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::sieve::testing::TempDir config;
  EXPECT_EXIT(
      {
        ::alarm(30);  // waiting on the FIFO ends by SIGALRM, not by the exit below
        qputenv("XDG_CONFIG_HOME",
                QFile::encodeName(QString::fromStdString(config.path().string())));
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/QtProject.conf";
        if (::mkfifo(QFile::encodeName(qt).constData(), 0600) != 0) std::_Exit(3);
        MainWindow window;
        const auto* strip = window.findChild<NoticeStrip*>(QStringLiteral("PlaceStrip"));
        const QString said = "The file dialog's settings in " + qt +
                             " were not read (not a regular file); it keeps none.";
        const int status = strip != nullptr && strip->text() == said ? 0 : 4;
        // The child made a folder of its own and exits without unwinding:
        // its folder goes here, or every run leaves one behind.
        std::error_code ec;
        std::filesystem::remove_all(config.path(), ec);
        std::_Exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sieve::ui::testing
