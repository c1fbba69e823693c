// SPDX-License-Identifier: GPL-3.0-or-later
// Presets files: what the file choice applies from them, what it reports,
// and how "Remember marks" edits one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "commands/commands.h"
#include "io/error.h"
#include "presets/precedence.h"
#include "presets/preset_edit.h"
#include "presets/preset_reader.h"
#include "presets/preset_text.h"
#include "tests/harness.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::CountingSync;
using testing::Harness;
using testing::PresetFolders;
using testing::readFile;
using testing::syncedName;

// `pattern` with every "{user}" and "{system}" put as the paths of the files.
std::string withPaths(std::string text, const PresetFolders& folders) {
  // Both pairs must deduce to one type for the braced list: CTAD turns the literals of different
  // lengths into const char*, so each element is a pair of const char* and std::string.
  for (const auto& [key, path] :
       {std::pair{"{user}", folders.userFile()}, std::pair{"{system}", folders.systemFile(0)}}) {
    // The search starts again from the front after each replacement, so it ends only because a
    // path does not itself contain the key it stands for. A text without either key comes back
    // unchanged.
    for (size_t at; (at = text.find(key)) != std::string::npos;) {
      // The key is a plain pointer here, so its length is measured through a string_view: 6 for
      // "{user}", 8 for "{system}". With the user's file at /t/u, "{user}:3: " becomes "/t/u:3: ".
      text.replace(at, std::string_view(key).size(), path);
    }
  }
  return text;
}

// Runs each test with its own harness, its own presets folders and the harness's directory as the
// current one. Tests write presets through `folders`, pick a file with choose(), and then look at
// the settings in `h.st` and the window in `h.win`. GoogleTest builds a new fixture per test, so
// nothing carries over between tests, but a loop over cases inside one test has to reset that
// state itself.
class PresetChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(h.dir.path());
  }
  // Runs before the members are destroyed, so the process has already left the harness's directory
  // when `h` goes away.
  void TearDown() override { fs::current_path(saved_); }

  // Marks and offset a preset may leave as they are.
  void presetState() {
    // None of these values is empty or zero, so a setting the preset left alone can be told from
    // one it cleared. The offset 5 also lies within the -7 to 7 a preset may give.
    h.st.settings.startMark = "keep-s";
    h.st.settings.endMark = "keep-e";
    h.win.offset = 5;
  }
  // Queues the path of a newly written file as the dialog's answer, then runs the file choice that
  // takes it. The answer must be queued first. The default content is plain ASCII, for which the
  // tests below expect windows-1251 unless a preset or a fixed choice says otherwise.
  void choose(const std::string& name, const std::string& content = "text\r\n") {
    h.win.dialogAnswers.push_back(h.dir.write(name, content));
    chooseFile(h.st, h.win);
  }

  PresetFolders folders;
  Harness h;

 private:
  fs::path saved_;
};

