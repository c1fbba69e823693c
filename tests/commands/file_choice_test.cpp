// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "commands/commands.h"
#include "commands/messages.h"
#include "io/error.h"
#include "presets/builtin_presets.h"
#include "tests/harness.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using Lines = std::vector<std::string>;

// The marks are kept as raw Windows-1251 bytes, and the blanks around a mark are part of it: 3
// spaces, 7 letters and 5 spaces make the 15 bytes that the first test checks.
const std::string kAnekStart = "   \xd0\xe5\xea\xeb\xe0\xec\xe0     ";
const std::string kAnekEnd = "\xca\xe0\xea \xe2\xe0\xec \xfd\xf2\xee\xf2 \xe2\xfb\xef\xf3\xf1\xea";
const std::string kDayStart = "\xd0\xe0\xf1\xf1\xea\xe0\xe7\xe0\xeb\x28\xe0\x29";
const std::string kMegaStart =
    "\x7b\xd1\xeb\xee\xe2\xe0\xf0\xfc\x20\xf3\xe4\xe0\xf0\xe5\xed\xe8\xe9\x7d";
const std::string kMegaEnd =
    "\x7b\xcf\xee\xeb\xfc\xe7\xee\xe2\xe0\xf2\xe5\xeb\xfc\xf1\xea\xee\xe5\x20\xf1\xee\xe3\xeb\xe0"
    "\xf8\xe5\xed\xe8\xe5\x7d";

// A mark in effect (text) as the Windows-1251 bytes it is looked for as in a
// Windows-1251 source.
std::string inWindows1251(const std::string& text) {
  // A text with no form in Windows-1251 becomes a marker string, so the comparison fails with a
  // readable value instead of reading an empty result.
  return encode(text, Encoding::kWindows1251).value_or("(no form)");
}

// Each test runs in its own current directory and gets the old one back.
class FileChoice : public ::testing::Test {
 protected:
  // A choice moves the current directory of the whole process, so the old one is noted before the
  // test enters its own folder. TearDown goes back by that saved path while h still exists, since
  // members are destroyed after it.
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(h.dir.path());
  }
  void TearDown() override { fs::current_path(saved_); }

  // The answer has to be queued before the command runs, because the fake window's dialog takes it
  // from there. An empty optional plays the user's Cancel.
  void choose(std::optional<std::string> answer) {
    h.win.dialogAnswers.push_back(std::move(answer));
    chooseFile(h.st, h.win);
  }
  // Parents are made as needed and a folder that already exists is no error, so a loop may ask for
  // the same one again.
  std::string folder(const std::string& name) {
    fs::create_directories(h.dir.path() / name);
    return (h.dir.path() / name).string();
  }

  Harness h;

 private:
  fs::path saved_;
};

TEST_F(FileChoice, PresetsApplyByExactFileName) {
  struct Case {
    std::string name;
    std::string start, end;
    int offset;
  };
  // The last three names differ from a preset's name by case or by an added suffix, and the marks
  // set beforehand must survive them.
  const Case cases[] = {
      {"CCat_DayStory.txt", kDayStart, "", 0},   {"CCat_Anek.txt", kAnekStart, kAnekEnd, 1},
      {"mega1Uni.txt", kMegaStart, kMegaEnd, 1}, {"ccat_anek.txt", "keep-s", "keep-e", 0},
      {"CCat_Anek.TXT", "keep-s", "keep-e", 0},  {"CCat_Anek.txt.bak", "keep-s", "keep-e", 0},
  };
  // Through the dialog, and given from outside it.
  const std::function<void(const std::string&)> ways[] = {
      [this](const std::string& path) { choose(path); },
      [this](const std::string& path) { chooseGivenFile(h.st, h.win, h.dir.write(path, "x\r\n")); },
  };
  for (const auto& way : ways) {
    for (const Case& c : cases) {
      // Marks and offset are set afresh before each case, so that a preset left from the case
      // before cannot pass for a match or for a kept mark.
      h.st.settings.startMark = "keep-s";
      h.st.settings.endMark = "keep-e";
      h.win.offset = 0;
      way(folder("any/where") + "/" + c.name);
      // The settings hold a mark as text, which is encoded for the comparison; the window's fields
      // are compared with the bytes directly.
      EXPECT_EQ(inWindows1251(h.st.settings.startMark), c.start) << c.name;
      EXPECT_EQ(inWindows1251(h.st.settings.endMark), c.end) << c.name;
      EXPECT_EQ(h.win.offset, c.offset) << c.name;
      EXPECT_EQ(h.win.fields[Field::kStartMark], c.start) << c.name;
      EXPECT_EQ(h.win.fields[Field::kEndMark], c.end) << c.name;
      EXPECT_EQ(h.win.title(), "Sieveline Version 2.4 - " + c.name);
    }
  }
  // The sizes guard the byte strings above: a blank or an escape lost in an edit would change the
  // count.
  EXPECT_EQ(kAnekStart.size(), 15u);
  EXPECT_EQ(kAnekEnd.size(), 19u);
  EXPECT_EQ(kMegaEnd.size(), 29u);
}

