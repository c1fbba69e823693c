// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaned copy shared among workers, its count beside its copy, so that
// the copy's first parts are written before the count is whole: what the
// window is told, what a failure leaves, and where the count runs first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>

#include "commands/commands.h"
#include "io/error.h"
#include "io/line_writer.h"
#include "parallel/ordered_work.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::FakeWindow;
using testing::Harness;
using testing::joinLines;
using testing::readFile;
using Lines = std::vector<std::string>;

struct Criteria {
  std::string text;
  bool empty = false;
  bool spaces = false;
};

constexpr uint64_t kPart = 211;  // bytes a part: some fifty parts of the digest below

// 399 lines, every seventh holding "DROP" (the last too: the copy empties
// the line it leaves in curLine), every eleventh empty.
std::string digest() {
  Lines lines;
  for (int n = 1; n <= 399; ++n) {
    lines.push_back(n % 11 == 0 ? std::string()
                                : "line " + std::to_string(n) + (n % 7 == 0 ? " DROP" : "") +
                                      " of the digest");
  }
  return joinLines(lines);
}

// While it lives: the copy shared in parts of `kPart` bytes, the count held
// back until the copy has written `copiedParts` parts and failing at
// `failingPart`, and the outputs' temporary files named, so that a test
// sees them.
class SharedCopy {
 public:
  explicit SharedCopy(size_t copiedParts = 0, size_t failingPart = SIZE_MAX) {
    sieve::testing::usePartsOf(kPart);
    sieve::testing::holdCleanedCopyCount(copiedParts, failingPart);
    sieve::testing::nameTemporaries(true);
  }
  ~SharedCopy() {
    sieve::testing::usePartsOf(0);
    sieve::testing::holdCleanedCopyCount(0, SIZE_MAX);
    sieve::testing::nameTemporaries(false);
  }
  SharedCopy(const SharedCopy&) = delete;
  SharedCopy& operator=(const SharedCopy&) = delete;
};

// A window that notes, at each report of the count's reading (the first
// half of the whole), how many bytes `written` says the output holds, and
// does `atCount` at the first such report.
class CountWatchingWindow : public FakeWindow {
 public:
  explicit CountWatchingWindow(std::function<uint64_t()> written) : written_(std::move(written)) {}
  void showReadProgress(uint64_t done, uint64_t total) override {
    FakeWindow::showReadProgress(done, total);
    if (2 * done > total) return;
    if (writtenAtCount.empty() && atCount) atCount();
    writtenAtCount.push_back(written_());
  }
  std::vector<uint64_t> writtenAtCount;
  std::function<void()> atCount;

 private:
  std::function<uint64_t()> written_;
};

// The bytes the copy has written: those in the output's named temporary
// file (0 when there is none) and those waiting in its buffer.
uint64_t temporaryBytes(const WorkingState& st) {
  std::error_code ec;
  const uint64_t n = std::filesystem::file_size(st.outputs.bakFile.temporaryPath(), ec);
  return (ec ? 0 : n) + st.outputs.bakFile.pendingBytes();
}

// What a run of the cleaned copy left.
struct CopyRun {
  std::string file, curLine;
  Lines titles, messages;
  std::vector<FakeWindow::Progress> progress;
  int64_t lineEnd = 0;
};

// Types the criteria into `win` and writes the cleaned copy of h's source;
// what it left.
CopyRun cleanedRun(Harness& h, FakeWindow& win, const Criteria& c) {
  win.fields[Field::kDeleteText] = c.text;
  win.emptyBox = c.empty;
  win.spaceBox = c.spaces;
  writeCleanedCopy(h.st, win, win.criteria());
  // Standard output (an empty path) is read by the test itself.
  return {h.st.outputs.bakPath.empty() ? std::string() : readFile(h.st.outputs.bakPath),
          h.st.table.curLine.text,
          win.titles,
          win.messages,
          win.progress,
          h.st.table.lineEnd};
}

// The copy on one thread, for the reference.
CopyRun oneThreadRun(const std::string& source, const Criteria& c) {
  Harness h;
  h.source(source);
  h.st.settings.workers = 1;
  return cleanedRun(h, h.win, c);
}

// What `run` gives with standard output going to the file `out`.
CopyRun intoStandardOutput(const std::string& out, const std::function<CopyRun()>& run) {
  std::cout.flush();
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  const auto putBack = [saved] {
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  };
  try {
    CopyRun got = run();
    putBack();
    return got;
  } catch (...) {
    putBack();
    throw;
  }
}

// What the shared passes tell of the reading of a source of `size` bytes
// that no 0x1A ends: each part's end in the count, then in the copy.
std::vector<uint64_t> partEnds(uint64_t size) {
  std::vector<uint64_t> ends;
  for (uint64_t pass = 0; pass < 2; ++pass) {
    for (uint64_t end = kPart; end < size + kPart; end += kPart) {
      ends.push_back(pass * size + std::min(end, size));
    }
  }
  return ends;
}

std::vector<uint64_t> doneOf(const std::vector<FakeWindow::Progress>& progress) {
  std::vector<uint64_t> done;
  for (const FakeWindow::Progress& p : progress) done.push_back(p.done);
  return done;
}