// What the file choice applies for a name, by the files there are. The
// marks start as "keep-s", "keep-e" and the offset as 5.
TEST_F(PresetChoice, FilesAgainstTheMarksInEffect) {
  // One row is the presets text for up to three places, the name chosen, and the state expected
  // afterwards. An empty `warnings` is a claim too: the window must then show no message at all.
  struct Case {
    const char* what;
    std::string user, system0, system1;  // empty: no such file
    std::string name;
    std::string start, end;
    int offset;
    std::vector<std::string> warnings;  // each in the one notice, {user} and {system} as paths
  };
  // The spaces around the word belong to the built-in mark and are compared exactly, so trimming a
  // mark on the way to the settings would fail the case.
  const std::string anekStart = "   Реклама     ";
  const std::string anekEnd = "Как вам этот выпуск";
  const Case cases[] = {
      {"an exact name",
       "[[preset]]\nfile = \"digest.txt\"\nstart = \"Told by\"\nend = \"Bye\"\n"
       "offset = 2\n",
       "",
       "",
       "digest.txt",
       "Told by",
       "Bye",
       2,
       {}},
      {"a pattern",
       "[[preset]]\nfile = \"digest-20\?\?-*.txt\"\nstart = \"P\"\n",
       "",
       "",
       "digest-2024-01.txt",
       "P",
       "keep-e",
       5,
       {}},
      {"a pattern is matched case-sensitively",
       "[[preset]]\nfile = \"digest-*.txt\"\nstart = \"P\"\n",
       "",
       "",
       "Digest-01.txt",
       "keep-s",
       "keep-e",
       5,
       {}},
      {"a pattern must match the whole name",
       "[[preset]]\nfile = \"digest-*.txt\"\nstart = \"P\"\n",
       "",
       "",
       "digest-01.txt.bak",
       "keep-s",
       "keep-e",
       5,
       {}},
      {"a set of characters",
       "[[preset]]\nfile = \"issue[0-9].txt\"\nstart = \"I\"\n",
       "",
       "",
       "issue7.txt",
       "I",
       "keep-e",
       5,
       {}},
      {"the user's file before the system's",
       "[[preset]]\nfile = \"*.txt\"\nstart = \"U\"\n",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\nend = \"S\"\n",
       "",
       "a.txt",
       "U",
       "keep-e",
       5,
       {}},
      {"the system's when the user's has none for the name",
       "[[preset]]\nfile = \"b.txt\"\nstart = \"U\"\n",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\n",
       "",
       "a.txt",
       "S",
       "keep-e",
       5,
       {}},
      {"the first system folder before the second",
       "",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"S0\"\n",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"S1\"\noffset = 1\n",
       "a.txt",
       "S0",
       "keep-e",
       5,
       {}},
      {"a file's preset before the built-in one",
       "",
       "[[preset]]\nfile = \"CCat_Anek.txt\"\nstart = \"S\"\n",
       "",
       "CCat_Anek.txt",
       "S",
       "keep-e",
       5,
       {}},
      {"the built-in one when no file has the name",
       "[[preset]]\nfile = \"x.txt\"\nstart = \"U\"\n",
       "",
       "",
       "CCat_Anek.txt",
       anekStart,
       anekEnd,
       1,
       {}},
      {"absent keys leave their settings",
       "[[preset]]\nfile = \"a.txt\"\noffset = -3\n",
       "",
       "",
       "a.txt",
       "keep-s",
       "keep-e",
       -3,
       {}},
      {"an empty end clears the end mark",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\n",
       "",
       "",
       "a.txt",
       "A",
       "",
       5,
       {}},
      {"a file that does not parse is left out, the others apply",
       "[[preset]]\nfile = \"a.txt\"\n[[preset]\nstart = \"U\"\n",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\n",
       "",
       "a.txt",
       "S",
       "keep-e",
       5,
       {"{user}:3: ", "; the file is not read"}},
      {"a bad value skips its preset, the next that matches applies",
       "[[preset]]\nfile = \"a.txt\"\noffset = 9\nstart = \"first\"\n\n"
       "[[preset]]\nfile = \"*.txt\"\nstart = \"second\"\n",
       "",
       "",
       "a.txt",
       "second",
       "keep-e",
       5,
       {"{user}:3: 'offset' must be a whole number from -7 to 7; the preset is skipped"}},
      {"a value of the wrong type",
       "[[preset]]\nfile = \"a.txt\"\nstart = 5\n",
       "",
       "",
       "a.txt",
       "keep-s",
       "keep-e",
       5,
       {"{user}:3: 'start' must be a text, not a whole number; the preset is skipped"}},
      {"an unknown key",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\ncolour = \"red\"\n",
       "",
       "",
       "a.txt",
       "keep-s",
       "keep-e",
       5,
       {"{user}:4: unknown key 'colour'"}},
      {"an unknown encoding",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nencoding = \"latin1\"\n",
       "",
       "",
       "a.txt",
       "keep-s",
       "keep-e",
       5,
       {"{user}:4: unknown encoding 'latin1'; supported: auto, UTF-8"}},
      {"a preset without a file",
       "[[preset]]\nstart = \"A\"\n",
       "",
       "",
       "a.txt",
       "keep-s",
       "keep-e",
       5,
       {"{user}:1: a preset needs 'file'"}},
      {"anything but presets at the top",
       "colour = 1\n[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\n",
       "",
       "",
       "a.txt",
       "A",
       "keep-e",
       5,
       {"{user}:1: unknown key 'colour'"}},
      {"a mark with no form in the source's encoding skips the preset for the file",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"λ\"\n",
       "[[preset]]\nfile = \"*.txt\"\nstart = \"S\"\n",
       "",
       "a.txt",
       "S",
       "keep-e",
       5,
       {"{user}:1: the start mark \"λ\" has no form in windows-1251; the preset is skipped for "
        "a.txt"}},
  };
  // All cases share one harness, so files, loaded presets, messages, marks and offset are put back
  // before each choice. Skipping one of these would let a case pass or fail on what the one before
  // it left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pairs the address of each text with the path it belongs at. The address, not the content,
    // says below which writer to use.
    for (const auto& [text, path] :
         {std::pair{&c.user, folders.userFile()}, std::pair{&c.system0, folders.systemFile(0)},
          std::pair{&c.system1, folders.systemFile(1)}}) {
      // Goes first and for every path, so a case with an empty text really has no file there.
      // Removing a path that does not exist is no error.
      fs::remove(path);
      if (!text->empty()) {
        // Compares pointers on purpose: two of the texts may be equal, but each member has its own
        // address.
        if (text == &c.user)
          folders.writeUser(*text);
        else
          folders.writeSystem(*text, text == &c.system0 ? 0 : 1);
      }
    }
    // The presets are kept in the settings once read, so without the reset later cases would be
    // judged by the files of the first one.
    h.st.settings.presets.reset();  // read afresh, as in a new window
    h.win.messages.clear();
    // Must come before choose(), since the choice overwrites only what the matching preset names.
    // Called afterwards it would wipe out the result under test.
    presetState();
    choose(c.name);
    EXPECT_EQ(h.st.settings.startMark, c.start);
    EXPECT_EQ(h.st.settings.endMark, c.end);
    EXPECT_EQ(h.win.offset, c.offset);
    // Settings hold the marks as UTF-8 while the window's field holds windows-1251 bytes, so the
    // expected text is encoded first. For the Cyrillic built-in marks the two differ.
    EXPECT_EQ(h.win.fields[Field::kStartMark], encode(c.start, Encoding::kWindows1251).value());
    if (c.warnings.empty()) {
      // The streamed part is evaluated only when the expectation fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(h.win.messages.empty()) << h.win.messages.front();
      continue;
    }
    // An ASSERT, because element 0 is read next. It leaves the whole test, so the remaining cases
    // are not run after such a failure.
    ASSERT_EQ(h.win.messages.size(), 1u);
    // The notice in the window's encoding; the warnings as UTF-8 where they
    // have no form in it.
    const std::string notice = decode(h.win.messages[0], Encoding::kWindows1251);
    for (const std::string& w : c.warnings) {
      const std::string wanted = withPaths(w, folders);
      // Either form is enough. The warning about \"λ\" cannot be written in windows-1251, so it is
      // found in the raw message, while text that does have a form there is found in the decoded
      // one.
      EXPECT_TRUE(notice.find(wanted) != std::string::npos ||
                  h.win.messages[0].find(wanted) != std::string::npos)
          << h.win.messages[0] << "\nlacks " << wanted;
    }
  }
}