TEST_F(FileChoice, ConfirmedChoiceEnablesTenControlsInOrder) {
  // No such file is written: a path confirmed in the dialog is taken without the file having to
  // exist.
  choose(h.dir.file("a.txt"));
  EXPECT_EQ(h.st.source.srcPath, h.dir.file("a.txt"));
  for (Control c :
       {Control::kExportButton, Control::kScanButton, Control::kCleanButton, Control::kFirstButton,
        Control::kLastButton, Control::kPreviousButton, Control::kNextButton,
        Control::kDeleteTextField, Control::kDropEmptyBox, Control::kDropBlankBox}) {
    EXPECT_TRUE(h.win.enabled[c]);
  }
}

TEST_F(FileChoice, CancelAtTheFirstPress) {
  h.win.fields[Field::kStartMark] = "typed, not taken";
  choose(std::nullopt);
  EXPECT_EQ(h.st.source.srcPath, "");
  EXPECT_TRUE(h.win.enabled.empty());
  // Typed text that no mark button has taken is lost even on Cancel, as the choice fills the field
  // again.
  EXPECT_EQ(h.win.fields[Field::kStartMark], "");
  EXPECT_EQ(h.win.title(), "Sieveline Version 2.4 - ");
  // Cancel still settles the folder for the outputs, here the directory the test runs in.
  EXPECT_EQ(h.st.source.workDir, h.dir.path().string());
}

TEST_F(FileChoice, CancelAfterAnekAppliesItsPresetAgain) {
  choose(h.dir.file("CCat_Anek.txt"));
  // A mark and an offset changed after the choice show that Cancel runs the choice again for the
  // file already chosen: the preset puts back its start mark, and -3 becomes 1.
  h.st.settings.startMark = "taken since";
  h.win.offset = -3;
  choose(std::nullopt);
  EXPECT_EQ(inWindows1251(h.st.settings.startMark), kAnekStart);
  EXPECT_EQ(h.win.offset, 1);
  EXPECT_EQ(h.win.title(), "Sieveline Version 2.4 - CCat_Anek.txt");
}

TEST_F(FileChoice, AfterAnekOtherFilesKeepOrChangeTheMarks) {
  choose(h.dir.file("CCat_Anek.txt"));
  choose(h.dir.file("plain.txt"));
  EXPECT_EQ(inWindows1251(h.st.settings.startMark), kAnekStart);
  EXPECT_EQ(h.win.fields[Field::kEndMark], kAnekEnd);
  EXPECT_EQ(h.win.offset, 1);
  choose(h.dir.file("CCat_DayStory.txt"));
  EXPECT_EQ(inWindows1251(h.st.settings.startMark), kDayStart);
  EXPECT_EQ(h.st.settings.endMark, "");
  // This preset replaces both marks, the end mark with an empty one, but leaves the offset alone:
  // the 1 comes from the earlier preset. The first test sees 0 for the same name because it starts
  // from 0.
  EXPECT_EQ(h.win.offset, 1);
}

