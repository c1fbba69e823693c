// SPDX-License-Identifier: GPL-3.0-or-later
// Cancel: once the reader's stop flag is set, every command stops at its
// next block with Cancelled, whichever thread reads; what it was writing is
// dropped, and a scan's table is put back as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "io/error.h"
#include "parallel/ordered_work.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::FakeWindow;
using testing::Harness;
using testing::readFile;

// The seam: sets the flag at the window's Nth report of progress, so that
// a test cancels at a point of the reading without any timing.
class CancellingWindow : public FakeWindow {
 public:
  CancellingWindow(std::atomic<bool>& flag, int after) : flag_(flag), left_(after) {}
  void showReadProgress(uint64_t done, uint64_t total) override {
    FakeWindow::showReadProgress(done, total);
    if (--left_ == 0) flag_ = true;
  }

 private:
  std::atomic<bool>& flag_;
  int left_;
};

std::vector<std::string> digestLines(int sessions) {
  std::vector<std::string> lines = {"head"};
  for (int s = 1; s <= sessions; ++s) {
    lines.push_back("#S " + std::to_string(s));
    lines.push_back("text of session " + std::to_string(s));
    lines.push_back("");
  }
  return lines;
}

// Every file in `folder`, by name.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

enum class Command { kScan, kExport, kClean, kGoTo };

void run(Command c, WorkingState& st, Window& win) {
  switch (c) {
    case Command::kScan: sieve::testing::click::scan(st, win); break;
    case Command::kExport: sieve::testing::click::exportSessions(st, win); break;
    case Command::kClean: sieve::testing::click::writeCleanedCopy(st, win); break;
    case Command::kGoTo: sieve::testing::click::goTo(st, win); break;
  }
}

struct Case {
  const char* name;
  Command command;
  int after;         // the report at which the flag is set; 0: set before
  unsigned workers;  // 1: one thread
};

class Cancel : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { sieve::testing::usePartsOf(0); }
};

TEST_P(Cancel, StopsAndLeavesNothingBehind) {
  const Case& c = GetParam();
  Harness h(512);  // many blocks
  h.sourceLines(digestLines(3000), "digest.txt");
  h.st.settings.workers = c.workers;
  if (c.workers > 1) sieve::testing::usePartsOf(8192);
  h.scan("#S");
  ASSERT_EQ(h.st.table.sessTotal, 3000);
  // An export made before, which a cancelled one must leave as it is.
  exportSessions(h.st, h.win, h.win.startMarkField());
  const std::string exported = readFile(h.st.outputs.filPath);
  h.win.fields[Field::kGoToNumber] = "2999";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  const std::vector<std::string> viewBefore = h.win.view;
  const std::vector<std::string> before = filesIn(h.dir.path());

  std::atomic<bool> stop{c.after == 0};
  CancellingWindow win(stop, c.after);
  win.fields = h.win.fields;
  win.fields[Field::kDeleteText] = "text";
  win.fields[Field::kGoToNumber] = "1500";
  h.st.source.srcFile.stopWhen(&stop);
  ScannedTable aside = setTableAside(h.st);
  const std::vector<int64_t> table = [&] {
    std::vector<int64_t> t;
    for (int64_t k = 0; k <= h.st.table.sessTotal + 1; ++k) t.push_back(h.st.table.sessStart[k]);
    return t;
  }();
  const int64_t sessNum = h.st.table.sessNum;

  EXPECT_THROW(run(c.command, h.st, win), Cancelled);
  // As the window's handler does with any failure, and with a cancel.
  h.st.discardOutputs();
  putTableBack(h.st, std::move(aside));

  EXPECT_EQ(filesIn(h.dir.path()), before);  // no temporary file, no new output
  EXPECT_EQ(readFile(h.dir.file("digest_fil.txt")), exported);
  EXPECT_FALSE(std::filesystem::exists(h.dir.file("digest_bak.txt")));
  EXPECT_EQ(h.st.table.sessTotal, 3000);
  EXPECT_EQ(h.st.table.sessNum, sessNum);
  for (int64_t k = 0; k < static_cast<int64_t>(table.size()); ++k) {
    ASSERT_EQ(h.st.table.sessStart[k], table[static_cast<size_t>(k)]) << k;
  }
  if (c.command == Command::kScan) {
    EXPECT_TRUE(win.view.empty());  // the view was not touched
  }
  EXPECT_FALSE(h.st.source.srcFile.isOpen());

  // With the flag down again everything runs as before the cancel.
  stop = false;
  h.win.fields[Field::kGoToNumber] = "2999";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  EXPECT_EQ(h.win.view, viewBefore);
  exportSessions(h.st, h.win, h.win.startMarkField());
  EXPECT_EQ(readFile(h.st.outputs.filPath), exported);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Cancel,
                         ::testing::Values(Case{"ScanAtOnce", Command::kScan, 0, 1},
                                           Case{"ScanMidway", Command::kScan, 40, 1},
                                           Case{"ScanShared", Command::kScan, 3, 4},
                                           Case{"ExportMidway", Command::kExport, 40, 1},
                                           Case{"ExportShared", Command::kExport, 3, 4},
                                           Case{"CleanMidway", Command::kClean, 40, 1},
                                           Case{"CleanShared", Command::kClean, 3, 4},
                                           Case{"GoTo", Command::kGoTo, 0, 1}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sieve
