// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "commands/commands.h"
#include "io/error.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::joinLines;
using testing::markedLines;
using testing::readFile;
using Lines = std::vector<std::string>;

const std::string kMarta = "\xec\xe0\xf0\xf2\xe0";  // марта

std::string exported(Harness& h) {
  exportSessions(h.st, h.win, h.win.startMarkField());
  return readFile(h.st.outputs.filPath);
}

TEST(Export, SevenLineExample) {
  Harness h;
  Lines lines = markedLines(7, {2, 5});
  lines[5] = "6 " + kMarta + ": date";
  h.sourceLines(lines, "digest.txt");
  h.scan("#S");
  EXPECT_EQ(exported(h),
            joinLines({"L2 #S", "L3", "L4", "", "L4", "", "", "L5 #S", "", "6 " + kMarta, "", ""}));
  EXPECT_EQ(h.st.outputs.filPath, h.dir.file("digest_fil.txt"));
  EXPECT_EQ(h.win.messages.back(),
            "File \"digest.txt\" was successfully filtered and saved as \"digest_fil.txt\" !!!");
  EXPECT_EQ(h.win.title(), "Sieveline Version 2.4 - digest.txt");
  EXPECT_EQ(h.st.table.sessNum, 1);
  EXPECT_EQ(h.win.view, (Lines{"L2 #S", "L3", "L4", "L5 #S", "", "L5 #S"}));
  EXPECT_FALSE(h.st.outputs.filFile.isOpen());
  EXPECT_FALSE(h.st.source.srcFile.isOpen());
}