TEST_F(FileChoice, OutputsGoToTheFolderCurrentAtThePress) {
  const std::string one = folder("one"), two = folder("two"), three = folder("three");
  fs::current_path(one);
  h.dir.write("two/s.txt", "#S\r\n");
  h.dir.write("three/s.txt", "#S\r\n");

  // The press fixes the output folder first and then enters the chosen file's folder, so each
  // export lands where the previous choice led: the first in one, the second in two.
  choose(two + "/s.txt");
  EXPECT_EQ(h.win.dialogStarts.back(), one);
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_TRUE(fs::exists(one + "/s_fil.txt"));

  choose(three + "/s.txt");
  EXPECT_EQ(h.win.dialogStarts.back(), two);
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_TRUE(fs::exists(two + "/s_fil.txt"));

  // Cancel keeps three/s.txt as the source but takes the current folder anew, so the output moves
  // from two to three.
  choose(std::nullopt);
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_TRUE(fs::exists(three + "/s_fil.txt"));
}

// A file given from outside the dialog: confirmed as if chosen there, with
// its outputs in its own folder; the next press of "Choose file" follows the
// usual rule again.
TEST_F(FileChoice, GivenFileIsAChoiceWithItsOutputsInItsOwnFolder) {
  const std::string one = folder("one"), two = folder("two"), three = folder("three");
  fs::current_path(one);
  const std::string given = h.dir.write("two/CCat_Anek.txt", "#S\r\n");
  h.dir.write("three/b.txt", "#S\r\n");

  chooseGivenFile(h.st, h.win, given);
  EXPECT_TRUE(h.win.dialogStarts.empty());
  EXPECT_EQ(h.st.source.srcPath, given);
  // Unlike a choice in the dialog, a given file has its own folder as the output folder at once,
  // not the folder that was current before.
  EXPECT_EQ(h.st.source.workDir, two);
  EXPECT_EQ(fs::current_path(), two);
  EXPECT_EQ(inWindows1251(h.st.settings.startMark), kAnekStart);
  EXPECT_EQ(h.win.offset, 1);
  EXPECT_EQ(h.win.title(), "Sieveline Version 2.4 - CCat_Anek.txt");
  for (Control c :
       {Control::kExportButton, Control::kScanButton, Control::kCleanButton, Control::kFirstButton,
        Control::kLastButton, Control::kPreviousButton, Control::kNextButton,
        Control::kDeleteTextField, Control::kDropEmptyBox, Control::kDropBlankBox}) {
    EXPECT_TRUE(h.win.enabled[c]);
  }
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_TRUE(fs::exists(two + "/CCat_Anek_fil.txt"));
  EXPECT_FALSE(fs::exists(one + "/CCat_Anek_fil.txt"));

  // The given file left two as the current folder, so this dialog starts there and the outputs of
  // three/b.txt go there too.
  choose(three + "/b.txt");
  EXPECT_EQ(h.win.dialogStarts.back(), two);
  EXPECT_EQ(h.st.source.workDir, two);
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_TRUE(fs::exists(two + "/b_fil.txt"));
  EXPECT_FALSE(fs::exists(three + "/b_fil.txt"));
}

TEST_F(FileChoice, RelativeGivenPathIsTakenFromTheCurrentDirectory) {
  const std::string sub = folder("sub");
  h.dir.write("sub/a.txt", "x\r\n");
  chooseGivenFile(h.st, h.win, "sub/a.txt");
  EXPECT_EQ(h.st.source.srcPath, sub + "/a.txt");
  EXPECT_EQ(h.st.source.workDir, sub);
  EXPECT_EQ(fs::current_path(), sub);

  h.dir.write("b.txt", "x\r\n");
  // The first choice made sub the current folder, so ".." leads back to the test's folder. The
  // path is joined as it stands, with the ".." kept, hence the canonical forms in the folder
  // comparison.
  chooseGivenFile(h.st, h.win, "../b.txt");
  EXPECT_EQ(h.st.source.srcPath, sub + "/../b.txt");
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(h.dir.path()));
}

