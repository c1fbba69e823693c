// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line a long run draws on a terminal: which file, how much of
// it has been read, how fast, and how long the rest will take.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sieve::cli {

// The figures one line shows.
struct ProgressFigures {
  int number = 1;  // the file's number of `count`
  int count = 1;
  std::string name;
  uint64_t done = 0;
  uint64_t total = 0;  // 0 when the size is not known
  double seconds = 0;  // since the file's work began
};

// The line for `figures`, at most `columns` bytes long, the name cut at its
// front to fit.
// `[2/12] digest.txt: 412.0 MiB of 1.0 GiB, 40%, 610.2 MiB/s, 1 s left`:
// the number only with more than one file, the rate once the work has run
// a fifth of a second, the percentage and the time left only when the
// total is known.
std::string progressText(const ProgressFigures& figures, size_t columns);

// "412.0 MiB", "512 B".
std::string byteSize(uint64_t bytes);

// "5 s", "2 min 5 s", "1 h 2 min".
std::string duration(uint64_t seconds);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on `err`, a terminal. With `atOnce`, the first report of the run
  // is drawn; else none before `delay` has passed since `start`.
  ProgressLine(std::FILE* err, bool atOnce, Clock::time_point start = Clock::now());

  // The work on one file: the `number`th of `count`, named `name`, in
  // `stages` commands each of which reads the file once as the engine
  // counts it (the export's scan, then the export).
  void beginFile(int number, int count, std::string name, int stages,
                 Clock::time_point now = Clock::now());
  // The next of those commands begins (the first needs no call).
  void nextStage();
  // The file's commands read it `stages` times after all (once where they
  // share one pass), from the stage under way on.
  void setStages(int stages) { stages_ = std::max(stages, stage_ + 1); }

  // The engine has read `done` of `total` bytes. What it costs when no line
  // is due is one read of the clock.
  void report(uint64_t done, uint64_t total) { reportAt(done, total, Clock::now()); }
  void reportAt(uint64_t done, uint64_t total, Clock::time_point now) {
    lastDone_ = done;
    if (now >= nextDraw_) draw(done, total, now);
  }

  // Takes the line off the terminal, the cursor left at its first column;
  // before anything else is written there, and at the end.
  void erase();

  static constexpr Clock::duration kDelay = std::chrono::seconds(1);
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

 private:
  void draw(uint64_t done, uint64_t total, Clock::time_point now);
  size_t columns() const;

  std::FILE* err_;
  Clock::time_point nextDraw_;

  ProgressFigures file_;
  Clock::time_point fileStart_;
  int stages_ = 1;
  int stage_ = 0;
  uint64_t stageBase_ = 0;  // what earlier stages read, when their total was not known
  uint64_t lastDone_ = 0;   // the last report of this stage
  uint64_t shown_ = 0;      // bytes on the line: it never goes back
  size_t width_ = 0;        // columns the line covers now
};

}  // namespace sieve::cli