TEST(Export, Windows) {
  struct Case {
    const char* name;
    Lines source;
    std::string endMark;
    int offset;
    Lines expected;
  };
  const Case cases[] = {
      {"last session runs one line past the end",
       {"a", "b #S", "c"},
       "",
       0,
       {"b #S", "c", "", "", "", "", ""}},
      {"empty window with offset 1",
       {"#S a", "#S b", "c"},
       "",
       1,
       {"", "#S a", "", "", "c", "", "", "", "", ""}},
      {"first window line meets the stop test",
       {"#S " + kMarta + ": x", "b"},
       "",
       0,
       {"", "#S " + kMarta, "", ""}},
      {"end-mark line written empty", {"#S END", "b"}, "END", 0, {"", "", "", ""}},
      {"offset below 1 near the start",
       {"a", "#S", "b", "#S c"},
       "",
       -3,
       // Session 1: F = -1, L = 3, so five lines are read from line 1;
       // session 2: F = 1, L = 5, the same five lines.
       {"a", "#S", "b", "#S c", "", "", "", "", "", "a", "#S", "b", "#S c", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sourceLines(c.source);
    h.scan("#S", c.endMark, c.offset);
    EXPECT_EQ(exported(h), joinLines(c.expected)) << c.name;
  }
}

TEST(Export, OffsetTakenByTheLastFirstSessionDisplay) {
  Harness h;
  h.sourceLines(markedLines(6, {2, 4}));
  h.scan("#S", "", 0);
  h.win.offset = 1;  // changed, not yet taken
  const std::string bytes = exported(h);
  EXPECT_EQ(bytes,
            joinLines({"L2 #S", "L3", "", "L3", "", "", "L4 #S", "L5", "L6", "", "", "", "", ""}));
  EXPECT_EQ(h.st.table.lineOffset, 1) << "the display at the end takes the new offset";
}

TEST(Export, ProgressCaptions) {
  struct Case {
    int sessions;
    Lines lastCaptions;
  };
  const Case cases[] = {
      {1, {"Proceeding file p.txt : 100%"}},
      {2, {"Proceeding file p.txt : 66%", "Proceeding file p.txt : 100%"}},
      {3,
       {"Proceeding file p.txt : 50%", "Proceeding file p.txt : 75%",
        "Proceeding file p.txt : 100%"}},
      {200,
       {"Proceeding file p.txt : 98%", "Proceeding file p.txt : 99%",
        "Proceeding file p.txt : 100%"}},
  };
  for (const Case& c : cases) {
    Harness h;
    std::vector<int> marks;
    for (int i = 1; i <= c.sessions; ++i) marks.push_back(i);
    h.sourceLines(markedLines(c.sessions, marks), "p.txt");
    h.scan("#S");
    h.win.titles.clear();
    exportSessions(h.st, h.win, h.win.startMarkField());
    Lines captions(h.win.titles.begin(), h.win.titles.end() - 1);
    ASSERT_GE(captions.size(), c.lastCaptions.size());
    EXPECT_EQ(Lines(captions.end() - static_cast<long>(c.lastCaptions.size()), captions.end()),
              c.lastCaptions)
        << c.sessions;
    EXPECT_EQ(h.win.titles.back(), "Sieveline Version 2.4 - p.txt");
  }
}

TEST(Export, EmptyTableWritesAnEmptyFile) {
  Harness h;
  h.sourceLines({"nothing", "here"});
  h.scan("#S");
  EXPECT_EQ(exported(h), "");
  EXPECT_EQ(h.win.messages.size(), 1u);
}

TEST(Export, AnotherFileWithoutANewScanIsScannedFirst) {
  Harness h;
  h.sourceLines(markedLines(10, {2, 8}));
  h.scan("#S");
  h.sourceLines({"x", "y #S"}, "short.txt");
  // Window 2..3 of the new table: line 3 lies past the end.
  EXPECT_EQ(exported(h), joinLines({"y #S", "", "", "", "", ""}));
  EXPECT_EQ(h.st.table.sessTotal, 1);
  EXPECT_EQ(h.st.table.sessStart[1], 2);
  EXPECT_EQ(h.win.messages.back(),
            "File \"short.txt\" was successfully filtered and saved as \"short_fil.txt\" !!!");

  // Another file at the same path counts as another file; the same file
  // changed in place does not (its table is used as it stands).
  Harness same;
  same.sourceLines(markedLines(10, {2, 8}));
  same.scan("#S");
  same.sourceLines({"#S new", "z"}, "new.txt");  // saved beside it, renamed over it
  std::filesystem::rename(same.dir.file("new.txt"), same.dir.file("src.txt"));
  same.st.source.srcPath = same.dir.file("src.txt");
  EXPECT_EQ(exported(same), joinLines({"#S new", "z", "", "", "", "", ""}));

  // A scan refused for want of a start mark: nothing is exported.
  Harness refused;
  refused.sourceLines(markedLines(4, {1}));
  refused.scan("#S");
  refused.sourceLines({"#S"}, "other.txt");
  refused.win.fields[Field::kStartMark] = "";
  exportSessions(refused.st, refused.win, refused.win.startMarkField());
  EXPECT_EQ(refused.win.messages.back(), "Please input START MARK first !!!");
  EXPECT_FALSE(std::filesystem::exists(refused.dir.file("other_fil.txt")));
}

TEST(Export, AFileChangedInPlaceAfterTheScanIsScannedAgain) {
  // Two bytes written over the file's start between the scan and the
  // export, its size unchanged: the old line numbers would cut the new
  // text elsewhere, so the export scans the file again first.
  Harness h;
  h.sourceLines(markedLines(9, {2, 5, 8}));
  h.scan("#S");
  {
    std::fstream f(h.st.source.srcPath, std::ios::in | std::ios::out | std::ios::binary);
    f.write("\n\n", 2);
  }
  EXPECT_EQ(exported(h), joinLines({"L2 #S", "L3", "L4", "", "L4", "", "",  //
                                    "L5 #S", "L6", "L7", "", "L7", "", "",  //
                                    "L8 #S", "L9", "",   "", "",   "", ""}));
  EXPECT_EQ(h.st.table.sessTotal, 3);
}

TEST(Export, AFileChangedAfterItsCheckIsReadOnceWithItsOldTable) {
  // 6 bytes appended after the export took the table for the file's own:
  // the table no longer matches the file's resume points, and the export
  // still reads the file once, as reading every session from the first
  // line would.
  Harness h;
  h.sourceLines(markedLines(9, {2, 5, 8}));
  h.scan("#S", "", -1);
  h.rewriteUnnoticed(joinLines(markedLines(9, {2, 5, 8})) + "added\n");
  EXPECT_EQ(exported(h), joinLines({"L1", "L2 #S", "L3", "L4",    "", "L4",    "", "",  //
                                    "L4", "L5 #S", "L6", "L7",    "", "L7",    "", "",  //
                                    "L7", "L8 #S", "L9", "added", "", "added", "", ""}));
}

TEST(Export, ExistingFileIsEmptiedAndRewritten) {
  Harness h;
  h.sourceLines({"#S"});
  h.dir.write("src_fil.txt", std::string(5000, 'o'));
  h.scan("#S");
  EXPECT_EQ(exported(h), joinLines({"#S", "", "", "", "", ""}));
}

TEST(ExportFailures, DiskFullAndMissingFolder) {
  {
    Harness h;
    h.sourceLines({"#S"});
    h.scan("#S");
    h.dir.write("src_fil.txt", "the export before\r\n");
    h.st.outputs.filFile.limitSizeForTests(3);
    h.win.titles.clear();
    try {
      exportSessions(h.st, h.win, h.win.startMarkField());
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 101);
      EXPECT_EQ(std::string(e.what()), "Disk full");
    }
    EXPECT_TRUE(h.win.messages.empty());
    EXPECT_EQ(h.win.title(), "Proceeding file src.txt : 100%");
    EXPECT_EQ(h.st.table.sessNum, 2);
    EXPECT_EQ(readFile(h.dir.file("src_fil.txt")), "the export before\r\n");
  }
  {
    Harness h;
    h.sourceLines({"#S"});
    h.scan("#S");
    h.st.source.workDir = h.dir.file("missing");
    try {
      exportSessions(h.st, h.win, h.win.startMarkField());
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), 2);
    }
    EXPECT_EQ(h.st.outputs.filPath, h.dir.file("missing/src_fil.txt"));
    EXPECT_EQ(h.st.table.sessNum, 1);
  }
}