TEST_F(FileChoice, GivenPathOfNoReadableFileChangesNothing) {
  const std::string sub = folder("sub");
  h.dir.write("sub/locked.txt", "x\r\n");
  ::chmod(h.dir.file("sub/locked.txt").c_str(), 0);
  // A named pipe exists but is no regular file; it has to be refused with an error, since a plain
  // open for reading would wait for a writer.
  ASSERT_EQ(::mkfifo(h.dir.file("sub/pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {h.dir.file("sub/missing.txt"), io_code::kFileNotFound},
      {h.dir.file("nowhere/a.txt"), io_code::kFileNotFound},
      {h.dir.file("sub/pipe/a.txt"), io_code::kFileNotFound},  // a path through a non-folder
      {"", io_code::kFileNotFound},
      {sub, io_code::kAccessDenied},
      {"sub", io_code::kAccessDenied},
      {h.dir.file("sub/pipe"), io_code::kAccessDenied},
      {h.dir.file("sub/locked.txt"), io_code::kAccessDenied},
  };
  const std::string cwd = fs::current_path().string();
  // A mark no preset would set, so that any change made before the error is seen.
  h.st.settings.startMark = "kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.path.ends_with("locked.txt") && ::geteuid() == 0) continue;  // root reads it anyway
    try {
      chooseGivenFile(h.st, h.win, c.path);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
    // All cases share one state and one window, so whatever a refused path changed would show
    // here, in its own case or in a later one.
    EXPECT_EQ(h.st.source.srcPath, "");
    EXPECT_EQ(h.st.source.workDir, h.dir.path().string());
    EXPECT_EQ(h.st.settings.startMark, "kept");
    EXPECT_EQ(fs::current_path().string(), cwd);
    EXPECT_TRUE(h.win.enabled.empty());
    EXPECT_TRUE(h.win.titles.empty());
    EXPECT_TRUE(h.win.fields.empty());
    EXPECT_EQ(h.win.offset, 0);
  }
}

TEST_F(FileChoice, ChoiceLeavesTheRestOfTheStateAlone) {
  h.sourceLines({"#S", "x"});
  h.scan("#S");
  const Lines view = h.win.view;
  choose(h.dir.file("other.txt"));
  EXPECT_EQ(h.st.table.sessTotal, 1);
  // The line end is one past the last line: 3 for a source of two lines. The old table and view
  // stay until another command replaces them.
  EXPECT_EQ(h.st.table.lineEnd, 3);
  EXPECT_EQ(h.win.view, view);
}

// With the current folder removed there is no folder for the outputs: the
// commands that write fail and write nothing, not even beside the source.
TEST_F(FileChoice, ARemovedCurrentFolderLeavesNoFolderForTheOutputs) {
  const std::string src = h.dir.write("s.txt", "#S\r\nx\r\n");
  const std::string gone = folder("gone");
  fs::current_path(gone);
  // Linux lets an empty folder be removed while a process stands in it; asking for the current
  // folder then fails.
  fs::remove(gone);
  choose(src);
  // An empty work folder stands for no folder at all. The scan below still runs, as it writes no
  // file.
  EXPECT_EQ(h.st.source.workDir, "");
  h.scan("#S");
  for (auto command :
       {sieve::testing::click::exportSessions, sieve::testing::click::writeCleanedCopy}) {
    h.win.fields[Field::kDeleteText] = "x";
    try {
      command(h.st, h.win);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), io_code::kNoCurrentFolder);
      EXPECT_EQ(errorBoxText(e.message()), "The current folder cannot be found.");
    }
    // Drops what the failed command may have left open before the next one runs.
    h.st.discardOutputs();
  }
  // The first entry is s.txt and the count is 1, so neither an output nor a temporary file was
  // left beside the source.
  EXPECT_EQ(fs::directory_iterator(h.dir.path())->path().filename(), "s.txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(h.dir.path()), {}), 1);
}

TEST_F(FileChoice, MarkButtonsTakeTheFieldsAsTheyStand) {
  h.win.fields[Field::kStartMark] = "  spaced  ";
  h.win.fields[Field::kEndMark] = "";
  h.st.settings.endMark = "old";
  // A mark is taken exactly as typed: the blanks on both sides stay, and an empty field clears the
  // old end mark rather than keeping it.
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  takeEndMark(h.st, h.win.entered(Field::kEndMark));
  EXPECT_EQ(h.st.settings.startMark, "  spaced  ");
  EXPECT_EQ(h.st.settings.endMark, "");
}

}  // namespace
}  // namespace sieve