TEST_F(PresetChoice, ProblemsAreToldOnceInOneNoticeWhenTheFilesAreFirstRead) {
  folders.writeUser(
      "[[preset]]\nfile = \"a.txt\"\noffset = 8\n\n[[preset]]\nfile = \"b.txt\"\n"
      "colour = 1\n");
  folders.writeSystem("[[preset\n");
  choose("a.txt");
  ASSERT_EQ(h.win.messages.size(), 1u);
  const std::string& notice = h.win.messages[0];
  EXPECT_NE(notice.find(folders.userFile() + ":3: 'offset'"), std::string::npos) << notice;
  EXPECT_NE(notice.find(folders.userFile() + ":7: unknown key 'colour'"), std::string::npos);
  EXPECT_NE(notice.find(folders.systemFile(0) + ":1: "), std::string::npos);
  // These choices use the presets already loaded, even though b.txt has a faulty entry of its own.
  // The count of messages therefore stays at 1 instead of growing with each choice.
  choose("b.txt");
  choose("a.txt");
  EXPECT_EQ(h.win.messages.size(), 1u);
}

TEST_F(PresetChoice, ManyProblemsAreCutShortInTheNotice) {
  std::string text;
  for (int i = 0; i < 15; ++i) text += "[[preset]]\nfile = \"a.txt\"\nx = 1\n";
  folders.writeUser(text);
  choose("a.txt");
  ASSERT_EQ(h.win.messages.size(), 1u);
  EXPECT_NE(h.win.messages[0].find(folders.userFile() + ":30: unknown key 'x'"), std::string::npos);
  EXPECT_EQ(h.win.messages[0].find(folders.userFile() + ":33: "), std::string::npos);
  EXPECT_NE(h.win.messages[0].find("... and 5 more"), std::string::npos);
}

// A preset's encoding stands for detection, below a fixed choice, and for
// its own file only.
TEST_F(PresetChoice, PresetEncodingReplacesDetectionForItsFileOnly) {
  folders.writeUser(
      "[[preset]]\nfile = \"koi.txt\"\nencoding = \"KOI8-R\"\n\n"
      "[[preset]]\nfile = \"auto.txt\"\nencoding = \"auto\"\nstart = \"A\"\n");
  // Valid UTF-8 with Cyrillic letters, so detection has evidence for UTF-8. KOI8-R in the first
  // check can then come only from the preset.
  const std::string utf8Text = "Привет, мир: это UTF-8\n";
  choose("koi.txt", utf8Text);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kKoi8R);
  // No preset names this file, so detection decides again. It would show if the KOI8-R of the
  // previous choice had been kept as though the user had fixed it.
  choose("other.txt", utf8Text);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kUtf8);
  // With encoding = \"auto\" the preset still applies, as its start mark shows, but the encoding
  // is left to detection.
  choose("auto.txt", utf8Text);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kUtf8);
  EXPECT_EQ(h.st.settings.startMark, "A");
  // The preset for koi.txt still matches and still asks for KOI8-R; the fixed choice outranks it.
  h.st.settings.encodingChoice = {EncodingChoice::Kind::kFixed, Encoding::kIbm866};
  choose("koi.txt", utf8Text);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kIbm866);
}

