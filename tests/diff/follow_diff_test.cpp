// SPDX-License-Identifier: GPL-3.0-or-later
// A source that grows by pieces, each looked at as it comes, must leave the
// table, the line count, the last line, the rows and a find's answer that a
// scan of the whole file leaves, whichever way the first scan read it (on
// one thread or shared among workers) and wherever the pieces end: inside a
// line, inside CR LF, inside a mark, before and after a 0x1A.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "commands/find.h"
#include "commands/follow.h"
#include "session/session_rows.h"
#include "session/source.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "tests/test_env.h"
#include "text/session_end.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::ReadingPath;

constexpr size_t kBlock = LineReader::kBlockSize;

constexpr ReadingPath kFirstScans[] = {
    {"2 workers, 1-byte parts", true, kBlock, kKeptLineLimit, 2, 1},
    {"3 workers, 7-byte parts", true, kBlock, kKeptLineLimit, 3, 7},
    {"16 workers, 61-byte parts", true, kBlock, kKeptLineLimit, 16, 61},
};

std::vector<ReadingPath> allPaths() {
  std::vector<ReadingPath> all(std::begin(testing::kPaths), std::end(testing::kPaths));
  all.insert(all.end(), std::begin(kFirstScans), std::end(kFirstScans));
  return all;
}

struct Scenario {
  std::string startMark, endMark;
  int offset;
};

// The switches of a reading path while it lives.
class PathSwitches {
 public:
  explicit PathSwitches(const ReadingPath& path) : off_(!path.runs) {
    if (off_) testing::useRunsOfLines(false);
    testing::usePartsOf(path.partBytes);
  }
  ~PathSwitches() {
    if (off_) testing::useRunsOfLines(true);
    testing::usePartsOf(0);
  }
  PathSwitches(const PathSwitches&) = delete;
  PathSwitches& operator=(const PathSwitches&) = delete;

 private:
  bool off_;
};

// What a table leaves that a user or a later command can see.
struct Seen {
  std::vector<int64_t> starts;
  int64_t lineEnd = 0;
  std::vector<SessionRow> rows;
  std::vector<int64_t> found;

  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "starts";
  for (const int64_t n : s.starts) *os << ' ' << n;
  *os << "; lineEnd " << s.lineEnd << "; rows";
  for (const SessionRow& r : s.rows) {
    *os << " [" << r.number << ' ' << r.firstLine << " '" << r.text << "' '" << r.trailer << "' "
        << r.lines << ']';
  }
  *os << "; found";
  for (const int64_t n : s.found) *os << ' ' << n;
}

// What the scan or the look left, the find's answer not yet.
Seen seen(Harness& h) {
  Seen s;
  for (int64_t k = 1; k <= h.st.table.sessTotal; ++k) s.starts.push_back(h.st.table.sessStart[k]);
  s.lineEnd = h.st.table.lineEnd;
  SessionRowReader rows(h.st);
  for (int64_t k = 1; k <= h.st.table.sessTotal; ++k) s.rows.push_back(rows.read(k));
  return s;
}

void setMarks(Harness& h, const Scenario& s) {
  h.win.fields[Field::kStartMark] = s.startMark;
  h.win.fields[Field::kEndMark] = s.endMark;
  takeStartMark(h.st, h.win.entered(Field::kStartMark));
  takeEndMark(h.st, h.win.entered(Field::kEndMark));
  h.win.offset = s.offset;
}

// Appends `bytes` to the file at `path`, which stays the same file.
void appendTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

const Query kQuery{{"w"}, {"END"}, false, false};

// The source scanned whole on the plainest path.
Seen wholeScan(const std::string& source, const Scenario& s) {
  Harness h;
  h.source(source);
  setMarks(h, s);
  scan(h.st, h.win, h.win.startMarkField());
  Seen whole = seen(h);
  whole.found = findSessions(h.st, h.win, h.win.startMarkField(), kQuery).sessions;
  return whole;
}

std::vector<std::string> sources() {
  std::mt19937 rng(20270103);
  std::vector<std::string> all;
  for (int round = 0; round < 18; ++round) {
    all.push_back(testing::generate(rng, 2 + static_cast<int>(rng() % 80), round % 3 == 2));
  }
  all.push_back("#S one\r\nw\r\n#S tw");  // a mark cut in two
  all.push_back("");
  return all;
}

