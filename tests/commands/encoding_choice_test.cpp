// SPDX-License-Identifier: GPL-3.0-or-later
// The source's encoding in the commands: settled when a file is chosen and
// when the selector changes, and what a UTF-8 source keeps as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "commands/commands.h"
#include "io/error.h"
#include "tests/harness.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using testing::joinLines;
using testing::readFile;
using Lines = std::vector<std::string>;

constexpr EncodingChoice kAuto{EncodingChoice::Kind::kAuto, Encoding::kWindows1251};
constexpr EncodingChoice fixed(Encoding e) { return {EncodingChoice::Kind::kFixed, e}; }

std::string in(Encoding e, const std::string& utf8) { return encode(utf8, e).value(); }

// A window whose user types and reads UTF-8, as on a Linux desktop. The
// file choice enters the test's folder; the old current folder comes back.
struct Utf8Harness : Harness {
  Utf8Harness() : saved(fs::current_path()) {
    win.textEncoding = Encoding::kUtf8;
    fs::current_path(dir.path());
  }
  ~Utf8Harness() { fs::current_path(saved); }
  fs::path saved;

  void choose(const std::string& path) {
    win.dialogAnswers.push_back(path);
    chooseFile(st, win);
  }
  // The message of the error `command` fails with, or "" when it runs.
  std::string failure(const std::function<void()>& command) {
    try {
      command();
    } catch (const Error& e) {
      st.discardOutputs();
      return e.message();
    }
    return "";
  }
};

const Lines kNews = {"вступление",      "Начало 1", "первая", "Начало 2",
                     "вторая «цитата»", "Конец",    "хвост"};

TEST(EncodingChoice, AutoDetectsEveryChosenFileAndAFixedChoiceHoldsUntilChanged) {
  Utf8Harness h;
  const std::string utf8 = h.dir.write("u.txt", joinLines(kNews));
  const std::string ascii = h.dir.write("a.txt", "plain\r\n");
  const std::string utf16 = h.dir.write("w.txt", std::string("\xFF\xFE"
                                                             "a\0b\0",
                                                             6));

  // Before any file, a fixed choice is in effect at once.
  chooseEncoding(h.st, h.win, fixed(Encoding::kIbm866));
  EXPECT_EQ(h.st.settings.encoding, Encoding::kIbm866);
  chooseEncoding(h.st, h.win, kAuto);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kWindows1251);

  struct Step {
    std::string file;
    Encoding encoding;
    std::string unsupported;
  };
  for (const Step& s :
       {Step{utf8, Encoding::kUtf8, ""}, Step{ascii, Encoding::kWindows1251, ""},
        Step{utf16, Encoding::kWindows1251, "UTF-16LE"}, Step{utf8, Encoding::kUtf8, ""}}) {
    h.choose(s.file);
    EXPECT_EQ(h.st.settings.encoding, s.encoding) << s.file;
    EXPECT_EQ(h.st.settings.unsupportedEncoding, s.unsupported) << s.file;
  }

  // A fixed choice reads the file chosen now, and every one after, so.
  chooseEncoding(h.st, h.win, fixed(Encoding::kKoi8R));
  EXPECT_EQ(h.st.settings.encoding, Encoding::kKoi8R);
  for (const std::string& file : {ascii, utf16, utf8}) {
    h.choose(file);
    EXPECT_EQ(h.st.settings.encoding, Encoding::kKoi8R) << file;
    EXPECT_EQ(h.st.settings.unsupportedEncoding, "") << file;
  }
  // "Auto" again detects the file chosen, at once.
  chooseEncoding(h.st, h.win, kAuto);
  EXPECT_EQ(h.st.settings.encoding, Encoding::kUtf8);
  h.choose(utf16);
  chooseEncoding(h.st, h.win, kAuto);
  EXPECT_EQ(h.st.settings.unsupportedEncoding, "UTF-16LE");
}