// The marks must have a form in the encoding the preset itself names; when
// they have none there, the file is detected as if no preset had applied.
TEST_F(PresetChoice, MarksAreCheckedInThePresetsOwnEncoding) {
  // Both entries give the same mark. KOI8-R has no euro sign, so the first entry fails in the
  // encoding it names itself, although the mark would fit the windows-1251 the file ends up with.
  // The second names no encoding and is checked against the detected one.
  folders.writeUser(
      "[[preset]]\nfile = \"euro.txt\"\nstart = \"€\"\nencoding = \"KOI8-R\"\n\n"
      "[[preset]]\nfile = \"euro1251.txt\"\nstart = \"€\"\n");
  presetState();
  choose("euro.txt");
  EXPECT_EQ(h.st.settings.startMark, "keep-s");
  EXPECT_EQ(h.st.settings.encoding, Encoding::kWindows1251);
  // A skipped preset must not be recorded as applied, or the state would name an origin whose
  // marks are not in effect.
  EXPECT_FALSE(h.st.settings.appliedPreset);
  ASSERT_EQ(h.win.messages.size(), 1u);
  EXPECT_NE(h.win.messages[0].find(folders.userFile() + ":1: the start mark"), std::string::npos);
  EXPECT_NE(h.win.messages[0].find("has no form in KOI8-R; the preset is skipped for euro.txt"),
            std::string::npos);
  choose("euro1251.txt");  // € is 0x88 in windows-1251
  EXPECT_EQ(h.st.settings.startMark, "€");
  ASSERT_TRUE(h.st.settings.appliedPreset);
  // The origin is the path and the line of the entry's header. Four lines of the first entry and
  // one blank line come before it, hence 6.
  EXPECT_EQ(h.st.settings.appliedPreset->origin, folders.userFile() + ":6");
}

// Before any file was chosen there is no name, and no pattern takes it.
TEST_F(PresetChoice, CancelBeforeAnyChoiceAppliesNoPreset) {
  folders.writeUser("[[preset]]\nfile = \"*\"\nstart = \"any\"\n");
  presetState();
  // An empty optional is the dialog's answer for a cancel. The pattern \"*\" would take any name,
  // even an empty one, so the unchanged mark shows that no lookup by name was made to apply.
  h.win.dialogAnswers.push_back(std::nullopt);
  chooseFile(h.st, h.win);
  EXPECT_EQ(h.st.settings.startMark, "keep-s");
  EXPECT_FALSE(h.st.settings.appliedPreset);
}

// A file that is no presets file cannot hang, crash or stop the choice.
TEST_F(PresetChoice, FilesThatAreNoPresetsFilesAreReportedNotRead) {
  // `make` puts the unusual thing at the path of the user's file. An empty `warning` marks the one
  // case whose reason is not compared; there only the path and \": \" are looked for.
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string warning;
  };
  // Opening a pipe that has no writer normally blocks, so that case would hang the test if the
  // kind of file were not checked in time. The ASSERT inside its lambda returns from the lambda
  // only, not from the test. The 100000 open brackets would exhaust the stack of a parser that
  // recursed without a limit.
  const Case cases[] = {
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       ": not a regular file; not read"},
      {"a folder", [](const std::string& p) { fs::create_directories(p); },
       ": not a regular file; not read"},
      {"too large",
       [&](const std::string&) {
         // The two characters before and the line end after make the file three bytes larger than
         // the limit. Its content is a valid TOML comment, so size is the only ground for refusing
         // it.
         folders.writeUser("# " + std::string(kMaxPresetFileBytes, 'x') + "\n");
       },
       ": larger than 1 MiB; not read"},
      {"not UTF-8",
       [&](const std::string&) {
         // The bytes C0 AF are an overlong form of \"/\", which UTF-8 forbids. The warning is
         // expected at the line that holds them, the third.
         folders.writeUser("[[preset]]\nfile = \"a.txt\"\nstart = \"\xC0\xAF\"\n");
       },
       ":3: "},
      {"nested too deeply",
       [&](const std::string&) { folders.writeUser("x = " + std::string(100000, '[') + "\n"); },
       ":1: "},
      {"unreadable",
       [&](const std::string& p) {
         // The file is written while it can still be opened, then loses every permission bit. Its
         // content is a good preset, so only the refused read can cause the notice.
         folders.writeUser("[[preset]]\nfile = \"a.txt\"\n");
         ::chmod(p.c_str(), 0);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folders.userFile();
    // Neither mkfifo nor chmod makes missing folders, so the parent must exist before `make` runs.
    // remove_all takes away whatever kind of thing is at the path and accepts that there may be
    // nothing.
    fs::create_directories(fs::path(path).parent_path());
    fs::remove_all(path);
    c.make(path);
    if (::getuid() == 0 && c.warning.empty()) continue;  // root reads it all the same
    h.st.settings.presets.reset();
    h.win.messages.clear();
    presetState();
    choose("a.txt");
    EXPECT_EQ(h.st.settings.startMark, "keep-s");
    ASSERT_EQ(h.win.messages.size(), 1u);
    EXPECT_NE(h.win.messages[0].find(path + (c.warning.empty() ? ": " : c.warning)),
              std::string::npos)
        << h.win.messages[0];
    fs::remove_all(path);
  }
}

