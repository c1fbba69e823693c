// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line on its own, with the clock in the test's hands: what it
// says, when it is drawn, and how it is taken off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/progress.h"

namespace sieve::cli {
namespace {

using Clock = ProgressLine::Clock;
using std::chrono::milliseconds;

// What a ProgressLine writes, taken a piece at a time. Not a terminal, so
// the line is 80 columns wide.
class Capture {
 public:
  Capture() : f_(::open_memstream(&buf_, &size_)) {}
  ~Capture() {
    std::fclose(f_);
    std::free(buf_);
  }
  std::FILE* file() const { return f_; }
  // What was written since the last take.
  std::string take() {
    std::fflush(f_);
    std::string all(buf_, size_);
    std::string fresh = all.substr(taken_);
    taken_ = all.size();
    return fresh;
  }

 private:
  char* buf_ = nullptr;
  size_t size_ = 0;
  std::FILE* f_;
  size_t taken_ = 0;
};

const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

TEST(ProgressLine, DrawnAfterTheDelayAtMostTenTimesASecondThenErased) {
  Capture c;
  ProgressLine p(c.file(), false, t0);
  p.beginFile(2, 3, "d.txt", 1, t0);
  p.reportAt(100, 1000, t0 + milliseconds(500));
  EXPECT_EQ(c.take(), "");
  p.reportAt(200, 1000, t0 + milliseconds(1000));
  EXPECT_EQ(c.take(), "\r[2/3] d.txt: 200 B of 1000 B, 20%, 200 B/s, 4 s left");
  p.reportAt(300, 1000, t0 + milliseconds(1050));
  EXPECT_EQ(c.take(), "");
  p.reportAt(400, 1000, t0 + milliseconds(1100));
  const std::string line = "[2/3] d.txt: 400 B of 1000 B, 40%, 363 B/s, 2 s left";
  EXPECT_EQ(c.take(), "\r" + line);
  p.erase();
  EXPECT_EQ(c.take(), "\r" + std::string(line.size(), ' ') + "\r");
  p.erase();
  EXPECT_EQ(c.take(), "");
}

// With --progress the first report is drawn; before a fifth of a second of
// work there is no rate to tell.
TEST(ProgressLine, AtOnce) {
  Capture c;
  ProgressLine p(c.file(), true, t0);
  p.beginFile(1, 1, "d.txt", 1, t0);
  p.reportAt(10, 1000, t0);
  EXPECT_EQ(c.take(), "\rd.txt: 10 B of 1000 B, 1%");
}

// The export reads the file twice, as the scan and as the export: the line
// counts both, and never goes back, though the export may read its start
// again.
TEST(ProgressLine, StagesOfOneFileAddUpAndNeverGoBack) {
  constexpr uint64_t kMiB = 1 << 20;
  Capture c;
  ProgressLine p(c.file(), true, t0);
  p.beginFile(1, 2, "d.txt", 2, t0);
  p.reportAt(kMiB, kMiB, t0 + milliseconds(500));
  EXPECT_EQ(c.take(), "\r[1/2] d.txt: 1.0 MiB of 2.0 MiB, 50%, 2.0 MiB/s, 1 s left");
  p.nextStage();
  p.reportAt(kMiB / 2, kMiB, t0 + milliseconds(1000));
  EXPECT_EQ(c.take(), "\r[1/2] d.txt: 1.5 MiB of 2.0 MiB, 75%, 1.5 MiB/s, 1 s left");
  p.reportAt(kMiB / 4, kMiB, t0 + milliseconds(1500));
  EXPECT_EQ(c.take(), "\r[1/2] d.txt: 1.5 MiB of 2.0 MiB, 75%, 1.0 MiB/s, 1 s left");

  // The next file starts from nothing.
  p.erase();
  c.take();
  p.beginFile(2, 2, "e.txt", 2, t0 + milliseconds(2000));
  p.reportAt(kMiB / 4, kMiB, t0 + milliseconds(2500));
  EXPECT_EQ(c.take(), "\r[2/2] e.txt: 256.0 KiB of 2.0 MiB, 12%, 512.0 KiB/s, 4 s left");
}

// An export whose scan and export share one pass reads the file once: the
// line reaches the whole file at its end. A pass let go before it read gives
// the two readings back.
TEST(ProgressLine, StagesToldOnceTheWorkKnowsThem) {
  constexpr uint64_t kMiB = 1 << 20;
  Capture c;
  ProgressLine p(c.file(), true, t0);
  p.beginFile(1, 1, "d.txt", 2, t0);
  p.setStages(1);
  p.reportAt(kMiB / 2, kMiB, t0 + milliseconds(500));
  EXPECT_EQ(c.take(), "\rd.txt: 512.0 KiB of 1.0 MiB, 50%, 1.0 MiB/s, 1 s left");
  p.reportAt(kMiB, kMiB, t0 + milliseconds(1000));
  EXPECT_EQ(c.take(), "\rd.txt: 1.0 MiB of 1.0 MiB, 100%, 1.0 MiB/s, 0 s left ");

  p.erase();
  c.take();
  p.beginFile(1, 1, "e.txt", 2, t0 + milliseconds(2000));
  p.setStages(1);
  p.setStages(2);
  p.reportAt(kMiB, kMiB, t0 + milliseconds(2500));
  EXPECT_EQ(c.take(), "\re.txt: 1.0 MiB of 2.0 MiB, 50%, 2.0 MiB/s, 1 s left");
  p.nextStage();
  p.reportAt(kMiB, kMiB, t0 + milliseconds(3000));
  EXPECT_EQ(c.take(), "\re.txt: 2.0 MiB of 2.0 MiB, 100%, 2.0 MiB/s, 0 s left");
}

// A size that is not known (a /proc file): bytes and rate, and what the
// first stage read, though the line never showed it, counts in the second.
TEST(ProgressLine, UnknownSize) {
  Capture c;
  ProgressLine p(c.file(), true, t0);
  p.beginFile(1, 1, "stat", 2, t0);
  p.reportAt(300, 0, t0);
  EXPECT_EQ(c.take(), "\rstat: 300 B");
  p.reportAt(700, 0, t0 + milliseconds(10));
  EXPECT_EQ(c.take(), "");
  p.nextStage();
  p.reportAt(100, 0, t0 + milliseconds(1000));
  EXPECT_EQ(c.take(), "\rstat: 800 B, 800 B/s");
}

// A shorter line leaves nothing of the longer one before it.
TEST(ProgressLine, ShorterLineCoversTheLongerOne) {
  Capture c;
  ProgressLine p(c.file(), true, t0);
  p.beginFile(1, 1, "p", 1, t0);
  p.reportAt(1000, 61000, t0 + milliseconds(1000));
  const std::string longer = "p: 1000 B of 59.6 KiB, 1%, 1000 B/s, 1 min 0 s left";
  EXPECT_EQ(c.take(), "\r" + longer);
  p.reportAt(2000, 61000, t0 + milliseconds(2000));
  const std::string shorter = "p: 2.0 KiB of 59.6 KiB, 3%, 1000 B/s, 59 s left";
  ASSERT_LT(shorter.size(), longer.size());
  EXPECT_EQ(c.take(), "\r" + shorter + std::string(longer.size() - shorter.size(), ' '));
  p.erase();
  EXPECT_EQ(c.take(), "\r" + std::string(longer.size(), ' ') + "\r");
}

// However long the name, the line fits the terminal, so that the carriage
// return goes back to its start; the name loses its front, never half a
// character; control characters do not reach the terminal.
TEST(ProgressText, FitsTheColumns) {
  ProgressFigures f;
  f.done = 10;
  f.total = 100;
  const std::string figures = ": 10 B of 100 B, 10%";
  struct Case {
    std::string name;
    size_t columns;
    std::string expected;
  };
  const std::string longName = std::string(60, 'a') + "/digest.txt";
  const Case cases[] = {
      {"d.txt", 79, "d.txt" + figures},
      {longName, 40,
       "..." + longName.substr(longName.size() - (40 - 3 - figures.size())) + figures},
      {"a\nb\tc\x1b[2J", 79, "a?b?c?[2J" + figures},
      // 13 bytes of the name would begin inside its second "о".
      {"отчёт-отчёт.txt", 3 + 13 + figures.size(), "...тчёт.txt" + figures},
      {longName, 10, "10 B of 10"},
  };
  for (const Case& c : cases) {
    f.name = c.name;
    const std::string line = progressText(f, c.columns);
    EXPECT_EQ(line, c.expected);
    EXPECT_LE(line.size(), c.columns);
  }
  f.count = 12;
  f.number = 2;
  f.name = longName;
  const std::string line = progressText(f, 40);
  EXPECT_EQ(line.rfind("[2/12] ...", 0), 0u) << line;
  EXPECT_EQ(line.size(), 40u);
}

TEST(ProgressText, SizesAndDurations) {
  const std::pair<uint64_t, const char*> sizes[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1048524, "1023.9 KiB"},
      {1048575, "1.0 MiB"},
      {412 * (uint64_t{1} << 20), "412.0 MiB"},
      {uint64_t{1} << 30, "1.0 GiB"},
      {uint64_t{5} << 40, "5.0 TiB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(byteSize(bytes), text) << bytes;
  const std::pair<uint64_t, const char*> durations[] = {
      {0, "0 s"},         {59, "59 s"},          {60, "1 min 0 s"},
      {125, "2 min 5 s"}, {3599, "59 min 59 s"}, {3720, "1 h 2 min"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(duration(seconds), text) << seconds;
}

}  // namespace
}  // namespace sieve::cli
