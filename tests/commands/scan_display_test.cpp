// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "io/error.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::markedLines;
using Lines = std::vector<std::string>;

// Checks what a scan leaves in the session table and what the display commands then put in the
// window. The tests write small sources through a Harness, scan them for a start mark, and compare
// h.st.table with the view, notes and messages in h.win. Line numbers and sessions count from 1,
// and lineEnd is one past the last line. A view holds the lines read, then an empty line, then the
// text of the line buffer. The display commands depend on an earlier scan, and they open the
// source again for themselves.
const std::string kMarta = "\xec\xe0\xf0\xf2\xe0";  // марта

TEST(Scan, FillsTheTableAndShowsTheFirstSession) {
  Harness h;
  h.sourceLines(markedLines(15, {3, 7, 12}));
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, 3);
  EXPECT_EQ(h.st.table.lineEnd, 16);
  EXPECT_EQ(h.st.table.sessStart[0], 0);
  EXPECT_EQ(h.st.table.sessStart[1], 3);
  EXPECT_EQ(h.st.table.sessStart[2], 7);
  EXPECT_EQ(h.st.table.sessStart[3], 12);
  EXPECT_EQ(h.st.table.sessNum, 1);
  EXPECT_EQ(h.sNum(), "1");
  EXPECT_EQ(h.total(), "3");
  EXPECT_EQ(h.win.view, (Lines{"L3 #S", "L4", "L5", "L6", "L7 #S", "", "L7 #S"}));
  EXPECT_FALSE(h.st.source.srcFile.isOpen());
}