TEST(FollowDiff, PiecesLookedAtLeaveWhatAWholeScanLeaves) {
  const Scenario scenarios[] = {{"#S", "", 0}, {"#S", "END", -7}, {"#S", "END", 2}};
  std::mt19937 rng(33);
  for (const std::string& source : sources()) {
    for (const Scenario& s : scenarios) {
      const Seen reference = wholeScan(source, s);
      for (const ReadingPath& path : allPaths()) {
        // Up to four cuts at random bytes, and one where nothing came.
        std::vector<size_t> cuts;
        for (int i = 0; i < 4; ++i) cuts.push_back(source.empty() ? 0 : rng() % source.size());
        cuts.push_back(source.size());
        std::sort(cuts.begin(), cuts.end());
        SCOPED_TRACE(std::string(path.name) + ", mark " + s.startMark + ", end '" + s.endMark +
                     "', offset " + std::to_string(s.offset) + ", first cut " +
                     std::to_string(cuts.front()) + " of " + std::to_string(source.size()));
        PathSwitches switches(path);
        Harness h(path.bufferSize);
        h.st.settings.keptLineLimit = path.keptLineLimit;
        h.st.settings.workers = path.workers;
        h.source(source.substr(0, cuts.front()));
        setMarks(h, s);
        scan(h.st, h.win, h.win.startMarkField());
        FindResult found = findSessions(h.st, h.win, h.win.startMarkField(), kQuery);
        size_t done = cuts.front();
        Seen looked = seen(h);
        for (const size_t cut : cuts) {
          appendTo(h.st.source.srcPath, source.substr(done, cut - done));
          const Look look = lookAgain(h.st, h.win);
          ASSERT_EQ(look.change, cut == done ? SourceChange::kNone : SourceChange::kGrown);
          // What the look left, before the find reads on.
          if (look.change == SourceChange::kGrown) {
            looked = seen(h);
            // The last line read is the file's last, as a scan leaves it
            // before its display.
            std::string last;
            keptText(h.st, h.st.table.curLine, [&](std::string_view piece) { last.append(piece); });
            if (h.st.table.lineEnd > 1 && !h.st.table.resume.end().textEnded) {
              ASSERT_EQ(last, testing::CountedLines(h.st.source.srcPath)[h.st.table.lineEnd - 1]);
            }
          }
          findGrown(h.st, found, look.firstChanged);
          done = cut;
        }
        ASSERT_TRUE(tableIsOfChosenFile(h.st));
        looked.found = found.sessions;
        EXPECT_EQ(looked, reference);
      }
    }
  }
}

// The whole sessions of a followed source, from its lines: every session
// but the last, and the last once a whole line of its window stops it.
int64_t modelWhole(const std::string& bytes, const WorkingState& st) {
  const int64_t k = st.table.sessTotal;
  if (k == 0) return 0;
  const auto lastWhole = static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  const StopTest stops = stopTestFor(st);
  const testing::CountedLines lines(st.source.srcPath);
  for (int64_t n = std::max<int64_t>(st.table.sessStart[k] + st.table.lineOffset, 1);
       n <= lastWhole; ++n) {
    if (stops(lines[n])) return k;
  }
  return k - 1;
}

TEST(FollowDiff, TheLastSessionIsWholeOnceAWholeLineStopsIt) {
  const Scenario scenarios[] = {{"#S", "END", 0}, {"#S", "END", -3}, {"#S", "", 1}};
  std::mt19937 rng(3333);
  for (int round = 0; round < 30; ++round) {
    const std::string source = testing::generate(rng, 2 + static_cast<int>(rng() % 60), false);
    for (const Scenario& s : scenarios) {
      Harness h;
      h.source("");
      setMarks(h, s);
      scan(h.st, h.win, h.win.startMarkField());
      Completion whole;
      size_t done = 0;
      while (done < source.size()) {
        const size_t next = std::min(source.size(), done + 1 + rng() % 40);
        appendTo(h.st.source.srcPath, source.substr(done, next - done));
        done = next;
        lookAgain(h.st, h.win);
        ASSERT_EQ(whole.whole(h.st), modelWhole(source.substr(0, done), h.st))
            << "round " << round << " at " << done << ", mark end '" << s.endMark << "'";
      }
    }
  }
}

}  // namespace
}  // namespace sieve
