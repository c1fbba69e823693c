// SPDX-License-Identifier: GPL-3.0-or-later
// A working state, a recording window and a folder for one test.
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"
#include "session/state.h"
#include "tests/fake_window.h"
#include "tests/fixtures.h"

namespace sieve::testing {

inline std::string fileNamePartOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

struct Harness {
  TempDir dir;
  WorkingState st;
  FakeWindow win;

  // `bufferSize` sizes the state's reader and writers.
  explicit Harness(size_t bufferSize = LineReader::kBlockSize) : st(bufferSize) {
    st.source.workDir = dir.path().string();
    st.settings.offsetField = win.offsetInput();
  }
  // The state's offset field reads this harness's window.
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Makes `bytes` the chosen source, named `name`, in the test's folder.
  void source(const std::string& bytes, const std::string& name = "src.txt") {
    st.source.srcPath = dir.write(name, bytes);
  }
  void sourceLines(const std::vector<std::string>& lines, const std::string& name = "src.txt") {
    source(joinLines(lines), name);
  }

  // Types the marks and the offset into the window, takes the marks as the
  // mark buttons do, then scans. An empty start mark is taken as empty, and
  // "x" is then left in its field: the scan refuses an empty field before it
  // reads anything.
  void scan(const std::string& startMark, const std::string& endMark = "", int offset = 0) {
    win.fields[Field::kStartMark] = startMark;
    win.fields[Field::kEndMark] = endMark;
    takeStartMark(st, win.entered(Field::kStartMark));
    takeEndMark(st, win.entered(Field::kEndMark));
    if (startMark.empty()) win.fields[Field::kStartMark] = "x";  // let the scan run
    win.offset = offset;
    sieve::scan(st, win, win.startMarkField());
  }

  // The source rewritten after the scan, and the table still taken for
  // its own, as when the file changes after the export looked at it: what
  // the commands read by a table that no longer fits the file.
  void rewriteUnnoticed(const std::string& bytes) {
    dir.write(fileNamePartOf(st.source.srcPath), bytes);
    st.table.scannedFile = identityOf(st.source.srcPath);
  }

  // What the session number and total fields show; reading them adds no
  // field to the window.
  std::string sNum() const { return shown(Field::kSessionNumber); }
  std::string total() const { return shown(Field::kSessionTotal); }

 private:
  std::string shown(Field f) const {
    const auto it = win.fields.find(f);
    return it == win.fields.end() ? std::string() : it->second;
  }
};

// "L1".."Ln", with the start mark "#S" appended to the given lines.
std::vector<std::string> markedLines(int n, const std::vector<int>& marked);

}  // namespace sieve::testing
