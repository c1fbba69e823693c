// Every way the commands can read: runs of lines at once or a line at a time,
// with the real buffer or one of a few bytes, so that every line crosses a
// buffer's edge and every long-line path is taken. Each way must leave
// exactly what the plainest one leaves, command by command.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/source.h"
#include "io/error.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::readFile;

using testing::kPaths;
using testing::ReadingPath;
using testing::RunsOff;

// What one command left: the view, the numbers, curLine, a written file
// and an error, if any.
struct Result {
  std::vector<std::string> view;
  std::string numbers, curLine, file, error;
  int64_t sessTotal = 0, lineEnd = 0;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << "view {";
  for (const std::string& line : r.view) *os << ::testing::PrintToString(line) << ", ";
  *os << "} numbers " << r.numbers << " curLine " << ::testing::PrintToString(r.curLine)
      << " file " << ::testing::PrintToString(r.file) << " error '" << r.error << "' sessions "
      << r.sessTotal << " lineEnd " << r.lineEnd;
}

struct Scenario {
  std::string startMark, endMark;
  int offset;
};

// The scan and then every kind of command on `source`.
std::vector<Result> runAll(const ReadingPath& path, const std::string& source, const Scenario& s) {
  RunsOff runsOff(!path.runs);
  Harness h(path.bufferSize);
  h.st.keptLineLimit = path.keptLineLimit;
  h.source(source);
  std::vector<Result> results;
  const auto run = [&](auto command, const std::string* file) {
    Result r;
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
      for (const ReadingPath& path : kPaths) {
        // A read a byte at a time is for small sources only.
        if (path.bufferSize == 1 && source.size() > 20000) continue;
        const std::vector<Result> got = runAll(path, source, s);
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i) {
          ASSERT_EQ(got[i], reference[i])
              << path.name << ", command " << i << ", mark " << s.startMark << ", end mark "
              << s.endMark << ", offset " << s.offset << ", source of " << source.size()
              << " bytes";
        }
      }
    }
  }
}

}  // namespace
}  // namespace sieve
