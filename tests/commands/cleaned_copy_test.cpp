// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include "commands/commands.h"
#include "io/error.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::joinLines;
using testing::readFile;
using Lines = std::vector<std::string>;

// What one run deletes by. The members are filled by position, so `{"", true}` asks for the empty
// lines alone and `{"DROP"}` for the text alone.
struct Criteria {
  std::string text;
  bool empty = false;
  bool spaces = false;
};

// Sets all three criteria in the window, so nothing typed before carries over, then runs the
// command and reads back the file it names in bakPath. When the command throws, the exception
// passes straight to the caller and nothing is read. A refused run leaves bakPath empty here, so
// the refusal test calls the command itself.
std::string cleaned(Harness& h, const Criteria& c) {
  h.win.fields[Field::kDeleteText] = c.text;
  h.win.emptyBox = c.empty;
  h.win.spaceBox = c.spaces;
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  return readFile(h.st.outputs.bakPath);
}

// The text is matched anywhere in a line and by exact case: "x DROP" goes, "drop" stays. The
// spaces criterion takes lines made of spaces only, neither the empty line nor the one of two
// tabs.
TEST(Deletion, WhatALineBecomes) {
  const std::string source = "keep\r\n\r\nDROP me\r\n   \r\n \r\n\t\t\r\n a\r\ndrop\r\nx DROP\r\n";
  struct Case {
    const char* name;
    Criteria criteria;
    Lines expected;
  };
  const Case cases[] = {
      {"text only", {"DROP"}, {"keep", "", "   ", " ", "\t\t", " a", "drop"}},
      {"empty lines only",
       {"", true},
       {"keep", "DROP me", "   ", " ", "\t\t", " a", "drop", "x DROP"}},
      {"spaces only, empty lines kept",
       {"", false, true},
       {"keep", "", "DROP me", "\t\t", " a", "drop", "x DROP"}},
      {"all three", {"DROP", true, true}, {"keep", "\t\t", " a", "drop"}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.source(source);
    EXPECT_EQ(cleaned(h, c.criteria), joinLines(c.expected)) << c.name;
    // One more than the source's 9 lines, whatever the criteria: the source's lines are counted,
    // not the copy's.
    EXPECT_EQ(h.st.table.lineEnd, 10) << c.name;
    EXPECT_EQ(h.st.outputs.delText, c.criteria.text);
  }
}

// "zzz" matches no line, so only the breaks change: a lone LF becomes CR LF, a CR with no LF after
// it is dropped and joins "c" and "d", and the last line gains the break it lacked.
TEST(Deletion, LineBreaksBecomeCrLf) {
  Harness h;
  h.source("a\nb\r\nc\rd\ne");
  EXPECT_EQ(cleaned(h, {"zzz"}), "a\r\nb\r\ncd\r\ne\r\n");
}

// A source already named like a copy gets the suffix a second time, so the output's name differs
// from its own.
TEST(Deletion, TheSourceIsNeverWritten) {
  Harness h;
  const std::string source = "a\nDROP\n";
  h.source(source, "x_bak.txt");
  cleaned(h, {"DROP"});
  EXPECT_EQ(h.st.outputs.bakPath, h.dir.file("x_bak_bak.txt"));
  EXPECT_EQ(readFile(h.st.source.srcPath), source);
}

TEST(Deletion, ClosingMessageTitleAndSessionField) {
  Harness h;
  h.source("one\ntwo\nthree\n", "log.txt");
  h.win.fields[Field::kSessionNumber] = "4";
  h.win.view = {"shown before"};
  cleaned(h, {"two"});
  EXPECT_EQ(h.win.messages, (Lines{"All lines from File \"log.txt\" containing \"two\" were "
                                   "successfully deleted, new file was created and saved as "
                                   "\"log_bak.txt\" !!!"}));
  // The count's reading makes up the first half of the percentage and the copy's the second, so
  // the copy starts from 50%. The last title replaces the percentage with the file's name.
  EXPECT_EQ(h.win.titles,
            (Lines{"Proceeding file log.txt : 50%", "Proceeding file log.txt : 75%",
                   "Proceeding file log.txt : 100%", "Sieveline Version 2.4 - log.txt"}));
  EXPECT_EQ(h.win.fields[Field::kSessionNumber], "");
  EXPECT_EQ(h.win.view, (Lines{"shown before"}));
}

// An empty source has nothing to read, so no percentage is shown, and lineEnd is 0 lines plus 1.
TEST(Deletion, EmptyCriterionShowsAnEmptyPairOfQuotes) {
  Harness h;
  h.source("", "e.txt");
  EXPECT_EQ(cleaned(h, {"", true}), "");
  EXPECT_EQ(h.st.table.lineEnd, 1);
  EXPECT_EQ(h.win.titles, (Lines{"Sieveline Version 2.4 - e.txt"}));
  EXPECT_NE(h.win.messages.at(0).find("containing \"\" were"), std::string::npos);
}

TEST(Deletion, RefusalWithoutACriterion) {
  Harness h;
  h.source("a\n");
  // A mark no count of this one-line source would give (that is 2), so finding 7 afterwards shows
  // that the refusal came before the counting pass.
  h.st.table.lineEnd = 7;
  h.win.enabled[Control::kCleanButton] = true;
  h.win.fields[Field::kDeleteText] = "";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  EXPECT_EQ(h.win.messages, (Lines{"What the hell shall I do with the file ?!!!"}));
  EXPECT_FALSE(h.win.enabled[Control::kCleanButton]);
  EXPECT_EQ(h.st.table.lineEnd, 7);
  EXPECT_TRUE(h.st.outputs.bakPath.empty());
  EXPECT_FALSE(std::filesystem::exists(h.dir.file("src_bak.txt")));
}

TEST(Deletion, ExistingCopyIsEmptiedAndRewritten) {
  Harness h;
  h.source("a\n");
  // Far longer than the new 3-byte copy, so any old bytes left behind it would show.
  h.dir.write("src_bak.txt", std::string(9000, 'o'));
  EXPECT_EQ(cleaned(h, {"zzz"}), "a\r\n");
}

// lineEnd follows the file last counted, 4 lines plus 1, although the table was scanned from a
// file of 2 lines.
TEST(Deletion, CountingPassLeavesLineEndForTheLastSession) {
  Harness h;
  h.source("#S\nb\n");
  h.scan("#S");
  h.source("#S\nb\nc\nd\n");  // another file, not scanned
  cleaned(h, {"zzz"});
  EXPECT_EQ(h.st.table.lineEnd, 5);
}

TEST(DeletionFailures, DiskFullAndMissingFolder) {
  {
    Harness h;
    h.source("a\nb\n");
    h.dir.write("src_bak.txt", "the copy before\r\n");
    // The whole copy would take 6 bytes, so the limit is met while the output is being written.
    h.st.outputs.bakFile.limitSizeForTests(2);
    try {
      cleaned(h, {"zzz"});
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 101);
    }
    EXPECT_TRUE(h.win.messages.empty());
    // The failure comes after the last percentage but before the closing title, so the caption
    // stays at 100%.
    EXPECT_EQ(h.win.title(), "Proceeding file src.txt : 100%");
    EXPECT_EQ(readFile(h.dir.file("src_bak.txt")), "the copy before\r\n");
  }
  {
    Harness h;
    h.source("a\nb\n");
    h.st.source.workDir = h.dir.file("missing");
    try {
      cleaned(h, {"zzz"});
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 2);
    }
    // 2 lines plus 1: the count was complete before the output failed to open.
    EXPECT_EQ(h.st.table.lineEnd, 3);
    EXPECT_FALSE(h.st.source.srcFile.isOpen());
  }
}

