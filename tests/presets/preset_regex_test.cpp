// SPDX-License-Identifier: GPL-3.0-or-later
// A preset's regex key: read, applied to the marks it gives, listed, and
// kept by "Remember marks" when the marks in effect are patterns.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/commands.h"
#include "presets/precedence.h"
#include "presets/preset_reader.h"
#include "presets/preset_text.h"
#include "tests/harness.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using testing::PresetFolders;
using testing::readFile;

class PresetRegex : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(h.dir.path());
  }
  void TearDown() override { fs::current_path(saved_); }
  void choose(const std::string& name) {
    h.win.dialogAnswers.push_back(h.dir.write(name, "#S a\r\n#T b\r\n"));
    chooseFile(h.st, h.win);
  }
  PresetFolders folders;
  Harness h;

 private:
  fs::path saved_;
};

TEST_F(PresetRegex, MarksOfAPresetArePatternsWhenItSaysSo) {
  folders.writeUser(
      "[[preset]]\nfile = \"re.txt\"\nstart = \"^#[ST] \"\nregex = true\n\n"
      "[[preset]]\nfile = \"text.txt\"\nstart = \"#S\"\n\n"
      "[[preset]]\nfile = \"bad.txt\"\nstart = \"x\"\nregex = \"yes\"\n\n"
      "[[preset]]\nfile = \"offset.txt\"\noffset = 1\n");
  choose("re.txt");
  EXPECT_TRUE(h.st.settings.marksAreRegex);
  EXPECT_EQ(h.win.fields[Field::kStartMark], "^#[ST] ");  // the field shows the pattern
  scan(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(h.st.table.sessTotal, 2);
  // A preset whose marks are texts makes them texts again; one that gives
  // no mark leaves them as they are.
  choose("text.txt");
  EXPECT_FALSE(h.st.settings.marksAreRegex);
  h.st.settings.marksAreRegex = true;
  choose("offset.txt");
  EXPECT_TRUE(h.st.settings.marksAreRegex);
  // A regex that is no boolean leaves the preset out, with a warning.
  ASSERT_EQ(h.win.messages.size(), 1u);
  EXPECT_NE(h.win.messages[0].find("'regex' must be true or false, not a text"), std::string::npos)
      << h.win.messages[0];
}

TEST_F(PresetRegex, RememberMarksKeepsRegexAndTheListingShowsIt) {
  choose("digest.txt");
  h.st.settings.startMark = "^#S";
  h.st.settings.marksAreRegex = true;
  std::optional<RememberedPreset> p = presetToRemember(h.st);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->regex);
  rememberMarks(h.st, *p);
  EXPECT_EQ(
      readFile(folders.userFile()),
      "[[preset]]\nfile = \"digest.txt\"\nstart = \"^#S\"\nend = \"\"\noffset = 0\nregex = true\n");
  const PresetBook book = loadPresets({});
  ASSERT_FALSE(book.entries.empty());
  EXPECT_EQ(book.entries[0].regex, true);
  EXPECT_NE(presetText(book.entries[0]).find("regex = true\n"), std::string::npos);
  // Texts again: the entry is replaced and says nothing of patterns.
  h.st.settings.marksAreRegex = false;
  rememberMarks(h.st, *presetToRemember(h.st));
  EXPECT_EQ(readFile(folders.userFile()),
            "[[preset]]\nfile = \"digest.txt\"\nstart = \"^#S\"\nend = \"\"\noffset = 0\n");
}

}  // namespace
}  // namespace sieve