// What "Remember marks" takes from the state and the window, and that the
// next choice applies what it saved.
TEST_F(PresetChoice, RememberMarksSavesWhatIsInEffectForTheNextChoice) {
  // Without a chosen file there is no name to save under, so callers get an empty optional and
  // must check it before use.
  EXPECT_FALSE(presetToRemember(h.st));  // no file chosen yet
  choose("my*digest.txt");
  h.st.settings.startMark = "Told by";
  h.st.settings.endMark = "";
  h.win.offset = -4;
  std::optional<RememberedPreset> p = presetToRemember(h.st);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->fileName, "my*digest.txt");
  EXPECT_EQ(p->startMark, "Told by");
  EXPECT_EQ(p->offset, -4);
  // The encoding in effect was detected, not chosen, so it is not offered for saving. Only a fixed
  // choice, as set next, puts an encoding into the entry.
  EXPECT_FALSE(p->encoding);  // the choice is auto
  h.st.settings.encodingChoice = {EncodingChoice::Kind::kFixed, Encoding::kIbm866};
  p = presetToRemember(h.st);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->encoding, Encoding::kIbm866);

  rememberMarks(h.st, *p);
  // The star in the name is escaped with a backslash so that it matches itself, TOML doubles that
  // backslash in a quoted string, and the C++ literal doubles both again. The file therefore holds
  // my\\\\*digest.txt with two backslashes, which reads back as the pattern with one.
  EXPECT_EQ(readFile(folders.userFile()),
            "[[preset]]\nfile = \"my\\\\*digest.txt\"\nstart = \"Told by\"\nend = \"\"\n"
            "offset = -4\nencoding = \"IBM866\"\n");
  // Back to auto, or the fixed IBM866 would outrank the preset and the last check would prove
  // nothing about the saved encoding. The presets are not reset here: the choices below must see
  // the new entry in the same window.
  h.st.settings.encodingChoice = {EncodingChoice::Kind::kAuto, Encoding::kWindows1251};
  presetState();
  // An unescaped my*digest.txt would match this name and set \"Told by\".
  choose("my-other-digest.txt");  // the pattern-like name matches itself only
  EXPECT_EQ(h.st.settings.startMark, "keep-s");
  choose("my*digest.txt");
  EXPECT_EQ(h.st.settings.startMark, "Told by");
  EXPECT_EQ(h.st.settings.endMark, "");
  EXPECT_EQ(h.win.offset, -4);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kIbm866);
}

TEST(PresetFiles, AFileNamedByTheFrontEndMustExistAndStandsForTheOthers) {
  PresetFolders folders;
  folders.writeUser("[[preset]]\nfile = \"a.txt\"\nstart = \"U\"\n");
  testing::TempDir dir;
  const std::string mine = dir.write("mine.toml", "[[preset]]\nfile = \"a.txt\"\nstart = \"M\"\n");
  // The user's file has an entry for the same name with \"U\", so getting \"M\" shows that the
  // named file is read in its place, not merely before it.
  PresetBook book = loadPresets({PresetSources::Kind::kFile, mine});
  ASSERT_NE(book.firstMatch("a.txt"), nullptr);
  EXPECT_EQ(book.firstMatch("a.txt")->startMark, "M");
  EXPECT_NE(book.firstMatch("CCat_Anek.txt"), nullptr);  // the built-in ones still apply
  EXPECT_TRUE(book.warnings.empty());

  // A missing file is reported as a warning in the book, not thrown. There is also no falling back
  // to the user's file, so a.txt finds nothing.
  book = loadPresets({PresetSources::Kind::kFile, dir.file("none.toml")});
  ASSERT_EQ(book.warnings.size(), 1u);
  EXPECT_EQ(book.warnings[0], dir.file("none.toml") + ": File not found");
  EXPECT_EQ(book.firstMatch("a.txt"), nullptr);

  // With this kind the book is empty altogether: the built-in presets are left out as well.
  book = loadPresets({PresetSources::Kind::kNone, {}});
  EXPECT_TRUE(book.entries.empty());
}

