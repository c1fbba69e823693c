// Every way the commands can read: runs of lines at once or a line at a time,
// with the real buffer or one of a few bytes, so that every line crosses a
// buffer's edge and every long-line path is taken, on one thread or shared
// among workers with parts of a few bytes, so that parts end inside CR LF,
// inside a mark, right before a 0x1A and inside long lines. Each way must
// leave exactly what the plainest one leaves, command by command.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/fast_paths.h"
#include "commands/source.h"
#include "commands/workers.h"
#include "io/error.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::readFile;

struct ReadingPath {
  const char* name;
  bool runs;
  size_t bufferSize;
  size_t keptLineLimit;  // longer lines are read again where their text is needed
  unsigned workers;
  uint64_t partBytes;  // the parts the workers share; 0 for the sizes for speed
};

constexpr size_t kBlock = LineReader::kBlockSize;

constexpr ReadingPath kPaths[] = {
    {"a line at a time", false, kBlock, kKeptLineLimit, 1, 0},  // the reference
    {"runs", true, kBlock, kKeptLineLimit, 1, 0},
    {"runs, 7-byte buffer", true, 7, kKeptLineLimit, 1, 0},
    {"a line at a time, 7-byte buffer", false, 7, kKeptLineLimit, 1, 0},
    {"runs, 1-byte buffer", true, 1, kKeptLineLimit, 1, 0},
    {"runs, lines kept up to 4 bytes", true, kBlock, 4, 1, 0},
    {"a line at a time, no line kept", false, kBlock, 0, 1, 0},
    {"2 workers, 1-byte parts", true, kBlock, kKeptLineLimit, 2, 1},
    {"3 workers, 7-byte parts", true, kBlock, kKeptLineLimit, 3, 7},
    {"16 workers, 61-byte parts", true, kBlock, kKeptLineLimit, 16, 61},
    {"16 workers, 4096-byte parts", true, kBlock, kKeptLineLimit, 16, 4096},
    {"3 workers, 7-byte buffer, 13-byte parts", true, 7, kKeptLineLimit, 3, 13},
    {"2 workers, 1-byte buffer, 5-byte parts", true, 1, kKeptLineLimit, 2, 5},
    {"2 workers, lines kept up to 4 bytes, 29-byte parts", true, kBlock, 4, 2, 29},
    {"3 workers, a line at a time, 7-byte parts", false, kBlock, kKeptLineLimit, 3, 7},
    {"2 workers, a line at a time, no line kept, 3-byte parts", false, kBlock, 0, 2, 3},
    {"3 workers, sizes for speed", true, kBlock, kKeptLineLimit, 3, 0},
};

// Switches the runs of lines off, and sets the workers' parts, while it
// lives.
class PathSwitches {
 public:
  explicit PathSwitches(const ReadingPath& path) : off_(!path.runs) {
    if (off_) useRunsOfLines(false);
    usePartsOfForTests(path.partBytes);
  }
  ~PathSwitches() {
    if (off_) useRunsOfLines(true);
    usePartsOfForTests(0);
  }

 private:
  bool off_;
};

// What one command left: the view, the numbers, curLine, a written file,
// the titles and messages shown, the session table and an error, if any.
struct Result {
  std::vector<std::string> view, titles, messages;
  std::string numbers, curLine, file, error, table;
  int64_t sessTotal = 0, lineEnd = 0, sessNum = 0;
  // The resume points: the same for the same reader whatever the workers,
  // but not the same for a reader a line at a time, and not compared then.
  std::string points;
  bool operator==(const Result& o) const {
    return std::tie(view, titles, messages, numbers, curLine, file, error, table, sessTotal,
                    lineEnd, sessNum) == std::tie(o.view, o.titles, o.messages, o.numbers,
                                                  o.curLine, o.file, o.error, o.table,
                                                  o.sessTotal, o.lineEnd, o.sessNum);
  }
};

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

std::string tableOf(const WorkingState& st) {
  std::string t;
  for (int64_t k = 1; k <= st.sessTotal; ++k) t += std::to_string(st.sessStart[k]) + " ";
  return t;
}

std::string pointsOf(const WorkingState& st) {
  std::string t;
  ResumeIndex::Point p;
  for (int64_t k = 1; st.resume.pointFor(k, p); ++k) {
    t += std::to_string(p.offset) + ":" + std::to_string(p.line) + " ";
  }
  return t;
}

struct Scenario {
  std::string startMark, endMark;
  int offset;
};