TEST(EncodingChoice, AChangeKeepsTheTableRedrawsTheViewAndHoldsForTheNextCommands) {
  Utf8Harness h;
  h.choose(h.dir.write("u.txt", joinLines(kNews)));
  h.scan("Начало", "Конец");
  ASSERT_EQ(h.st.table.sessTotal, 2);
  const Lines view = h.win.view;
  EXPECT_EQ(view, (Lines{"Начало 1", "первая", "Начало 2", "", "Начало 2"}));

  chooseEncoding(h.st, h.win, fixed(Encoding::kWindows1251));
  EXPECT_EQ(h.win.redraws, 1);
  EXPECT_EQ(h.win.view, view);  // the same bytes, drawn again
  EXPECT_EQ(h.st.table.sessTotal, 2);
  EXPECT_EQ(h.st.table.sessStart[1], 2);
  EXPECT_EQ(h.st.table.sessStart[2], 4);
  EXPECT_EQ(h.sNum(), "1");

  // The marks are now looked for as Windows-1251 bytes, which this file
  // does not hold: the next scan finds nothing, the clean drops nothing.
  sieve::scan(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(h.st.table.sessTotal, 0);
  h.win.fields[Field::kDeleteText] = "Конец";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  EXPECT_EQ(readFile(h.st.outputs.bakPath), joinLines(kNews));

  chooseEncoding(h.st, h.win, kAuto);
  EXPECT_EQ(h.win.redraws, 2);
  sieve::scan(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(h.st.table.sessTotal, 2);
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  Lines kept = kNews;
  kept.erase(kept.begin() + 5);
  EXPECT_EQ(readFile(h.st.outputs.bakPath), joinLines(kept));
}

// KOI8-R has no guillemets and no "№": what was looked for in Windows-1251
// has no form there, and each command that needs it says so and writes
// nothing; the selector change itself does not fail.
TEST(EncodingChoice, ATextWithNoFormInTheNewEncodingFailsTheCommandsThatNeedIt) {
  Utf8Harness h;
  const Lines lines = {"«Новости» 1", "текст", "№ 5", "«Новости» 2", "ещё"};
  h.choose(h.dir.write("news.txt", in(Encoding::kWindows1251, joinLines(lines))));
  ASSERT_EQ(h.st.settings.encoding, Encoding::kWindows1251);  // too little text for anything else
  h.scan("«Новости»", "№");
  ASSERT_EQ(h.st.table.sessTotal, 2);
  h.win.fields[Field::kDeleteText] = "№";
  EXPECT_EQ(h.failure([&] { writeCleanedCopy(h.st, h.win, h.win.criteria()); }), "");
  const std::string bak = h.st.outputs.bakPath;
  const std::string bakBefore = readFile(bak);
  const std::string fil = (fs::path(h.st.source.workDir) / "news_fil.txt").string();

  EXPECT_EQ(h.failure([&] { chooseEncoding(h.st, h.win, fixed(Encoding::kKoi8R)); }), "");
  const std::string noStart = "The text \"«Новости»\" has no form in KOI8-R";
  const std::string noEnd = "The text \"№\" has no form in KOI8-R";
  struct Case {
    const char* what;
    std::function<void()> command;
    std::string message;
  };
  const Case cases[] = {
      {"scan", [&] { sieve::scan(h.st, h.win, h.win.startMarkField()); }, noStart},
      {"first", [&] { showFirst(h.st, h.win); }, noEnd},
      {"next", [&] { showNext(h.st, h.win); }, noEnd},
      {"export", [&] { exportSessions(h.st, h.win, h.win.startMarkField()); }, noEnd},
      {"clean", [&] { writeCleanedCopy(h.st, h.win, h.win.criteria()); }, noEnd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.failure(c.command), c.message) << c.what;
    EXPECT_EQ(h.st.table.sessTotal, 2) << c.what;
  }
  EXPECT_FALSE(fs::exists(fil));
  EXPECT_EQ(readFile(bak), bakBefore);
  // Only the outputs named: no temporary file is left behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(h.st.source.workDir), fs::directory_iterator()),
            2);
}

TEST(EncodingChoice, AUtf16FileIsRefusedWithAutoAndReadAsBytesWhenFixed) {
  Utf8Harness h;
  std::string utf16("\xFE\xFF", 2);
  for (char c : std::string("#S\n#S\n")) utf16 += std::string(1, '\0') + c;
  h.choose(h.dir.write("wide.txt", utf16));
  h.win.fields[Field::kDeleteText] = "x";
  const std::string refusal =
      "The file is in UTF-16BE, which is not supported; convert it to UTF-8 first";
  for (const auto& command : std::vector<std::function<void()>>{
           [&] { h.scan("#S"); }, [&] { writeCleanedCopy(h.st, h.win, h.win.criteria()); },
           [&] { exportSessions(h.st, h.win, h.win.startMarkField()); }}) {
    const std::string message = h.failure(command);
    EXPECT_NE(message.find(refusal), std::string::npos) << message;
  }
  for (const auto& entry : fs::directory_iterator(h.st.source.workDir)) {
    EXPECT_EQ(entry.path().filename(), "wide.txt");  // nothing written
  }

  // As bytes, "#S" is "\0#\0S"; its "S" is found on two lines.
  chooseEncoding(h.st, h.win, fixed(Encoding::kWindows1251));
  h.scan("S");
  EXPECT_EQ(h.st.table.sessTotal, 2);
}

// A UTF-8 byte order mark is part of line 1's bytes: a mark there is found,
// the outputs copy it, the view leaves it out.
TEST(Utf8Source, TheByteOrderMarkBelongsToLineOne) {
  Utf8Harness h;
  const std::string bom(kUtf8Bom);
  const std::string source = bom + joinLines({"Начало 1", bom + "а", "Начало 2", "б"});
  h.choose(h.dir.write("bom.txt", source));
  ASSERT_EQ(h.st.settings.encoding, Encoding::kUtf8);
  h.scan("Начало");
  EXPECT_EQ(h.st.table.sessTotal, 2);
  EXPECT_EQ(h.st.table.sessStart[1], 1);
  // Elsewhere the same bytes are a character of the text.
  EXPECT_EQ(h.win.view, (Lines{"Начало 1", bom + "а", "Начало 2", "", "Начало 2"}));
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_TRUE(readFile(h.st.outputs.filPath).starts_with(bom + "Начало 1\r\n"));
  h.win.fields[Field::kDeleteText] = "б";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  EXPECT_EQ(readFile(h.st.outputs.bakPath), bom + joinLines({"Начало 1", bom + "а", "Начало 2"}));
}

// Bytes that are no UTF-8 stay as they are in every output; the view gets
// them as they are too, and the window shows them as U+FFFD.
TEST(Utf8Source, InvalidSequencesSurviveEveryOutput) {
  Utf8Harness h;
  const Lines lines = {"Начало \xff один", "\xc0\xaf \xed\xa0\x80 жж\xd0", "Начало два \xe2\x82",
                       "\x80\x80\x80"};
  h.source(joinLines(lines));
  chooseEncoding(h.st, h.win, fixed(Encoding::kUtf8));
  h.scan("Начало");
  ASSERT_EQ(h.st.table.sessTotal, 2);
  EXPECT_EQ(h.win.view, (Lines{lines[0], lines[1], lines[2], "", lines[2]}));
  exportSessions(h.st, h.win, h.win.startMarkField());
  const std::string exported = readFile(h.st.outputs.filPath);
  for (const std::string& line : {lines[0], lines[1], lines[2]}) {
    EXPECT_NE(exported.find(line + "\r\n"), std::string::npos) << line;
  }
  h.win.fields[Field::kDeleteText] = "два";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  EXPECT_EQ(readFile(h.st.outputs.bakPath), joinLines({lines[0], lines[1], lines[3]}));
}

// «марта:» ends a session in UTF-8 as in Windows-1251, and the trailer
// stops after the month name; a month without its colon, or in another
// case, is no date line.
TEST(Utf8Source, ADateLineStopsTheSessionAndCutsTheTrailer) {
  Utf8Harness h;
  h.choose(h.dir.write("d.txt", joinLines({"Начало", "марта нет", "МАРТА:", "12 марта: из почты",
                                           "после", "Начало", "1 декабря:x", "Начало"})));
  h.scan("Начало");
  EXPECT_EQ(h.win.view, (Lines{"Начало", "марта нет", "МАРТА:", "", "12 марта"}));
  showNext(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"Начало", "", "1 декабря"}));
}

}  // namespace
}  // namespace sieve
