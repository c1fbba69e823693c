// SPDX-License-Identifier: GPL-3.0-or-later
// Times what a user of the window's find bar waits for after a scan of a
// large file: the first search (the sessions found over the table the scan
// made) on standard error, then "Find next" and "Find previous", each the
// display of the nearest session found, as Google Benchmark measures them.
//
//   find_window_bench [benchmark flags] FILE START_MARK END_MARK WORD [forms]
//
// The texts are UTF-8; the word is looked for in any case, as the bar's
// default does, and with "forms" by its every form, as its "Word forms"
// switch does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/headless_window.h"
#include "commands/commands.h"
#include "commands/find.h"
#include "commands/messages.h"
#include "io/error.h"

namespace {

sieve::WorkingState* st = nullptr;
sieve::bench::HeadlessWindow* win = nullptr;
const sieve::FindResult* found = nullptr;

// The session after (before) the one shown, on from the other end.
int64_t nearest(bool forward) {
  const auto& s = found->sessions;
  if (forward) {
    auto it = std::upper_bound(s.begin(), s.end(), st->table.sessNum);
    return it == s.end() ? s.front() : *it;
  }
  auto it = std::lower_bound(s.begin(), s.end(), st->table.sessNum);
  return it == s.begin() ? s.back() : *(it - 1);
}

void BM_FindNext(benchmark::State& state) {
  for (auto _ : state) sieve::showFound(*st, *win, nearest(true));
}
BENCHMARK(BM_FindNext)->Unit(benchmark::kMicrosecond);

void BM_FindPrevious(benchmark::State& state) {
  for (auto _ : state) sieve::showFound(*st, *win, nearest(false));
}
BENCHMARK(BM_FindPrevious)->Unit(benchmark::kMicrosecond);

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const bool forms = argc == 6 && std::string(argv[5]) == "forms";
  if (argc != 5 && !forms) {
    std::fprintf(stderr,
                 "usage: find_window_bench [benchmark flags] FILE START_MARK END_MARK WORD "
                 "[forms]\n");
    return 2;
  }
  sieve::WorkingState state;
  sieve::bench::HeadlessWindow window;
  st = &state;
  win = &window;
  try {
    state.source.srcPath = argv[1];
    sieve::chooseEncoding(state, window,
                          {sieve::EncodingChoice::Kind::kAuto, sieve::Encoding::kWindows1251});
    window.fields[sieve::Field::kStartMark] = argv[2];
    window.fields[sieve::Field::kEndMark] = argv[3];
    sieve::takeStartMark(state, window.entered(sieve::Field::kStartMark));
    sieve::takeEndMark(state, window.entered(sieve::Field::kEndMark));
    auto start = std::chrono::steady_clock::now();
    sieve::scan(state, window, window.startMarkField());
    const double scanMs = msSince(start);
    start = std::chrono::steady_clock::now();
    sieve::Query query{{argv[4]}, {}, true, false};
    query.forms = forms;
    const sieve::FindResult result =
        sieve::findSessions(state, window, window.startMarkField(), query);
    const double findMs = msSince(start);
    if (result.sessions.empty()) {
      std::fprintf(stderr, "find_window_bench: no session holds the word\n");
      return 1;
    }
    std::fprintf(stderr, "scan: %lld sessions in %.0f ms\n",
                 static_cast<long long>(state.table.sessTotal), scanMs);
    std::fprintf(stderr, "first search after the scan: %.1f ms, %zu sessions found\n", findMs,
                 result.sessions.size());
    found = &result;
    benchmark::RunSpecifiedBenchmarks();
  } catch (const sieve::Error& e) {
    std::fprintf(stderr, "find_window_bench: %s\n", sieve::errorBoxText(e.message()).c_str());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
