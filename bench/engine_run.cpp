// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one of the long commands of the engine once on a file, through a
// window without a screen, for timing from outside while sieveline-cli is
// not built. Texts are text (UTF-8), as the window's fields give them; the
// file's encoding is detected as when a file is chosen.
//
//   engine_run scan   FILE START_MARK
//   engine_run export FILE START_MARK END_MARK OUT_DIR
//   engine_run clean  FILE TEXT OUT_DIR
#include <cstdio>
#include <string>

#include "bench/headless_window.h"
#include "commands/commands.h"
#include "commands/messages.h"
#include "io/error.h"
#include "session/state.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: engine_run scan FILE START_MARK\n"
               "       engine_run export FILE START_MARK END_MARK OUT_DIR\n"
               "       engine_run clean FILE TEXT OUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using sieve::Field;
  if (argc < 4) return usage();
  const std::string command = argv[1];
  sieve::WorkingState st;
  sieve::bench::HeadlessWindow win;
  st.source.srcPath = argv[2];
  sieve::chooseEncoding(st, win,
                        {sieve::EncodingChoice::Kind::kAuto, sieve::Encoding::kWindows1251});
  try {
    if (command == "scan" && argc == 4) {
      win.fields[sieve::Field::kStartMark] = argv[3];
      sieve::takeStartMark(st, win.entered(sieve::Field::kStartMark));
      sieve::scan(st, win, win.startMarkField());
      std::printf("sessions: %lld\n", static_cast<long long>(st.table.sessTotal));
    } else if (command == "export" && argc == 6) {
      win.fields[sieve::Field::kStartMark] = argv[3];
      win.fields[sieve::Field::kEndMark] = argv[4];
      st.source.workDir = argv[5];
      sieve::takeStartMark(st, win.entered(sieve::Field::kStartMark));
      sieve::takeEndMark(st, win.entered(sieve::Field::kEndMark));
      sieve::scan(st, win, win.startMarkField());
      sieve::exportSessions(st, win, win.startMarkField());
    } else if (command == "clean" && argc == 5) {
      win.fields[sieve::Field::kDeleteText] = argv[3];
      st.source.workDir = argv[4];
      sieve::writeCleanedCopy(st, win, win.criteria());
    } else {
      return usage();
    }
  } catch (const sieve::Error& e) {
    std::fprintf(stderr, "engine_run: %s\n", sieve::errorBoxText(e.what()).c_str());
    return 1;
  }
  for (const std::string& m : win.messages) std::printf("%s\n", m.c_str());
  return 0;
}