TEST(PresetFiles, FoldersFromTheEnvironment) {
  PresetFolders folders;  // restores the variables after the test
  // Null and the empty string are different inputs here: null unsets the variable, \"\" sets it to
  // nothing. An empty `user` means there is no user file at all.
  struct Case {
    const char* home;  // null: unset
    const char* configHome;
    const char* configDirs;
    std::string user;
    std::vector<std::string> system;
  };
  // A relative folder or an empty value counts as if the variable were unset, so the defaults
  // under HOME and /etc/xdg apply. In the list \"rel:/s::\" the relative part and the empty parts
  // drop out and only /s is left. With neither HOME nor XDG_CONFIG_HOME the user's path is empty.
  const Case cases[] = {
      {"/h",
       "/c",
       "/s1:/s2",
       "/c/sieveline/presets.toml",
       {"/s1/sieveline/presets.toml", "/s2/sieveline/presets.toml"}},
      {"/h",
       nullptr,
       nullptr,
       "/h/.config/sieveline/presets.toml",
       {"/etc/xdg/sieveline/presets.toml"}},
      {"/h",
       "relative",
       "",
       "/h/.config/sieveline/presets.toml",
       {"/etc/xdg/sieveline/presets.toml"}},
      {nullptr, nullptr, "rel:/s::", "", {"/s/sieveline/presets.toml"}},
  };
  // The value is copied because the pointer from getenv may stop being valid once setenv changes
  // the variable. Afterwards the pointer is only tested for null.
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  for (const Case& c : cases) {
    const auto set = [](const char* name, const char* value) {
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    };
    set("HOME", c.home);
    set("XDG_CONFIG_HOME", c.configHome);
    set("XDG_CONFIG_DIRS", c.configDirs);
    EXPECT_EQ(userPresetFile(), c.user);
    EXPECT_EQ(systemPresetFiles(), c.system);
  }
  // If HOME was unset to begin with there is nothing to do, as the last case has already left it
  // unset.
  if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

// Builds the preset to save. Without an encoding argument the optional is empty and the written
// entry has no encoding line. `regex` is not given, and the expected texts have no line for it.
RememberedPreset remembered(std::string name, std::string start, std::string end, int offset,
                            std::optional<Encoding> e = std::nullopt) {
  return {std::move(name), std::move(start), std::move(end), offset, e};
}

// The entry of the chosen name is replaced, or one is added at the end;
// every other byte stays.
TEST(RememberPreset, EditsTheTextAroundTheEntry) {
  struct Case {
    const char* what;
    std::string before;
    RememberedPreset preset;
    std::string after;
  };
  // Made to defeat an edit that goes by lines alone: the header is indented, the start mark runs
  // over two lines, and comments touch the entry on both sides. Its pattern is the escaped form of
  // my[1].txt, in which the opening bracket alone needs a backslash.
  const std::string commented =
      "# digests of my own\n"
      "[[preset]]\n"
      "file = \"other.txt\"   # keep me\n"
      "start = \"O\"\n"
      "\n"
      "# the one to replace\n"
      "  [[preset]]\n"
      "file = \"my\\\\[1].txt\"\n"
      "start = \"\"\"old\n"
      "mark\"\"\"\n"
      "offset = 2\n"
      "# a comment after stays\n"
      "\n"
      "[[preset]]\n"
      "file = \"*.txt\"\n"
      "start = \"any\"\n";
  // The first matching entry wins when presets are looked up, so a new or changed entry must stand
  // before any pattern that would also take the name. An entry already in front of such a pattern
  // stays where it is. A byte order mark stays at the very start of the file, CR LF files get CR
  // LF in the new lines, and a last line without an end keeps lacking one when its entry is
  // replaced.
  const Case cases[] = {
      {"the name's own entry, amid comments", commented,
       remembered("my[1].txt", "new \"one\"", "", 1),
       "# digests of my own\n"
       "[[preset]]\n"
       "file = \"other.txt\"   # keep me\n"
       "start = \"O\"\n"
       "\n"
       "# the one to replace\n"
       "[[preset]]\n"
       "file = \"my\\\\[1].txt\"\n"
       "start = \"new \\\"one\\\"\"\n"
       "end = \"\"\n"
       "offset = 1\n"
       "# a comment after stays\n"
       "\n"
       "[[preset]]\n"
       "file = \"*.txt\"\n"
       "start = \"any\"\n"},
      // A pattern that matches the name is no entry of its own, but would
      // apply first: the new entry goes before it, with the comments above
      // it left above it.
      {"a pattern that would apply first", "# all\n[[preset]]\nfile = \"*.txt\"\nstart = \"any\"\n",
       remembered("a.txt", "A", "B", -2),
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"B\"\noffset = -2\n\n"
       "# all\n[[preset]]\nfile = \"*.txt\"\nstart = \"any\"\n"},
      {"the name's own entry after a pattern that would apply first: moved before it",
       "[[preset]]\nfile = \"b.txt\"\n\n[[preset]]\nfile = \"*.txt\"\nstart = \"ALL\"\n\n"
       "[[preset]]\nfile = \"a.txt\"\nstart = \"old\"\n\n[[preset]]\nfile = \"c.txt\"\n",
       remembered("a.txt", "MINE", "", 0),
       "[[preset]]\nfile = \"b.txt\"\n\n"
       "[[preset]]\nfile = \"a.txt\"\nstart = \"MINE\"\nend = \"\"\noffset = 0\n\n"
       "[[preset]]\nfile = \"*.txt\"\nstart = \"ALL\"\n\n[[preset]]\nfile = \"c.txt\"\n"},
      {"a pattern after the name's own entry changes nothing",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"old\"\n\n[[preset]]\nfile = \"*\"\n",
       remembered("a.txt", "A", "", 0),
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n\n"
       "[[preset]]\nfile = \"*\"\n"},
      {"a byte order mark before the first entry",
       "\xEF\xBB\xBF[[preset]]\nfile = \"a.txt\"\nstart = \"old\"\n",
       remembered("a.txt", "A", "", 0),
       "\xEF\xBB\xBF[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n"},
      {"a byte order mark, an entry added", "\xEF\xBB\xBF# mine\n", remembered("a.txt", "A", "", 0),
       "\xEF\xBB\xBF# mine\n\n[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = "
       "0\n"},
      {"a comment on the header line",
       "[[preset]]   # first one\nfile = \"a.txt\"\nstart = \"old\"\n",
       remembered("a.txt", "A", "", 0),
       "[[preset]]   # first one\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n"},
      {"added after a last line without its end", "# only a comment",
       remembered("a?.txt", "A", "", 0, Encoding::kKoi8R),
       "# only a comment\n\n[[preset]]\nfile = \"a\\\\?.txt\"\nstart = \"A\"\nend = \"\"\n"
       "offset = 0\nencoding = \"KOI8-R\"\n"},
      {"into an empty file", "", remembered("a.txt", "A", "", 0),
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n"},
      {"lines ended by CR LF", "# mine\r\n[[preset]]\r\nfile = \"a.txt\"\r\nstart = \"x\"\r\n",
       remembered("a.txt", "A", "", 3),
       "# mine\r\n[[preset]]\r\nfile = \"a.txt\"\r\nstart = \"A\"\r\nend = \"\"\r\noffset = 3\r\n"},
      {"the last entry, its last line without an end",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"x\"", remembered("a.txt", "A", "", 3),
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 3"},
  };
  // Works on strings alone; \"p.toml\" is not opened and serves only as the name for error
  // messages.
  for (const Case& c : cases) {
    EXPECT_EQ(withRememberedPreset(c.before, "p.toml", c.preset), c.after) << c.what;
  }
}

TEST(RememberPreset, RefusesWhatItCannotEditSafely) {
  struct Case {
    const char* what;
    std::string before;
    std::string name;
    std::string message;
  };
  // The file name comes twice in the first message: once from the edit, once from the parser's own
  // position. TOML does not let a [[preset]] table extend an array written inline, so adding to
  // such a file would make it unreadable, and the result is rejected before it can be saved.
  const Case cases[] = {
      {"a file that does not parse", "[[preset]]\nfile = \"a.txt\"\n[[preset\n", "a.txt",
       "p.toml: p.toml:3: "},
      {"the entry written inline", "preset = [{file = \"a.txt\", start = \"x\"}]\n", "a.txt",
       "p.toml: the preset for this name is not a [[preset]] table of its own; nothing was saved"},
      {"an entry added after an inline array", "preset = [{file = \"a.txt\"}]\n", "b.txt",
       "p.toml: the file would not read back with this preset in it; nothing was saved"},
      // Put before it, the entry would take the inline array for a key of
      // its own: the saved preset would not be the one that applies.
      {"a pattern written inline that would apply first", "preset = [{file = \"*.txt\"}]\n",
       "a.txt", "p.toml: the file would not read back with this preset in it; nothing was saved"},
      {"a name that is not UTF-8", "", "a\xFF.txt",
       "p.toml: the file's name is not UTF-8, as TOML wants; nothing was saved"},
  };
  for (const Case& c : cases) {
    try {
      withRememberedPreset(c.before, "p.toml", remembered(c.name, "A", "", 0));
      // Reached only if nothing was thrown, which means the edit was accepted.
      ADD_FAILURE() << c.what << ": saved";
    } catch (const Error& e) {
      // Only the start is compared, since the first message goes on with the parser's own wording.
      EXPECT_EQ(e.message().substr(0, c.message.size()), c.message) << c.what;
    }
  }
}

// The saved entry reads back as the preset of that name only.
TEST(RememberPreset, TheSavedEntryMatchesItsNameOnly) {
  PresetBook book;
  testing::TempDir dir;
  const std::string path = dir.file("p.toml");
  // The name holds each character a pattern could treat specially: brackets, star, question mark
  // and backslash.
  rememberPreset(path, remembered("x[1]*?\\.txt", "A", "", 0));
  readPresetFile(path, true, book);
  ASSERT_EQ(book.entries.size(), 1u);
  EXPECT_TRUE(book.entries[0].matches("x[1]*?\\.txt"));
  // Unescaped, [1] would match \"1\" and the star and question mark would match \"ab\", so this
  // name would be taken.
  EXPECT_FALSE(book.entries[0].matches("x1ab\\.txt"));
  // If the backslash were left unescaped it would only quote the dot, and this name without the
  // backslash would match.
  EXPECT_FALSE(book.entries[0].matches("x[1]*?.txt"));
}

// The file is made with its folders; a link to it stays a link, and the
// file it names is replaced with its mode kept.
TEST(RememberPreset, TheFileAndItsFolderAreSyncedBeforeTheSaveReturns) {
  testing::TempDir dir;
  const std::string path = dir.file("presets.toml");
  CountingSync sync;
  rememberPreset(path, remembered("a.txt", "A", "", 0), sync);
  // The order matters as well as the calls: the content must be on disk before the folder entry
  // that leads to it, or a power cut could leave the name pointing at an incomplete file.
  EXPECT_EQ(sync.calls, (std::vector<std::string>{syncedName("file", path),
                                                  syncedName("folder", dir.path().string())}));
}

TEST(RememberPreset, WritesThroughALinkAndMakesTheFolders) {
  testing::TempDir dir;
  // Neither of the two folders exists yet, so both have to be made on the way.
  const std::string made = (dir.path() / "new/folders/presets.toml").string();
  rememberPreset(made, remembered("a.txt", "A", "", 0));
  EXPECT_EQ(readFile(made),
            "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n");

  const std::string target = dir.write("dotfiles.toml", "# kept\n");
  ::chmod(target.c_str(), 0640);
  const std::string link = dir.file("link.toml");
  fs::create_symlink(target, link);
  rememberPreset(link, remembered("a.txt", "A", "", 0));
  // Renaming a new file onto the link's own name would turn the link into a regular file and leave
  // the target unchanged. The link has to be followed first.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target),
            "# kept\n\n[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // A replacement file starts with a mode of its own, so the old 0640 has to be carried over;
  // otherwise a save could open the file to others.
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A link to a file not made yet, through a second link: both stay links,
  // and the file is made where they lead.
  fs::create_directory(dir.file("dotfiles"));
  const std::string dangling = dir.file("dangling.toml");
  // Both link targets are relative, and each counts from the folder of the link that holds it. The
  // second link lies in dotfiles, so \"presets.toml\" means dotfiles/presets.toml, neither beside
  // the first link nor in the current directory.
  fs::create_symlink("dotfiles/second.toml", dangling);
  fs::create_symlink("presets.toml", dir.file("dotfiles/second.toml"));
  rememberPreset(dangling, remembered("a.txt", "A", "", 0));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_TRUE(fs::is_symlink(dir.file("dotfiles/second.toml")));
  EXPECT_EQ(readFile(dir.file("dotfiles/presets.toml")),
            "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\noffset = 0\n");
}

// A failure leaves the file as it was: it is replaced whole or not at all.
TEST(RememberPreset, AFailureLeavesTheFileAsItWas) {
  testing::TempDir dir;
  const std::string bad = dir.write("p.toml", "[[preset]]\nfile = 1\n[[preset\n");
  EXPECT_THROW(rememberPreset(bad, remembered("a.txt", "A", "", 0)), Error);
  EXPECT_EQ(readFile(bad), "[[preset]]\nfile = 1\n[[preset\n");
  // One entry in the folder means the failed save left no temporary file beside the original.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // An empty path is what userPresetFile() gives when the environment names no folder, so it must
  // be an error and not a file in some default place.
  EXPECT_THROW(rememberPreset("", remembered("a.txt", "A", "", 0)), Error);
}

// A presets file the user may not write is refused access, naming it, and
// stays as it is: one without a write bit (root too is refused it), through
// a link too, and another user's file, written as nobody in a child.
TEST(RememberPreset, AReadOnlyFileIsRefused) {
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* what;
    mode_t mode;
    bool throughLink;
    bool asNobody;
  };
  // The third case gives the file to nobody, so the missing write bit is the reason there; in the
  // last the file has a write bit, but for its owner root only.
  const Case cases[] = {
      {"no write bit", 0444, false, false},
      {"no write bit, through a link", 0444, true, false},
      {"no write bit, run as nobody", 0444, false, true},
      {"another user's file, run as nobody", 0644, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changing the owner and becoming another user both need root.
    if (c.asNobody && ::geteuid() != 0) {
      std::printf("skipped without root: %s\n", c.what);
      continue;
    }
    // The folder is opened to everyone on purpose. Replacing a file by renaming needs write access
    // to the folder only, so it would succeed here even for a file the user may not write; the
    // refusal has to come from checking the file itself.
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string file = dir.write("p.toml", "# mine\n");
    ::chmod(file.c_str(), c.mode);
    if (c.asNobody && c.mode == 0444) {
      ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    const std::string named = c.throughLink ? dir.file("link.toml") : file;
    if (c.throughLink) fs::create_symlink(file, named);
    // Gives the result as a small number so that it can also travel as a child's exit status: 0
    // saved, 1 refused as expected, 2 an IoError with another code or path, 3 any other Error. The
    // path must be that of the file even when the save went through the link.
    const auto remember = [&] {
      try {
        rememberPreset(named, remembered("a.txt", "A", "", 0));
      } catch (const IoError& e) {
        return e.code() == io_code::kAccessDenied && e.path() == file ? 1 : 2;
      } catch (const Error&) {
        return 3;
      }
      return 0;
    };
    int outcome;
    if (c.asNobody) {
      // Root cannot take its identity back after setuid, so the change is made in a child and the
      // test process keeps its rights.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The group goes first, because after giving up root the process may no longer change it.
        // 99 lies outside the results of `remember`, so a failed switch is not taken for one of
        // them. _exit ends the child without running destructors or exit handlers, which leaves
        // the temporary folder to the parent.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
        ::_exit(remember());
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // The exit status has a meaning only if the child ended normally; a child killed by a signal
      // fails here.
      ASSERT_TRUE(WIFEXITED(status));
      outcome = WEXITSTATUS(status);
    } else {
      outcome = remember();
    }
    EXPECT_EQ(outcome, 1) << "not refused access naming the file";
    EXPECT_EQ(readFile(file), "# mine\n");
    // Counts the file, plus the link where there is one, so a leftover temporary file would show.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              c.throughLink ? 2 : 1);
    if (c.throughLink) {
      EXPECT_TRUE(fs::is_symlink(named));
    }
  }
}

}  // namespace
}  // namespace sieve
