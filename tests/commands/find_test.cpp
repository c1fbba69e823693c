// SPDX-License-Identifier: GPL-3.0-or-later
// The find through a window without Qt: what it does when its source
// changes while it reads, on every worker count, with or without a table of
// the file already made.
#include "commands/find.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/error.h"
#include "parallel/ordered_work.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::Harness;

// Appends to the source the first time the window hears how far the reading
// has got, as a log that grows while it is searched.
struct GrowsWhileRead : testing::FakeWindow {
  std::function<void()> change;
  void showReadProgress(uint64_t done, uint64_t total) override {
    FakeWindow::showReadProgress(done, total);
    if (change) std::exchange(change, nullptr)();
  }
};

TEST(FindFailures, ASourceChangedWhileReadFailsTheFindOnEveryWorkerCount) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i)
    lines.push_back(i % 4 == 0 ? "#S needle" : "a line of the session");
  for (const unsigned workers : {1u, 2u, 3u, 16u}) {
    for (const bool scannedBefore : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << workers << " workers, scanned before: " << scannedBefore);
      sieve::testing::usePartsOf(4096);  // parts small enough for every worker to have some
      Harness h;
      h.sourceLines(lines);
      h.st.settings.workers = workers;
      if (scannedBefore) {
        h.scan("#S");
      } else {
        h.win.fields[Field::kStartMark] = "#S";
        takeStartMark(h.st, h.win.entered(Field::kStartMark));
      }
      GrowsWhileRead win;
      win.fields = h.win.fields;
      win.change = [&] {
        std::ofstream(h.st.source.srcPath, std::ios::app | std::ios::binary) << "#S needle\r\n";
      };
      Query q;
      q.containing = {"needle"};
      try {
        (void)findSessions(h.st, win, win.startMarkField(), q);
        ADD_FAILURE() << "no error";
      } catch (const IoError& e) {
        EXPECT_EQ(e.code(), io_code::kSourceChanged);
        EXPECT_EQ(e.path(), h.st.source.srcPath);
      }
      sieve::testing::usePartsOf(0);
    }
  }
}

// Without a table of the file chosen the find scans first, and refuses as
// the scan does while the start mark field is empty, whatever mark is in
// effect: its notice and an empty answer, no table. With the field filled
// the same find scans and finds.
TEST(FindScansFirst, RefusedWhileTheStartMarkFieldIsEmpty) {
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "field filled" : "field empty");
    Harness h;
    h.sourceLines({"#S needle", "a", "#S other", "b"});
    h.win.fields[Field::kStartMark] = "#S";
    takeStartMark(h.st, h.win.entered(Field::kStartMark));
    if (!filled) h.win.fields[Field::kStartMark] = "";
    Query q;
    q.containing = {"needle"};
    const FindResult found = findSessions(h.st, h.win, h.win.startMarkField(), q);
    if (filled) {
      EXPECT_EQ(found.sessions, std::vector<int64_t>{1});
      EXPECT_EQ(h.st.table.sessTotal, 2);
      EXPECT_TRUE(h.win.messages.empty());
    } else {
      EXPECT_TRUE(found.sessions.empty());
      EXPECT_TRUE(found.stamp.path.empty());
      EXPECT_EQ(h.st.table.sessTotal, 0);
      EXPECT_EQ(h.win.messages, std::vector<std::string>{"Please input START MARK first !!!"});
    }
  }
}

}  // namespace
}  // namespace sieve