TEST(SharedDeletion, CaptionsWaitForTheCountAndComeAsOnOneThread) {
  const std::string source = digest();
  struct Case {
    const char* name;
    size_t copiedParts;  // before the count begins
  };
  const Case cases[] = {
      {"the count as it comes", 0},
      {"the count after the copy's second part", 2},
      {"the count after the whole copy", SIZE_MAX},
  };
  // The text alone (runs of lines), and with the empty lines (a line at a
  // time, whose last line the copy keeps in curLine).
  for (const Criteria& criteria : {Criteria{"DROP"}, Criteria{"DROP", true}}) {
    const CopyRun reference = oneThreadRun(source, criteria);
    for (const Case& c : cases) {
      for (const unsigned workers : {2u, 3u, 16u}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers, " +
                     (criteria.empty ? "a line at a time" : "runs"));
        SharedCopy shared(c.copiedParts);
        Harness h;
        h.source(source);
        h.st.settings.workers = workers;
        CountWatchingWindow win([&] { return temporaryBytes(h.st); });
        const CopyRun got = cleanedRun(h, win, criteria);
        EXPECT_EQ(got.file, reference.file);
        EXPECT_EQ(got.titles, reference.titles);
        EXPECT_EQ(got.messages, reference.messages);
        EXPECT_EQ(got.lineEnd, reference.lineEnd);
        EXPECT_EQ(got.curLine, reference.curLine);
        EXPECT_EQ(doneOf(got.progress), partEnds(source.size()));
        ASSERT_FALSE(win.writtenAtCount.empty());
        // The copy had gone ahead of the count, as far as it was let.
        if (c.copiedParts == SIZE_MAX) {
          EXPECT_EQ(win.writtenAtCount.front(), reference.file.size());
        } else if (c.copiedParts > 0) {
          EXPECT_GT(win.writtenAtCount.front(), 0u);
        }
      }
    }
  }
}

// A count that fails, on a worker or on the calling thread once the copy is
// done, fails the command as a count run first does: with its own error,
// before a failure of the copy, and with the copy begun dropped: the copy
// before stands, no temporary file stays, the working state is as it was.
TEST(SharedDeletion, ACountThatFailsLeavesTheCopyBefore) {
  const std::string source = digest();
  const size_t parts = (source.size() + kPart - 1) / kPart;
  struct Case {
    const char* name;
    size_t copiedParts, failingPart;
    bool diskFull;  // the copy fails too, first
  };
  const Case cases[] = {
      {"its first part", 2, 0, false},
      {"a part in the middle", 2, parts / 2, false},
      {"its last part, after the whole copy", SIZE_MAX, parts - 1, false},
      {"a part in the middle, after the copy failed on a full disk", SIZE_MAX, parts / 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedCopy shared(c.copiedParts, c.failingPart);
    Harness h;
    h.source(source);
    h.st.settings.workers = 3;
    h.dir.write("src_bak.txt", "the copy before\r\n");
    h.st.outputs.bakPath = "elsewhere_bak.txt";
    h.st.table.lineEnd = 99;
    if (c.diskFull) h.st.outputs.bakFile.limitSizeForTests(1000);
    FakeWindow win;
    try {
      cleanedRun(h, win, {"DROP"});
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), ioCodeFromErrno(EIO));
    }
    EXPECT_EQ(readFile(h.dir.file("src_bak.txt")), "the copy before\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path()), {}), 2)
        << "only the source and the copy before";
    EXPECT_FALSE(h.st.outputs.bakFile.isOpen());
    EXPECT_EQ(h.st.outputs.bakPath, "elsewhere_bak.txt");
    EXPECT_EQ(h.st.table.lineEnd, 99);
    EXPECT_TRUE(win.titles.empty());
    // The count's parts before the failing one, and nothing of the copy.
    const std::vector<uint64_t> all = partEnds(source.size());
    EXPECT_EQ(
        doneOf(win.progress),
        std::vector<uint64_t>(all.begin(), all.begin() + static_cast<ptrdiff_t>(c.failingPart)));
  }
}

// The source replaced while the count reads it (by a new file of the same
// bytes renamed over its name, as editors save), the copy going on: once
// the count is whole, the check that comes between the passes fails, before
// the copy's captions. The passes go on reading the file they opened.
TEST(SharedDeletion, ASourceChangedDuringTheCountIsFoundWhenTheCountIsWhole) {
  SharedCopy shared(2);
  Harness h;
  h.source(digest());
  h.st.settings.workers = 3;
  h.dir.write("src_bak.txt", "the copy before\r\n");
  CountWatchingWindow win([] { return 0; });
  win.atCount = [&] {
    std::filesystem::rename(h.dir.write("new.txt", digest()), h.st.source.srcPath);
  };
  try {
    cleanedRun(h, win, {"DROP"});
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), io_code::kSourceChanged);
  }
  EXPECT_TRUE(win.titles.empty());
  EXPECT_EQ(h.st.table.lineEnd, 400);  // the count ran
  h.st.discardOutputs();               // as the front ends do on a failure
  EXPECT_EQ(readFile(h.dir.file("src_bak.txt")), "the copy before\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path()), {}), 2);
}

