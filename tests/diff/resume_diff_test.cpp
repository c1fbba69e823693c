// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a session from its resume point must give exactly what reading it
// from the first line gives. Each scenario runs twice on the same generated
// source: once as the program runs, once with the resume points dropped after
// every scan, and everything the commands leave behind is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "commands/commands.h"
#include "io/error.h"
#include "io/line_reader.h"
#include "io/line_rules.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "text/session_end.h"

namespace sieve {
namespace {

using testing::generate;
using testing::Harness;
using testing::modelExport;
using testing::readFile;

// Everything the commands left: the window's record and the state's fields.
struct Outcome {
  std::vector<std::vector<std::string>> views;
  std::vector<std::string> curLines, numbers, files, errors;
  bool operator==(const Outcome&) const = default;
};

void record(Outcome& out, Harness& h) {
  out.views.push_back(h.win.view);
  out.curLines.push_back(h.st.table.curLine.text);
  out.numbers.push_back(h.win.fields[Field::kSessionNumber] + "/" +
                        std::to_string(h.st.table.sessNum));
}

class Scenario {
 public:
  Scenario(bool resume, const std::string& source, const std::string& other) : resume_(resume) {
    h_.source(source, "a.txt");
    otherPath_ = h_.dir.write("b.txt", other);
    aPath_ = h_.st.source.srcPath;
  }

  // Performs step `op` with argument `arg` and records the outcome. An
  // offset is one the field can hold, -7 to 7, whatever the sign of `arg`.
  void step(int op, int arg, Outcome& out) {
    const int offset = (arg % 15 + 15) % 15 - 7;
    try {
      switch (op) {
        case 0:
          h_.win.offset = offset;
          h_.scan("#S", arg % 3 == 0 ? "" : "END", h_.win.offset);
          if (!resume_) h_.st.table.resume = ResumeIndex();
          break;
        case 1:
          h_.win.offset = offset;
          showFirst(h_.st, h_.win);
          break;
        case 2: showLast(h_.st, h_.win); break;
        case 3: showNext(h_.st, h_.win); break;
        case 4: showPrevious(h_.st, h_.win); break;
        case 5:
          h_.win.fields[Field::kGoToNumber] = std::to_string(arg % 40 - 3);
          goTo(h_.st, h_.win, h_.win.entered(Field::kGoToNumber));
          break;
        case 6:
          exportSessions(h_.st, h_.win, h_.win.startMarkField());
          out.files.push_back(readFile(h_.st.outputs.filPath));
          break;
        case 7:
          h_.win.fields[Field::kDeleteText] = arg % 2 ? "END" : "";
          h_.win.emptyBox = arg % 3 == 0;
          h_.win.spaceBox = true;
          writeCleanedCopy(h_.st, h_.win, h_.win.criteria());
          out.files.push_back(readFile(h_.st.outputs.bakPath));
          break;
        case 8:  // another file chosen: the table of the first stays
          h_.st.source.srcPath = h_.st.source.srcPath == aPath_ ? otherPath_ : aPath_;
          break;
      }
    } catch (const Error& e) {
      out.errors.push_back(e.what());
    }
    record(out, h_);
  }

 private:
  bool resume_;
  Harness h_;
  std::string aPath_, otherPath_;
};

TEST(ResumeDifferential, SameResultsAsReadingFromTheFirstLine) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 120; ++round) {
    const int lines = round % 20 == 19 ? 30000 : 5 + static_cast<int>(rng() % 120);
    const std::string source = generate(rng, lines, round % 4 == 3);
    const std::string other = generate(rng, 3 + static_cast<int>(rng() % 40), false);
    std::vector<std::pair<int, int>> steps = {{0, static_cast<int>(rng())}};
    for (int i = 0; i < 25; ++i) {
      steps.emplace_back(static_cast<int>(rng() % 9), static_cast<int>(rng() % 1000));
    }
    Outcome fast, slow;
    Scenario a(true, source, other), b(false, source, other);
    for (auto [op, arg] : steps) {
      a.step(op, arg, fast);
      b.step(op, arg, slow);
    }
    ASSERT_EQ(fast.errors, slow.errors) << "round " << round;
    ASSERT_EQ(fast.numbers, slow.numbers) << "round " << round;
    ASSERT_EQ(fast.curLines, slow.curLines) << "round " << round;
    ASSERT_EQ(fast.views, slow.views) << "round " << round;
    ASSERT_EQ(fast.files, slow.files) << "round " << round;
  }
}

TEST(ResumeDifferential, EveryOffsetOnEverySession) {
  std::mt19937 rng(7);
  const std::string source = generate(rng, 400, false);
  for (int offset = -7; offset <= 7; ++offset) {
    Outcome fast, slow;
    Scenario a(true, source, ""), b(false, source, "");
    a.step(0, offset + 7, fast);
    b.step(0, offset + 7, slow);
    for (int k = -2; k < 150; ++k) {
      a.step(5, k + 3, fast);
      b.step(5, k + 3, slow);
    }
    a.step(6, 0, fast);
    b.step(6, 0, slow);
    ASSERT_EQ(fast, slow) << "offset " << offset;
  }
}

// An offset field that ends a command where it is read: the scan's own
// results can be seen before its first-session display changes them.
OffsetInput stopBeforeDisplay() {
  return OffsetInput([]() -> int { throw std::logic_error("display reached"); });
}