// A criterion turned on enables the button. One turned off disables it only when no other is left;
// otherwise the button is not touched.
TEST(CleanButtonEnabling, FollowsTheCriteria) {
  struct Step {
    std::string text;
    bool empty, spaces;
    Criterion changed;
    std::optional<bool> enabled;  // nothing: left as it was
  };
  const Step steps[] = {
      {"x", false, false, Criterion::kDeleteText, true},
      {"", false, false, Criterion::kDeleteText, false},
      {"", true, false, Criterion::kDeleteText, std::nullopt},
      {"", true, false, Criterion::kDropEmpty, true},
      {"", false, false, Criterion::kDropEmpty, false},
      {"x", false, false, Criterion::kDropEmpty, std::nullopt},
      {"", false, true, Criterion::kDropEmpty, std::nullopt},
      {"", false, true, Criterion::kDropBlank, true},
      {"", false, false, Criterion::kDropBlank, false},
      {"", true, false, Criterion::kDropBlank, std::nullopt},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    // Both starting states are tried, since a step that leaves the button alone can only be told
    // from one that sets it by seeing each state kept.
    for (bool before : {false, true}) {
      Harness h;
      h.win.enabled[Control::kCleanButton] = before;
      h.win.fields[Field::kDeleteText] = s.text;
      h.win.emptyBox = s.empty;
      h.win.spaceBox = s.spaces;
      updateCleanButton(h.win, h.win.criteria(), s.changed);
      EXPECT_EQ(h.win.enabled[Control::kCleanButton], s.enabled.value_or(before)) << "step " << i;
    }
  }
}

}  // namespace
}  // namespace sieve