// The scan and then every kind of command on `source`.
std::vector<Result> runAll(const ReadingPath& path, const std::string& source, const Scenario& s) {
  PathSwitches switches(path);
  Harness h(path.bufferSize);
  h.st.keptLineLimit = path.keptLineLimit;
  h.st.workers = path.workers;
  h.source(source);
  std::vector<Result> results;
  const auto run = [&](auto command, const std::string* file) {
    Result r;
    h.win.titles.clear();
    h.win.messages.clear();
    h.win.progress.clear();
    try {
      command();
      if (file != nullptr) r.file = readFile(*file);
    } catch (const Error& e) {
      r.error = e.message();
    }
    r.view = h.win.view;
    r.numbers = h.sNum() + "/" + h.total();
    // A line not kept is compared by its text, read again.
    keptText(h.st, h.st.curLine, [&](std::string_view piece) { r.curLine.append(piece); });
    r.sessTotal = h.st.sessTotal;
    r.lineEnd = h.st.lineEnd;
    r.sessNum = h.st.sessNum;
    r.titles = h.win.titles;
    r.messages = h.win.messages;
    r.table = tableOf(h.st);
    r.points = pointsOf(h.st);
    // What the window is told of the reading only rises, and never past
    // the whole it is told of.
    for (size_t i = 0; i < h.win.progress.size(); ++i) {
      EXPECT_LE(h.win.progress[i].done, h.win.progress[i].total) << path.name;
      if (i > 0) EXPECT_GT(h.win.progress[i].done, h.win.progress[i - 1].done) << path.name;
    }
    results.push_back(r);
  };
  run([&] { h.scan(s.startMark, s.endMark, s.offset); }, nullptr);
  for (const std::string number : {"2", "3", "5", "11"}) {
    run([&] {
      h.win.fields[Field::goToNumber] = number;
      goTo(h.st, h.win);
    }, nullptr);
  }
  run([&] { showLast(h.st, h.win); }, nullptr);
  run([&] { showPrevious(h.st, h.win); }, nullptr);
  run([&] { exportSessions(h.st, h.win); }, &h.st.filPath);
  struct Criteria {
    std::string text;
    bool empty, blank;
  };
  for (const Criteria& c : {Criteria{"END", false, false}, Criteria{"#S", false, false},
                            Criteria{"END", true, false}, Criteria{"", false, true},
                            Criteria{"w", true, true}}) {
    run([&] {
      h.win.fields[Field::deleteText] = c.text;
      h.win.emptyBox = c.empty;
      h.win.spaceBox = c.blank;
      writeCleanedCopy(h.st, h.win);
    }, &h.st.bakPath);
  }
  return results;
}

// Sources that put lines across the edges of the real buffer as well.
std::vector<std::string> sources() {
  std::mt19937 rng(20261222);
  std::vector<std::string> all;
  for (int round = 0; round < 24; ++round) {
    all.push_back(testing::generate(rng, 1 + static_cast<int>(rng() % 90), round % 3 == 2));
  }
  all.push_back(testing::generate(rng, 5000, false));  // several real buffers
  const std::string longLine(LineReader::kBlockSize + 100, 'w');
  all.push_back("#S one\r\n" + longLine + "\r\nEND\r\n#S two\r\nlast without a break");
  all.push_back("#S\r\n\r\n   \r\n\x1A" "after the end\r\n");
  all.push_back("");
  return all;
}

TEST(ReadingPaths, EveryPathLeavesWhatALineAtATimeLeaves) {
  const Scenario scenarios[] = {
      {"#S", "", 0}, {"#S", "END", -7}, {"#S", "END", 1}, {"w", "", 3}, {"#S", "news", 7},
  };
  for (const std::string& source : sources()) {
    for (const Scenario& s : scenarios) {
      const std::vector<Result> reference = runAll(kPaths[0], source, s);
      // The results of each one-thread path, for the resume points of the
      // same reader shared among workers.
      std::vector<std::pair<const ReadingPath*, std::vector<Result>>> oneThread;
      for (const ReadingPath& path : kPaths) {
        // A read a byte at a time, and parts of a few bytes, are for small
        // sources only.
        if ((path.bufferSize == 1 || (path.partBytes > 0 && path.partBytes < 64)) &&
            source.size() > 20000) {
          continue;
        }
        const std::vector<Result> got = runAll(path, source, s);
        const std::string where = std::string(path.name) + ", mark " + s.startMark +
                                  ", end mark " + s.endMark + ", offset " +
                                  std::to_string(s.offset) + ", source of " +
                                  std::to_string(source.size()) + " bytes";
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i) {
          ASSERT_EQ(got[i], reference[i]) << where << ", command " << i;
        }
        if (path.workers == 1) {
          oneThread.emplace_back(&path, got);
          continue;
        }
        for (const auto& [one, theirs] : oneThread) {
          if (one->runs != path.runs || one->bufferSize != path.bufferSize ||
              one->keptLineLimit != path.keptLineLimit) {
            continue;
          }
          for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].points, theirs[i].points) << where << " against " << one->name
                                                       << ", command " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sieve