// The scan passes over runs of lines at once; a plain reading of every line
// must find the same sessions, count the same lines and end on the same line.
TEST(ScanDifferential, RunsAgreeWithReadingEveryLine) {
  std::mt19937 rng(99);
  for (int round = 0; round < 60; ++round) {
    const int lines = round % 6 == 5 ? 20000 : 1 + static_cast<int>(rng() % 200);
    const std::string source = generate(rng, lines, round % 3 == 2);
    for (const std::string mark : {"#S", "cr #S", "END", "", "w"}) {
      Harness h;
      h.source(source);
      h.scan(mark);

      LineReader ch;
      ch.open(h.st.source.srcPath);
      std::string line, last;
      int64_t lineNo = 0;
      std::vector<int64_t> starts;
      while (!atEnd(ch)) {
        readLine(ch, line);
        ++lineNo;
        if (!mark.empty() && line.find(mark) != std::string::npos) starts.push_back(lineNo);
        last = line;
      }
      ASSERT_EQ(h.st.table.sessTotal, static_cast<int64_t>(starts.size())) << round << " " << mark;
      ASSERT_EQ(h.st.table.lineEnd, lineNo + 1) << round << " " << mark;
      for (size_t k = 0; k < starts.size(); ++k) {
        ASSERT_EQ(h.st.table.sessStart[static_cast<int64_t>(k) + 1], starts[k])
            << round << " " << k;
      }
      // The line buffer after the pass, before the display that follows it.
      testing::FakeWindow win;
      win.fields[Field::kStartMark] = "x";
      WorkingState st;
      st.settings.offsetField = stopBeforeDisplay();
      st.source.srcPath = h.st.source.srcPath;
      st.settings.startMark = mark;
      EXPECT_THROW(scan(st, win, win.startMarkField()), std::logic_error);
      ASSERT_EQ(st.table.curLine.text, last) << round << " " << mark;
    }
  }
}

// The deletion by text alone copies runs of lines as they stand; a model that
// treats every line on its own must give the same copy, the same captions
// and the same line buffer.
TEST(CleanDifferential, RunsAgreeWithALineAtATime) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 60; ++round) {
    const int lines = round % 6 == 5 ? 30000 : 1 + static_cast<int>(rng() % 200);
    const std::string source = generate(rng, lines, round % 3 == 2);
    for (const std::string text : {"END", "#S", "w", "news 1"}) {
      Harness h;
      h.source(source, "c.txt");
      h.win.fields[Field::kDeleteText] = text;
      writeCleanedCopy(h.st, h.win, h.win.criteria());

      LineReader ch;
      ch.open(h.st.source.srcPath);
      std::string expected, line;
      std::vector<std::string> captions;
      int64_t n = 0;
      while (!atEnd(ch)) {
        readLine(ch, line);
        ++n;
        if (line.find(text) == std::string::npos) {
          expected += line + "\r\n";
        } else {
          line.clear();
        }
      }
      for (int64_t c = 2; c <= n + 1; ++c) {
        const std::string caption =
            "Proceeding file c.txt : " + std::to_string(c * 100 / (n + 1)) + "%";
        if (captions.empty() || captions.back() != caption) captions.push_back(caption);
      }
      captions.push_back("Sieveline Version 2.4 - c.txt");
      ASSERT_EQ(readFile(h.st.outputs.bakPath), expected) << round << " " << text;
      ASSERT_EQ(h.win.titles, captions) << round << " " << text;
      ASSERT_EQ(h.st.table.lineEnd, n + 1);
      if (n > 0) {
        ASSERT_EQ(h.st.table.curLine.text, line) << round << " " << text;
      }
    }
  }
}

TEST(ExportDifferential, AgreesWithTheRulesALineAtATime) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 80; ++round) {
    const int lines = round % 8 == 7 ? 30000 : 1 + static_cast<int>(rng() % 150);
    const std::string source = generate(rng, lines, round % 3 == 2);
    // -20 lies beyond the look-back the export keeps for the offsets the
    // front ends allow, and must still give the same bytes.
    for (int offset : {-20, -7, -1, 0, 1, 3, 7}) {
      for (const std::string endMark : {"", "END", "news 1"}) {
        Harness h;
        h.source(source);
        h.scan("#S", endMark, offset);
        // A table that no longer fits: the file rewritten in place.
        if (round % 5 == 4) h.rewriteUnnoticed(generate(rng, 20, false));
        const std::string expected = modelExport(h.st, h.st.table.curLine.text);
        exportSessions(h.st, h.win, h.win.startMarkField());
        ASSERT_EQ(readFile(h.st.outputs.filPath), expected)
            << "round " << round << " offset " << offset << " end '" << endMark << "'";
      }
    }
  }
}

TEST(ResumeDifferential, ChangedFileIsReadFromTheFirstLine) {
  Harness h;
  std::vector<std::string> lines = testing::markedLines(40, {5, 20, 35});
  h.sourceLines(lines);
  h.scan("#S");
  // Same path, other contents, same table: the old offsets no longer fit.
  lines.insert(lines.begin(), {"new 1", "new 2", "new 3"});
  h.sourceLines(lines);
  h.win.fields[Field::kGoToNumber] = "2";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  EXPECT_EQ(h.win.view.front(), "L17");  // line 20 of the new file
}

}  // namespace
}  // namespace sieve
