// SPDX-License-Identifier: GPL-3.0-or-later
// Faults met by the engine's commands through the recording window: for
// each, the error and its box text, what the command left behind, the source
// unchanged, and a following command that works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "commands/find.h"
#include "io/error.h"
#include "tests/faults/fault_support.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve::testing {
namespace {

namespace fs = std::filesystem;

// Three sessions in six lines; session 1 shows "L1 #S" to "L3 #S".
const std::vector<std::string> kLines = markedLines(6, {1, 3, 5});

// Enough lines in two sessions that the export and the cleaned copy fill
// the output buffer long before they end.
std::vector<std::string> bigLines() { return markedLines(30000, {1, 15000}); }

struct Before {
  std::vector<std::string> view;
  std::string sNum, total, title;
  int64_t sessNum, sessTotal, lineEnd;
  size_t messages;
};

Before snapshot(Harness& h) {
  return {h.win.view,         h.sNum(),
          h.total(),          h.win.title(),
          h.st.table.sessNum, h.st.table.sessTotal,
          h.st.table.lineEnd, h.win.messages.size()};
}

// The window shows what it showed, and the numbers kept their values.
void expectWindowUnchanged(Harness& h, const Before& b) {
  EXPECT_EQ(h.win.view, b.view);
  EXPECT_EQ(h.sNum(), b.sNum);
  EXPECT_EQ(h.total(), b.total);
  EXPECT_EQ(h.st.table.sessTotal, b.sessTotal);
}

struct Fault {
  const char* name;
  std::vector<std::string> lines;
  // Makes the fault, after a scan of the source and a clean export and
  // cleaned copy (whose outputs are kept as the reference).
  std::function<void(Harness&)> make;
  std::function<void(WorkingState&, Window&)> command;
  int code;
  std::string box;
  // What the command left behind, given the state before it.
  std::function<void(Harness&, const Before&)> left;
  // Takes the fault away again.
  std::function<void(Harness&)> mend;
};

std::string exportPath(Harness& h) { return h.dir.file("src_fil.txt"); }
std::string copyPath(Harness& h) { return h.dir.file("src_bak.txt"); }

// The source's bytes, kept while a fault takes the file away.
std::string saved;

void removeSource(Harness& h) {
  saved = readFile(h.st.source.srcPath);
  fs::remove(h.st.source.srcPath);
}
void restoreSource(Harness& h) { h.dir.write("src.txt", saved); }

const std::string kNotFound = "File not found.";
const std::string kDenied = "File access denied.";
const std::string kDiskFull = "Disk full.";

std::vector<Fault> faults() {
  return {
      {"scan, source missing", kLines, [](Harness& h) { removeSource(h); }, click::scan, 2,
       kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.table.lineEnd, b.lineEnd);
         EXPECT_FALSE(h.st.source.srcFile.isOpen());
       },
       restoreSource},
      {"scan, source is a folder", kLines,
       [](Harness& h) {
         removeSource(h);
         fs::create_directory(h.st.source.srcPath);
       },
       click::scan, 5, kDenied,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.table.lineEnd, b.lineEnd);
       },
       [](Harness& h) {
         fs::remove(h.st.source.srcPath);
         restoreSource(h);
       }},
      {"first session, source removed after the scan", kLines,
       [](Harness& h) {
         removeSource(h);
         h.win.offset = 1;
       },
       showFirst, 2, kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);  // the view is cleared only once open
         EXPECT_EQ(h.st.table.lineOffset, 1);
         EXPECT_EQ(h.st.table.sessNum, b.sessNum);
       },
       [](Harness& h) {
         restoreSource(h);
         h.win.offset = 0;
       }},
      {"next session, source removed after the scan", kLines, [](Harness& h) { removeSource(h); },
       showNext, 2, kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.table.sessNum, b.sessNum);
       },
       restoreSource},
      {"go to, no whole number", kLines,
       [](Harness& h) { h.win.fields[Field::kGoToNumber] = "2 "; }, click::goTo, -1,
       "'2 ' is not a valid integer value.",
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.table.sessNum, b.sessNum);
         EXPECT_EQ(h.win.fields[Field::kGoToNumber], "2 ");
       },
       [](Harness& h) { h.win.fields[Field::kGoToNumber] = ""; }},
      {"export, source removed after the scan", kLines, [](Harness& h) { removeSource(h); },
       click::exportSessions, 2, kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.win.title(), b.title);
         EXPECT_EQ(h.st.table.sessNum, 1);
         EXPECT_FALSE(fs::exists(exportPath(h)));  // nothing replaced
       },
       restoreSource},
      {"export, output folder missing", kLines,
       [](Harness& h) { h.st.source.workDir = h.dir.file("nowhere"); }, click::exportSessions, 2,
       kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.outputs.filPath, h.dir.file("nowhere") + "/src_fil.txt");
         EXPECT_EQ(h.st.table.sessNum, b.sessNum);
         EXPECT_EQ(h.win.title(), b.title);
         EXPECT_FALSE(fs::exists(h.dir.file("nowhere")));
       },
       [](Harness& h) { h.st.source.workDir = h.dir.path().string(); }},
      {"export, disk full on close", kLines,
       [](Harness& h) { h.st.outputs.filFile.limitSizeForTests(0); }, click::exportSessions, 101,
       kDiskFull,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.table.sessNum, h.st.table.sessTotal + 1);
         EXPECT_FALSE(h.st.outputs.filFile.isOpen());
         EXPECT_FALSE(fs::exists(exportPath(h)));
         EXPECT_EQ(h.win.messages.size(), b.messages);  // no closing message
         EXPECT_EQ(h.win.title(), "Proceeding file src.txt : 100%");
       },
       [](Harness& h) { h.st.outputs.filFile.limitSizeForTests(UINT64_MAX); }},
      {"export, disk full on write", bigLines(),
       [](Harness& h) { h.st.outputs.filFile.limitSizeForTests(0); }, click::exportSessions, 101,
       kDiskFull,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_GE(h.st.table.sessNum, 1);
         EXPECT_LE(h.st.table.sessNum, h.st.table.sessTotal);  // stopped inside a session
         EXPECT_FALSE(fs::exists(exportPath(h)));
         EXPECT_EQ(h.win.messages.size(), b.messages);
       },
       [](Harness& h) { h.st.outputs.filFile.limitSizeForTests(UINT64_MAX); }},
      {"cleaned copy, source missing", kLines, [](Harness& h) { removeSource(h); },
       click::writeCleanedCopy, 2, kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.outputs.delText, "L2");
         EXPECT_EQ(h.st.table.lineEnd, b.lineEnd);
         EXPECT_FALSE(fs::exists(copyPath(h)));
       },
       restoreSource},
      {"cleaned copy, output folder missing", kLines,
       [](Harness& h) {
         h.st.source.workDir = h.dir.file("nowhere");
         h.st.table.lineEnd = 99;
       },
       click::writeCleanedCopy, 2, kNotFound,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_EQ(h.st.table.lineEnd, 7);  // the counting pass ran
         EXPECT_EQ(h.st.outputs.bakPath, h.dir.file("nowhere") + "/src_bak.txt");
         EXPECT_FALSE(h.st.source.srcFile.isOpen());
         EXPECT_EQ(h.win.messages.size(), b.messages);
       },
       [](Harness& h) { h.st.source.workDir = h.dir.path().string(); }},
      {"cleaned copy, disk full on close", kLines,
       [](Harness& h) { h.st.outputs.bakFile.limitSizeForTests(0); }, click::writeCleanedCopy, 101,
       kDiskFull,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_FALSE(fs::exists(copyPath(h)));
         EXPECT_EQ(h.win.messages.size(), b.messages);
         EXPECT_EQ(h.win.title(), "Proceeding file src.txt : 100%");
       },
       [](Harness& h) { h.st.outputs.bakFile.limitSizeForTests(UINT64_MAX); }},
      {"cleaned copy, disk full on write", bigLines(),
       [](Harness& h) { h.st.outputs.bakFile.limitSizeForTests(0); }, click::writeCleanedCopy, 101,
       kDiskFull,
       [](Harness& h, const Before& b) {
         expectWindowUnchanged(h, b);
         EXPECT_TRUE(h.st.source.srcFile.isOpen());
         EXPECT_FALSE(fs::exists(copyPath(h)));
         EXPECT_EQ(h.win.messages.size(), b.messages);
         EXPECT_NE(h.win.title(), "Proceeding file src.txt : 100%");
       },
       [](Harness& h) { h.st.outputs.bakFile.limitSizeForTests(UINT64_MAX); }},
  };
}