TEST(ExportFailures, SourceGoneLeavesNoFile) {
  Harness h;
  h.sourceLines(markedLines(4, {1, 3}));
  h.scan("#S");
  std::filesystem::remove(h.st.source.srcPath);
  EXPECT_THROW(exportSessions(h.st, h.win, h.win.startMarkField()), IoError);
  EXPECT_EQ(h.st.table.sessNum, 1);
  h.st.discardOutputs();
  EXPECT_FALSE(h.st.outputs.filFile.isOpen());
  EXPECT_TRUE(std::filesystem::is_empty(h.dir.path())) << "neither the output nor a temporary file";
}

TEST(ExportFailures, ASourceRemovedOrChangedMidwayFailsTheExport) {
  // The source goes away, or grows, after session 1 has been written: the
  // export fails at its end and the export file keeps what it held.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
      {"appended",
       [](const std::string& path) {
         std::ofstream(path, std::ios::app | std::ios::binary) << "more\r\n";
       }},
      {"truncated", [](const std::string& path) { std::filesystem::resize_file(path, 3); }},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sourceLines(markedLines(4, {1, 3}));
    h.scan("#S");
    h.dir.write("src_fil.txt", "the export before\r\n");
    struct ChangeOnFirstCaption : testing::FakeWindow {
      std::function<void()> change;
      void setTitle(const ShownText& t) override {
        FakeWindow::setTitle(t);
        if (change && t.raw().starts_with("Proceeding")) std::exchange(change, nullptr)();
      }
    } win;
    win.change = [&] { c.change(h.st.source.srcPath); };
    try {
      exportSessions(h.st, win, win.startMarkField());
      ADD_FAILURE() << c.name << ": no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), io_code::kSourceChanged) << c.name;
      EXPECT_EQ(e.message(), "The source file changed while it was read");
      EXPECT_EQ(e.path(), h.st.source.srcPath);
    }
    h.st.discardOutputs();
    EXPECT_EQ(readFile(h.dir.file("src_fil.txt")), "the export before\r\n") << c.name;
    EXPECT_TRUE(win.messages.empty()) << c.name;
  }
}

