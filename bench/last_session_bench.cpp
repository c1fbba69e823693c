// SPDX-License-Identifier: GPL-3.0-or-later
// Times the displays a user waits for after a scan of a large file: "Last
// Session", and "Let's go !" to a session in the middle. The scan runs once
// first, through the same command as the window's button; its time and that
// of the first press after it go to standard error.
//
//   last_session_bench [benchmark flags] FILE START_MARK [END_MARK]
//
// The marks are text (UTF-8), as the window's fields give them; the file's
// encoding is detected as when a file is chosen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/headless_window.h"
#include "commands/commands.h"
#include "commands/messages.h"
#include "io/error.h"
#include "session/state.h"

namespace {

// The state after "Start mark", "End mark" and a finished scan of one file.
struct Scanned {
  sieve::WorkingState st;
  sieve::bench::HeadlessWindow win;
};

Scanned* scanned = nullptr;

void countView(benchmark::State& state) {
  state.counters["sessions"] = static_cast<double>(scanned->st.table.sessTotal);
  state.counters["view_lines"] = static_cast<double>(scanned->win.view.size());
  if (scanned->win.view.empty() || !scanned->win.messages.empty()) {
    state.SkipWithError("the display showed nothing or gave a notice");
  }
}

void BM_LastSession(benchmark::State& state) {
  for (auto _ : state) sieve::showLast(scanned->st, scanned->win);
  countView(state);
}
BENCHMARK(BM_LastSession)->Unit(benchmark::kMicrosecond);

void BM_GoToMiddleSession(benchmark::State& state) {
  const std::string middle = std::to_string(scanned->st.table.sessTotal / 2 + 1);
  for (auto _ : state) {
    scanned->win.fields[sieve::Field::kGoToNumber] = middle;
    sieve::goTo(scanned->st, scanned->win, scanned->win.entered(sieve::Field::kGoToNumber));
  }
  countView(state);
}
BENCHMARK(BM_GoToMiddleSession)->Unit(benchmark::kMicrosecond);

}  // namespace

// Runs one or more commands, returning the milliseconds they took, or -1
// after printing the error the window would show.
template <class Commands>
double timed(Commands commands) {
  const auto start = std::chrono::steady_clock::now();
  try {
    commands();
  } catch (const sieve::Error& e) {
    std::fprintf(stderr, "last_session_bench: %s\n", sieve::errorBoxText(e.what()).c_str());
    return -1;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr,
                 "usage: last_session_bench [benchmark flags] FILE START_MARK [END_MARK]\n");
    return 2;
  }
  Scanned s;
  s.st.source.srcPath = argv[1];
  sieve::chooseEncoding(s.st, s.win,
                        {sieve::EncodingChoice::Kind::kAuto, sieve::Encoding::kWindows1251});
  s.win.fields[sieve::Field::kStartMark] = argv[2];
  s.win.fields[sieve::Field::kEndMark] = argc == 4 ? argv[3] : "";
  const double scanMs = timed([&] {
    sieve::takeStartMark(s.st, s.win.entered(sieve::Field::kStartMark));
    sieve::takeEndMark(s.st, s.win.entered(sieve::Field::kEndMark));
    sieve::scan(s.st, s.win, s.win.startMarkField());
  });
  if (scanMs < 0) return 1;
  if (s.st.table.sessTotal < 1) {
    std::fprintf(stderr, "last_session_bench: the scan found no session\n");
    return 1;
  }
  // The press the user waits for: the first one, straight after the scan.
  const double firstPressMs = timed([&] { sieve::showLast(s.st, s.win); });
  if (firstPressMs < 0) return 1;
  std::fprintf(stderr, "scan: %lld sessions in %.0f ms\n",
               static_cast<long long>(s.st.table.sessTotal), scanMs);
  std::fprintf(stderr, "first last-session press: %.3f ms\n", firstPressMs);
  scanned = &s;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