TEST(EngineFaults, ErrorLeftStateAndRecovery) {
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.name);
    Harness h;
    h.sourceLines(f.lines);
    h.win.fields[Field::kDeleteText] = "L2";
    h.scan("#S");
    exportSessions(h.st, h.win, h.win.startMarkField());
    writeCleanedCopy(h.st, h.win, h.win.criteria());
    const std::string exported = readFile(exportPath(h));
    const std::string copied = readFile(copyPath(h));
    fs::remove(exportPath(h));
    fs::remove(copyPath(h));
    const Fingerprint source = fingerprint(h.st.source.srcPath);
    f.make(h);
    const Before before = snapshot(h);

    const Outcome out = outcomeOf([&] { f.command(h.st, h.win); });
    EXPECT_EQ(out.code, f.code);
    EXPECT_EQ(out.box, f.box);
    f.left(h, before);

    // Once the fault is gone, the same command works and the engine writes
    // what it wrote before the fault.
    f.mend(h);
    EXPECT_EQ(fingerprint(h.st.source.srcPath), source);
    EXPECT_EQ(outcomeOf([&] { f.command(h.st, h.win); }).code, 0);
    EXPECT_EQ(outcomeOf([&] { exportSessions(h.st, h.win, h.win.startMarkField()); }).code, 0);
    EXPECT_EQ(readFile(exportPath(h)), exported);
    EXPECT_EQ(outcomeOf([&] { writeCleanedCopy(h.st, h.win, h.win.criteria()); }).code, 0);
    EXPECT_EQ(readFile(copyPath(h)), copied);
    EXPECT_EQ(fingerprint(h.st.source.srcPath), source);
  }
}