// The long commands tell the window how far they have read, a block at a
// time: the scan and the export once through the source, the cleaned copy
// twice (the count, then the copy).
TEST(ReadProgress, EachLongCommandReportsItsReads) {
  Harness h;
  h.sourceLines(markedLines(40000, {1, 20000}));
  const uint64_t size = std::filesystem::file_size(h.st.source.srcPath);
  const auto expectRisingTo = [&](const char* what, uint64_t end, uint64_t total) {
    ASSERT_GT(h.win.progress.size(), 2u) << what;
    for (size_t i = 1; i < h.win.progress.size(); ++i) {
      EXPECT_GT(h.win.progress[i].done, h.win.progress[i - 1].done) << what << " " << i;
    }
    for (const auto& p : h.win.progress) EXPECT_EQ(p.total, total) << what;
    EXPECT_EQ(h.win.progress.back().done, end) << what;
    h.win.progress.clear();
  };
  h.scan("#S");
  expectRisingTo("scan", size, size);
  exportSessions(h.st, h.win, h.win.startMarkField());
  expectRisingTo("export", size, size);
  h.win.fields[Field::kDeleteText] = "L1";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  expectRisingTo("cleaned copy", 2 * size, 2 * size);
}

}  // namespace
}  // namespace sieve

namespace sieve {
namespace {

// One file a session: a name nothing stands at gets a new file of the usual
// mode; a name taken, a file or a link, is replaced as a single export
// replaces its file (the file's mode kept, the link not followed), with
// either kind of temporary file, and nothing else is left in the folder.
TEST(ExportEach, FreeNamesAndTakenNames) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    testing::nameTemporaries(named);
    Harness h;
    h.source("intro\r\n#S 1\r\none\r\n#S 2\r\ntwo\r\n#S 3\r\nthree\r\n", "d.txt");
    h.scan("#S");
    h.dir.write("d_2.txt", "older\r\n");
    ::chmod(h.dir.file("d_2.txt").c_str(), 0600);
    const std::string victim = h.dir.write("victim.txt", "precious\r\n");
    std::filesystem::create_symlink(victim, h.dir.file("d_3.txt"));
    h.st.outputs.sessionFiles = "{base}_{n}.txt";
    const mode_t saved = ::umask(027);
    exportSessions(h.st, h.win, h.win.startMarkField());
    ::umask(saved);
    testing::nameTemporaries(false);
    const auto modeOf = [&](const char* name) {
      return std::filesystem::status(h.dir.file(name)).permissions();
    };
    using P = std::filesystem::perms;
    EXPECT_EQ(readFile(h.dir.file("d_1.txt")), "#S 1\r\none\r\n\r\none\r\n\r\n\r\n");
    EXPECT_EQ(modeOf("d_1.txt"), P::owner_read | P::owner_write | P::group_read);
    EXPECT_EQ(readFile(h.dir.file("d_2.txt")), "#S 2\r\ntwo\r\n\r\ntwo\r\n\r\n\r\n");
    EXPECT_EQ(modeOf("d_2.txt"), P::owner_read | P::owner_write);
    EXPECT_FALSE(std::filesystem::is_symlink(h.dir.file("d_3.txt")));
    EXPECT_EQ(readFile(h.dir.file("d_3.txt")), "#S 3\r\nthree\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(readFile(victim), "precious\r\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"d.txt", "d_1.txt", "d_2.txt", "d_3.txt", "victim.txt"}));
  }
}

}  // namespace
}  // namespace sieve