TEST(Scan, RefusesWhileTheStartMarkFieldIsEmptyEvenWithAMarkTaken) {
  Harness h;
  h.sourceLines(markedLines(5, {2}));
  h.st.settings.startMark = "#S";
  // 42 is a value this five-line source could not give (its lineEnd would be 6), so finding it
  // again proves the refused scan left the table alone.
  h.st.table.lineEnd = 42;
  h.win.fields[Field::kStartMark] = "";
  scan(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(h.win.messages, (Lines{"Please input START MARK first !!!"}));
  EXPECT_EQ(h.st.table.sessTotal, 0);
  EXPECT_EQ(h.st.table.lineEnd, 42);
  EXPECT_TRUE(h.win.view.empty());
}

TEST(Scan, SearchesTheMarkTakenNotTheFieldText) {
  Harness h;
  h.sourceLines({"a #S", "b #T", "c #T"});
  // Takes "#T" as the mark. The source holds it twice and "#S" once, so a total of 2 after the
  // second scan shows which of the two was searched.
  h.scan("#T");
  h.win.fields[Field::kStartMark] = "#S";  // typed but not taken
  scan(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(h.st.table.sessTotal, 2);
}

TEST(Scan, TableEdges) {
  struct Case {
    const char* name;
    std::string source;
    std::string mark;
    int64_t total, lineEnd;
    std::vector<int64_t> slots;  // slots 1..
  };
  const Case cases[] = {
      {"no lines", "", "#S", 0, 1, {}},
      {"no match", "a\r\nb\r\n", "#S", 0, 3, {}},
      {"empty mark matches nothing", "a\r\nb\r\n", "", 0, 3, {}},
      {"match on line 1 and the last", "#S\r\nb\r\n#S", "#S", 2, 4, {1, 3}},
      {"every line", "#S\n#S#S\n#S\n", "#S", 3, 4, {1, 2, 3}},
      {"0x1A ends the pass", "#S\n\x1A#S\n#S\n", "#S", 1, 2, {1}},
      {"case sensitive", "#s\n#S\n", "#S", 1, 3, {2}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.source(c.source);
    h.scan(c.mark);
    EXPECT_EQ(h.st.table.sessTotal, c.total) << c.name;
    EXPECT_EQ(h.st.table.lineEnd, c.lineEnd) << c.name;
    // Slots are compared from 1 up; for the cases with an empty list the total alone says that
    // nothing was found.
    for (size_t i = 0; i < c.slots.size(); ++i)
      EXPECT_EQ(h.st.table.sessStart[i + 1], c.slots[i]) << c.name;
  }
}

// A scan that finds no session shows none of the file: the view is empty,
// the numbers read "1 of 0" as for session 1, the notice line says why; the
// export after it writes what it writes (an empty file) and says it too.
// A scan that finds one says nothing there.
TEST(Scan, NoSessionFoundShowsNoneOfTheFileAndSaysWhy) {
  Harness h;
  h.sourceLines({"a", "b", "c"});
  // A number left from earlier use; the scan has to bring it back to 1 even when it finds nothing.
  h.st.table.sessNum = 5;
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, 0);
  EXPECT_TRUE(h.win.view.empty());
  EXPECT_GE(h.win.refreshes, 1);
  EXPECT_EQ(h.st.table.sessNum, 1);
  EXPECT_EQ(h.sNum(), "1");
  EXPECT_EQ(h.total(), "0");
  EXPECT_EQ(h.win.notes, (Lines{"no line holds the start mark"}));
  EXPECT_FALSE(h.st.source.srcFile.isOpen());
  // Cleared so that the notice checked below can only come from the export, not from the scan
  // before it.
  h.win.notes.clear();
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(testing::readFile(h.dir.file("src_fil.txt")), "");
  EXPECT_EQ(h.win.messages.back(),
            "File \"src.txt\" was successfully filtered and saved as \"src_fil.txt\" !!!");
  EXPECT_EQ(h.win.notes, (Lines{"no line holds the start mark"}));
  EXPECT_TRUE(h.win.view.empty());

  h.win.notes.clear();
  h.sourceLines({"a #S", "b"});
  h.scan("#S");
  EXPECT_EQ(h.win.notes, Lines{});
  EXPECT_FALSE(h.win.view.empty());
}

// The second scan finds 3 sessions and overwrites slots 1 to 3 only. Slots 4 and 5 still hold 4
// and 5 from the first scan, and slot 6, not written by either, reads 0. Slots above sessTotal
// therefore say nothing about the current source.
TEST(Scan, ShorterScanKeepsTheSlotsAbove) {
  Harness h;
  h.sourceLines(markedLines(10, {1, 2, 3, 4, 5}));
  h.scan("#S");
  h.sourceLines(markedLines(10, {6, 8, 9}), "other.txt");
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, 3);
  EXPECT_EQ(h.st.table.sessStart[3], 9);
  EXPECT_EQ(h.st.table.sessStart[4], 4);
  EXPECT_EQ(h.st.table.sessStart[5], 5);
  EXPECT_EQ(h.st.table.sessStart[6], 0);
}

TEST(Scan, RecordsMoreThanTwoHundredThousandSessions) {
  Harness h;
  std::string src;
  // One session a line, so session k starts on line k and the last slot must hold its own index.
  for (int i = 0; i < 200005; ++i) src += "#S\n";
  h.source(src);
  h.scan("#S");
  EXPECT_EQ(h.st.table.sessTotal, 200005);
  EXPECT_EQ(h.st.table.sessStart[200005], 200005);
}

TEST(Scan, MissingSourceFailsWithFileNotFound) {
  Harness h;
  // The path names a file that was not created, so the scan fails on opening it and the view stays
  // empty.
  h.st.source.srcPath = h.dir.file("gone.txt");
  try {
    h.scan("#S");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
  EXPECT_TRUE(h.win.view.empty());
}

// The worked example: 15 lines, marks on 3, 7 and 12.
class WorkedExample : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each TEST_F, so a test starts from a fresh scan with
  // session 1 shown.
  void SetUp() override {
    h.sourceLines(markedLines(15, {3, 7, 12}));
    h.scan("#S");
  }
  Harness h;
};

TEST_F(WorkedExample, AllFourDisplays) {
  EXPECT_EQ(h.win.view, (Lines{"L3 #S", "L4", "L5", "L6", "L7 #S", "", "L7 #S"}));
  showNext(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"L7 #S", "L8", "L9", "L10", "L11", "", "L11"}));
  EXPECT_EQ(h.sNum(), "2");
  showLast(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"L12 #S", "L13", "L14", "L15", "", "", ""}));
  EXPECT_EQ(h.sNum(), "3");
  EXPECT_EQ(h.total(), "3");
  // Moves from session 3 to session 2, so that the step back lands on session 1.
  h.win.fields[Field::kGoToNumber] = "2";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  showPrevious(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"L3 #S", "L4", "L5", "L6", "", "L6"}));
  EXPECT_EQ(h.sNum(), "1");
  EXPECT_FALSE(h.st.source.srcFile.isOpen());
}