// A window that makes a change once, at the first line a display appends
// to the view, while the display reads the source.
struct ChangingView : FakeWindow {
  std::function<void()> change;
  void appendViewLine(std::string_view line) override {
    FakeWindow::appendViewLine(line);
    if (change) std::exchange(change, nullptr)();
  }
};

// The tool's one command on one file (oneSource): after its scan, every
// opening of the source must find the file the scan read, at its start and
// at its end; a change fails the command with nothing written, where the
// window would read on (or scan again).
TEST(EngineFaults, OneSourceForOneCommand) {
  struct Case {
    const char* name;
    std::function<void(WorkingState&, Window&)> command;
    bool whileReading;  // the change comes during the command, else before
  };
  const auto go2 = [](WorkingState& st, Window& win) {
    win.setFieldText(Field::kGoToNumber, "2");
    click::goTo(st, win);
  };
  const std::vector<Case> cases = {
      {"the last session, a change before", showLast, false},
      {"go to, a change before", go2, false},
      {"export, a change before", click::exportSessions, false},
      {"the last session, a change while it reads", showLast, true},
      {"go to, a change while it reads", go2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WorkingState st;
    ChangingView win;
    st.source.workDir = dir.path().string();
    st.source.srcPath = dir.write("src.txt", joinLines(kLines));
    st.source.oneSource = true;
    win.fields[Field::kStartMark] = "#S";
    takeStartMark(st, win.entered(Field::kStartMark));
    scan(st, win, win.startMarkField());
    const auto change = [&] {
      std::fstream(st.source.srcPath, std::ios::in | std::ios::out | std::ios::binary)
          .write("\n\n", 2);
    };
    if (c.whileReading) {
      win.change = change;
    } else {
      change();
    }
    const Outcome out = outcomeOf([&] { c.command(st, win); });
    EXPECT_EQ(out.code, io_code::kSourceChanged);
    EXPECT_EQ(out.box, "The source file changed while it was read.");
    EXPECT_FALSE(win.change) << "the change was never made";
    EXPECT_FALSE(st.source.srcFile.isOpen());
    st.discardOutputs();
    EXPECT_EQ(fingerprint(st.source.srcPath), fingerprintOf("\n\n" + joinLines(kLines).substr(2)));
    EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir.file("src_fil.txt")));
  }
}

