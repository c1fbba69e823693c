// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/diff/command_runs.h"

#include <gtest/gtest.h>

#include <tuple>

#include "commands/commands.h"
#include "commands/find.h"
#include "commands/scan_export.h"
#include "io/error.h"
#include "parallel/ordered_work.h"
#include "session/source.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve::testing {
namespace {

// Switches the runs of lines off, and sets the workers' parts, while it
// lives.
class PathSwitches {
 public:
  // Both switches are reached through free functions, not through the harness, so they outlast any
  // one Harness. The callers create this object before their Harness; being destroyed in reverse
  // order, it resets the switches only after the harness is gone.
  explicit PathSwitches(const ReadingPath& path) : off_(!path.runs) {
    if (off_) sieve::testing::useRunsOfLines(false);
    sieve::testing::usePartsOf(path.partBytes);
  }
  ~PathSwitches() {
    if (off_) sieve::testing::useRunsOfLines(true);
    sieve::testing::usePartsOf(0);
  }

 private:
  // Remembers whether this object switched the runs off, so that the destructor switches them on
  // again only in that case.
  bool off_;
};

// Starts 3, 7 and 12 give "3 7 12 ". Slots above sessTotal are left out because they may still
// hold starts from an earlier, longer scan.
std::string tableOf(const WorkingState& st) {
  std::string t;
  for (int64_t k = 1; k <= st.table.sessTotal; ++k)
    t += std::to_string(st.table.sessStart[k]) + " ";
  return t;
}

std::string pointsOf(const WorkingState& st) {
  std::string t;
  // Filled by pointFor on each turn; the first k for which it returns false ends the list.
  ResumeIndex::Point p;
  for (int64_t k = 1; st.table.resume.pointFor(k, p); ++k) {
    t += std::to_string(p.offset) + ":" + std::to_string(p.line) + " ";
  }
  return t;
}

// The harness set for `path` and `s`, the source written.
void setUp(Harness& h, const ReadingPath& path, const std::string& source, const Scenario& s) {
  // Only the settings kept in the state and window are made here. The path's buffer size goes to
  // the Harness constructor, and its runs and part size to PathSwitches.
  h.st.settings.keptLineLimit = path.keptLineLimit;
  h.st.settings.workers = path.workers;
  h.st.settings.encoding = s.encoding;
  h.st.settings.outputGiven = s.output;
  h.win.textEncoding = s.encoding;
  h.source(source);
}

// What the commands run since `r` was begun left in the state and window
// (r.file and r.error are the caller's).
void take(Harness& h, Result& r) {
  // Expects a fresh Result, since curLine is appended to. The view, numbers and table are the
  // current ones, so after a failed command they show what that command left standing.
  r.view = h.win.view;
  r.numbers = h.sNum() + "/" + h.total();
  // A line not kept is compared by its text, read again.
  keptText(h.st, h.st.table.curLine, [&](std::string_view piece) { r.curLine.append(piece); });
  r.sessTotal = h.st.table.sessTotal;
  r.lineEnd = h.st.table.lineEnd;
  r.sessNum = h.st.table.sessNum;
  r.titles = h.win.titles;
  r.messages = h.win.messages;
  r.table = tableOf(h.st);
  r.points = pointsOf(h.st);
}

}  // namespace

// A new field of Result goes unnoticed in comparisons until it is added to both lists, at the same
// place in each.
bool Result::operator==(const Result& o) const {
  return std::tie(view, titles, messages, numbers, curLine, file, error, table, sessTotal, lineEnd,
                  sessNum) == std::tie(o.view, o.titles, o.messages, o.numbers, o.curLine, o.file,
                                       o.error, o.table, o.sessTotal, o.lineEnd, o.sessNum);
}

// GoogleTest finds this by argument lookup when a comparison fails. The leading :: is needed
// because plain testing would mean sieve::testing here. Messages are printed as a count only.
void PrintTo(const Result& r, std::ostream* os) {
  *os << "view {";
  for (const std::string& line : r.view) *os << ::testing::PrintToString(line) << ", ";
  *os << "} titles {";
  for (const std::string& t : r.titles) *os << t << ", ";
  *os << "} messages " << r.messages.size() << " numbers " << r.numbers << " curLine "
      << ::testing::PrintToString(r.curLine) << " file " << ::testing::PrintToString(r.file)
      << " error '" << r.error << "' sessions " << r.sessTotal << " table " << r.table
      << " lineEnd " << r.lineEnd << " sessNum " << r.sessNum << " points " << r.points;
}