TEST(Display, DateLineAndEndMarkVariants) {
  {
    Harness h;
    Lines lines = markedLines(15, {3, 7, 12});
    lines[4] = "5 " + kMarta + ": news";
    h.sourceLines(lines);
    h.scan("#S");
    EXPECT_EQ(h.win.view, (Lines{"L3 #S", "L4", "", "5 " + kMarta}));
    EXPECT_EQ(h.st.table.curLine.text, "5 " + kMarta);
  }
  {
    Harness h;
    Lines lines = markedLines(15, {3, 7, 12});
    lines[4] = "END of issue";
    h.sourceLines(lines);
    h.scan("#S", "END");
    EXPECT_EQ(h.win.view, (Lines{"L3 #S", "L4", "", ""}));
  }
}

TEST(Display, Offsets) {
  struct Case {
    int offset;
    Lines view;
  };
  // Marks on 3 and 5 of 8 lines; the first display runs through line 5.
  const Case cases[] = {
      {0, {"L3 #S", "L4", "L5 #S", "", "L5 #S"}},
      {1, {"L4", "L5 #S", "", "L5 #S"}},
      {-2, {"L1", "L2", "L3 #S", "L4", "L5 #S", "", "L5 #S"}},
      // Start line -4: nothing skipped, and the read count (10) runs on past
      // the end line.
      {-7, {"L1", "L2", "L3 #S", "L4", "L5 #S", "L6", "L7", "L8", "", "", "", ""}},
      // End before start: nothing read, the trailer shows the last line skipped.
      {4, {"", "L6"}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sourceLines(markedLines(8, {3, 5}));
    h.scan("#S", "", c.offset);
    EXPECT_EQ(h.win.view, c.view) << c.offset;
    EXPECT_EQ(h.st.table.lineOffset, c.offset);
  }
}

TEST(Display, OneSessionReadsThroughLineEnd) {
  Harness h;
  h.sourceLines({"a", "b #S", "c"});
  h.scan("#S");
  EXPECT_EQ(h.win.view, (Lines{"b #S", "c", "", "", ""}));
}

TEST(Display, NothingReadKeepsTheLineBufferOfTheCommandBefore) {
  Harness h;
  h.sourceLines({"#S one", "two", "last"});
  h.scan("#S");
  // Session 1 from line 1 to lineEnd (4) with offset 0 reads lines 1..4.
  EXPECT_EQ(h.win.view, (Lines{"#S one", "two", "last", "", "", ""}));
  // A window that reads nothing at all: start line 1, end line 0.
  h.st.table.sessStart.set(2, 0);
  // With a total of 2, session 1 is no longer the last, so its end comes from slot 2, just set to
  // 0, and not from lineEnd.
  h.st.table.sessTotal = 2;
  h.st.table.curLine.text = "left by the command before";
  showFirst(h.st, h.win);
  EXPECT_EQ(h.win.view, (Lines{"", "left by the command before"}));
}

// Without a scan or a source the path is still empty, so the go-to fails on opening the file, with
// the same code as a missing file.
TEST(Display, EmptyTableBeforeAnyScanFailsOnTheEmptyPath) {
  Harness h;
  try {
    goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST(Display, SourceRemovedAfterTheScan) {
  Harness h;
  h.sourceLines(markedLines(6, {2, 4}));
  h.scan("#S");
  const Lines before = h.win.view;
  std::filesystem::remove(h.st.source.srcPath);
  // The open fails before the window is changed, so both the old view and the session number 1
  // must survive.
  EXPECT_THROW(showLast(h.st, h.win), IoError);
  EXPECT_EQ(h.win.view, before) << "a failed open leaves the view as it was";
  EXPECT_EQ(h.sNum(), "1");
}

}  // namespace
}  // namespace sieve