// A long line is matched whole from a copy of its text: the source cut
// short between the copy and the match, or between the read of a line and
// the copy of it, is the source-changed failure, never a fault or an answer
// made of what was left. On one worker and on several; the find, the export
// of a query, and a find whose end pattern copies each long line as it is
// read, the query's pattern then reading it again.
TEST(EngineFaults, ASourceCutShortWhileALongLineIsMatched) {
  const std::string longLine(3 << 20, 'a');
  const std::string bytes = "S 1\n" + longLine + "\nS 2\n" + longLine + "b\nS 3\nend\n";
  const Query q{{"a$"}, {}, false, true};
  struct Case {
    const char* name;
    unsigned workers;
    const char* endMark;
    bool scanFirst;  // else the command scans too
    std::function<void(Harness&)> command;
  };
  const auto find = [&q](Harness& h) {
    (void)findSessions(h.st, h.win, h.win.startMarkField(), q);
  };
  const auto exportContaining = [&q](Harness& h) {
    if (!scanAndExportContaining(h.st, h.win, h.win.startMarkField(), q, [] {})) {
      exportSelected(h.st, h.win, h.win.startMarkField(),
                     findSessions(h.st, h.win, h.win.startMarkField(), q).sessions);
    }
  };
  const Case cases[] = {
      {"find, one worker", 1, "", true, find},
      {"find, three workers", 3, "", true, find},
      {"export of a query, three workers", 3, "", false, exportContaining},
      {"find with an end pattern, one worker", 1, "^E", true, find},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sieve::testing::usePartsOf(c.workers > 1 ? 1 << 20 : 0);
    Harness h;
    h.st.settings.workers = c.workers;
    h.source(bytes);
    h.st.settings.marksAreRegex = true;
    if (c.scanFirst) {
      h.scan("^S", c.endMark);
      ASSERT_EQ(h.st.table.sessTotal, 3);
    } else {
      h.win.fields[Field::kStartMark] = "^S";
      h.win.fields[Field::kEndMark] = c.endMark;
      takeStartMark(h.st, h.win.entered(Field::kStartMark));
      takeEndMark(h.st, h.win.entered(Field::kEndMark));
    }
    std::atomic<int> copies{0};
    sieve::testing::whenWholeLineCopied([&] {
      // The file ends halfway through line 2.
      if (copies++ == 0)
        ::truncate(h.st.source.srcPath.c_str(), static_cast<off_t>(4 + longLine.size() / 2));
    });
    const Outcome out = outcomeOf([&] { c.command(h); });
    sieve::testing::whenWholeLineCopied({});
    sieve::testing::usePartsOf(0);
    EXPECT_GE(copies.load(), 1) << "no long line was copied";
    // On one worker nothing is copied after the cut: line 2 read again is
    // shorter than it was, and no match is made of what was left of it.
    if (c.workers == 1) {
      EXPECT_EQ(copies.load(), 1);
    }
    EXPECT_EQ(out.code, io_code::kSourceChanged);
    EXPECT_EQ(out.box, "The source file changed while it was read.");
    EXPECT_FALSE(fs::exists(h.dir.file("src_fil.txt")));
  }
}

}  // namespace
}  // namespace sieve::testing