// No worker thread to be had: the passes that get none on the calling
// thread, telling what one thread tells; and a count that fails there drops
// the copy begun. To a file both passes are shared at once; to standard
// output the count is shared first, and the copy after it may find the
// threads gone.
TEST(SharedDeletion, WithoutAWorkerThreadAsOneThread) {
  const std::string source = digest();
  const CopyRun reference = oneThreadRun(source, {"DROP"});
  // The count's parts as shared, then the copy's reads as on one thread.
  std::vector<uint64_t> countShared = partEnds(source.size());
  countShared.resize(countShared.size() / 2);
  for (const FakeWindow::Progress& p : reference.progress) {
    if (p.done > source.size()) countShared.push_back(p.done);
  }
  struct Case {
    const char* name;
    bool toStandardOutput;
    int threads;  // made before the rest are refused
    std::vector<uint64_t> progress;
  };
  const Case cases[] = {
      {"a file, no thread", false, 0, doneOf(reference.progress)},
      {"standard output, no thread", true, 0, doneOf(reference.progress)},
      {"standard output, threads for the count only", true, 3, countShared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedCopy shared;
    sieve::testing::limitThreads(c.threads);
    Harness h;
    h.source(source);
    h.st.settings.workers = 3;
    std::string file;
    CopyRun got;
    if (c.toStandardOutput) {
      h.st.outputs.outputTarget = "";
      const std::string out = h.dir.file("stdout.txt");
      got = intoStandardOutput(out, [&] { return cleanedRun(h, h.win, {"DROP"}); });
      file = readFile(out);
    } else {
      got = cleanedRun(h, h.win, {"DROP"});
      file = got.file;
    }
    sieve::testing::limitThreads(-1);
    EXPECT_EQ(file, reference.file);
    EXPECT_EQ(got.titles, reference.titles);
    EXPECT_EQ(got.lineEnd, reference.lineEnd);
    EXPECT_EQ(got.curLine, reference.curLine);
    EXPECT_EQ(doneOf(got.progress), c.progress);
    for (const FakeWindow::Progress& p : got.progress) {
      EXPECT_EQ(p.total, 2 * source.size()) << "both passes are one reading: " << p.done;
    }
  }
  {
    SharedCopy shared;
    sieve::testing::limitThreads(0);
    Harness h;
    h.source(source);
    h.st.settings.workers = 3;
    h.dir.write("src_bak.txt", "the copy before\r\n");
    std::atomic<bool> stop{true};  // the count's first read is cancelled
    h.st.source.srcFile.stopWhen(&stop);
    EXPECT_THROW(cleanedRun(h, h.win, {"DROP"}), Cancelled);
    sieve::testing::limitThreads(-1);
    EXPECT_FALSE(h.st.outputs.bakFile.isOpen());
    EXPECT_TRUE(h.st.outputs.bakPath.empty());
    EXPECT_EQ(readFile(h.dir.file("src_bak.txt")), "the copy before\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.dir.path()), {}), 2);
  }
}

// What goes to standard output cannot be taken back: the count runs first,
// and nothing is written before it is whole.
TEST(SharedDeletion, StandardOutputWaitsForTheCount) {
  const std::string source = digest();
  const CopyRun reference = oneThreadRun(source, {"DROP"});
  SharedCopy shared(SIZE_MAX);
  Harness h;
  h.source(source);
  h.st.settings.workers = 3;
  h.st.outputs.outputTarget = "";
  const std::string out = h.dir.file("stdout.txt");
  CountWatchingWindow win([&] { return std::filesystem::file_size(out); });
  const CopyRun got = intoStandardOutput(out, [&] { return cleanedRun(h, win, {"DROP"}); });
  EXPECT_EQ(readFile(out), reference.file);
  EXPECT_EQ(got.titles, reference.titles);
  EXPECT_EQ(doneOf(got.progress), partEnds(source.size()));
  EXPECT_EQ(win.writtenAtCount, std::vector<uint64_t>(win.writtenAtCount.size(), 0));
}

// An output that cannot be opened when the copy would begin: the count runs
// first and the open fails after it, as on one thread.
TEST(SharedDeletion, AnOutputThatCannotBeOpenedFailsAfterTheCount) {
  const std::string source = digest();
  SharedCopy shared;
  Harness h;
  h.source(source);
  h.st.settings.workers = 3;
  h.st.source.workDir = h.dir.file("missing");
  FakeWindow win;
  try {
    cleanedRun(h, win, {"DROP"});
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), io_code::kFileNotFound);
  }
  EXPECT_EQ(h.st.table.lineEnd, 400);
  EXPECT_EQ(h.st.outputs.bakPath, h.dir.file("missing") + "/src_bak.txt");
  EXPECT_FALSE(h.st.source.srcFile.isOpen());
  const std::vector<uint64_t> all = partEnds(source.size());
  EXPECT_EQ(doneOf(win.progress), std::vector<uint64_t>(all.begin(), all.begin() + all.size() / 2));
}

}  // namespace
}  // namespace sieve