// The scan and then every kind of command on `source`.
std::vector<Result> runAll(const ReadingPath& path, const std::string& source, const Scenario& s) {
  PathSwitches switches(path);
  Harness h(path.bufferSize);
  setUp(h, path, source, s);
  std::vector<Result> results;
  // Runs one command and records what it left. All commands share one harness, so each starts from
  // the state the one before left. The file is passed by pointer and read only after the command
  // returns, so a path set by the command itself is the one used.
  const auto run = [&](auto command, const std::string* file) {
    Result r;
    h.win.titles.clear();
    h.win.messages.clear();
    // Without this the rising check below would compare the first report of one command with the
    // last of the command before.
    h.win.progress.clear();
    try {
      command();
      if (file != nullptr) r.file = readFile(*file);
    } catch (const Error& e) {
      // An error is part of the result, not a test failure: every way of reading has to fail with
      // the same message. The file text then stays empty.
      r.error = e.message();
    }
    take(h, r);
    // What the window is told of the reading only rises, and never past
    // the whole it is told of.
    for (size_t i = 0; i < h.win.progress.size(); ++i) {
      EXPECT_LE(h.win.progress[i].done, h.win.progress[i].total) << path.name;
      if (i > 0) {
        EXPECT_GT(h.win.progress[i].done, h.win.progress[i - 1].done) << path.name;
      }
    }
    // The index is the command's place in the run: 0 the scan, 1 to 4 the go-tos, 5 last, 6
    // previous, 7 the export, then the cleaned copies from 8 on.
    results.push_back(r);
  };
  run([&] { h.scan(s.startMark, s.endMark, s.offset); }, nullptr);
  for (const std::string number : {"2", "3", "5", "11"}) {
    run(
        [&] {
          h.win.fields[Field::kGoToNumber] = number;
          goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
        },
        nullptr);
  }
  run([&] { showLast(h.st, h.win); }, nullptr);
  // Follows showLast, so it steps back from the last session.
  run([&] { showPrevious(h.st, h.win); }, nullptr);
  run([&] { exportSessions(h.st, h.win, h.win.startMarkField()); }, &h.st.outputs.filPath);
  struct Criteria {
    std::string text;
    bool empty, blank;
  };
  std::vector<Criteria> criteria = {{"END", false, false},
                                    {"#S", false, false},
                                    {"END", true, false},
                                    {"", false, true},
                                    {"w", true, true}};
  // Gives 14 results instead of 13. The choice rests on the scenario alone, so the lists of two
  // reading paths still match index by index.
  if (s.startMark != "#S" && s.startMark != "w") criteria.push_back({s.startMark, false, false});
  for (const Criteria& c : criteria) {
    run(
        [&] {
          // The text and both boxes are set each time, before criteria() reads them from the
          // window, so nothing carries over from the copy before.
          h.win.fields[Field::kDeleteText] = c.text;
          h.win.emptyBox = c.empty;
          h.win.spaceBox = c.blank;
          writeCleanedCopy(h.st, h.win, h.win.criteria());
        },
        &h.st.outputs.bakPath);
  }
  return results;
}

// Tries the shared pass first and, when that returns false, goes on in the same harness with the
// separate commands, so either way ends in the same kind of Result.
Result scanThenExport(const ReadingPath& path, const std::string& source, const Scenario& s,
                      bool& onePass, const Query* query) {
  PathSwitches switches(path);
  Harness h(path.bufferSize);
  setUp(h, path, source, s);
  h.st.source.oneSource = true;
  h.win.fields[Field::kStartMark] = s.startMark;
  h.win.fields[Field::kEndMark] = s.endMark;
  // The marks are taken by hand because h.scan would already run a scan of its own. Filling the
  // fields is not enough: a scan searches the mark taken, not the field's text.
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  takeEndMark(h.st, h.win.entered(Field::kEndMark));
  h.win.offset = s.offset;
  Result r;
  // A pass that fails was the one pass when it had begun.
  bool begun = false;
  const auto begins = [&begun] { begun = true; };
  onePass = false;
  try {
    if (query == nullptr) {
      onePass = scanAndExport(h.st, h.win, h.win.startMarkField(), begins);
      if (!onePass) exportSessions(h.st, h.win, h.win.startMarkField());
    } else {
      onePass = scanAndExportContaining(h.st, h.win, h.win.startMarkField(), *query, begins);
      if (!onePass)
        exportSelected(h.st, h.win, h.win.startMarkField(),
                       findSessions(h.st, h.win, h.win.startMarkField(), *query).sessions);
    }
    r.file = readFile(h.st.outputs.filPath);
  } catch (const Error& e) {
    // A throw skips the assignment from the call, so onePass would still be false here. If the
    // pass had called begins before failing, this makes it true.
    onePass = begun;
    r.error = e.message();
  }
  // Stands after the catch so that a failed run's state is recorded too.
  take(h, r);
  // Titles {A, B} become {B}. The test for empty is needed because back() on an empty vector is
  // undefined.
  if (!r.titles.empty()) r.titles = {r.titles.back()};
  return r;
}

}  // namespace sieve::testing
