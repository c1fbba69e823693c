// SPDX-License-Identifier: GPL-3.0-or-later
// The scan, the export and the cleaned copy shared among 2, 3 and 16
// workers against the same commands on one thread, on small sources where
// every part size from 1 byte to the whole source is tried: so a part ends
// at every byte, among them the one each source is made for (inside CR LF,
// inside a mark, inside a multi-byte character, right before a 0x1A, inside
// a line whose second 0x1A ends the text past the part's end). Every result
// must be the one thread's, and so must the resume points.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "commands/commands.h"
#include "io/line_reader.h"
#include "parallel/ordered_work.h"
#include "session/session_choice.h"
#include "session/state.h"
#include "tests/diff/command_runs.h"
#include "tests/diff/sources.h"
#include "tests/harness.h"
#include "tests/test_env.h"

namespace sieve {
namespace {

using testing::ReadingPath;
using testing::Result;
using testing::runAll;
using testing::Scenario;

struct Fixture {
  const char* name;
  std::string source;
  Scenario scenario;
  // A byte a part must end before to show what the source is made for,
  // and what must stand around it.
  size_t cut;
  std::string before, after;
};

const std::string kUtf8Mark = "\xd0\xa1\xd0\xb5\xd0\xb0\xd0\xbd\xd1\x81";  // Сеанс
const std::string kUtf8Word = "\xd0\xb4\xd0\xb5\xd0\xbd\xd1\x8c";          // день

std::vector<Fixture> fixtures() {
  std::vector<Fixture> all;
  const auto add = [&](const char* name, std::string source, Scenario s, const std::string& before,
                       const std::string& after) {
    // The cut lies between `before` and `after`, where they first meet.
    const size_t at = source.find(before + after);
    all.push_back({name, std::move(source), std::move(s), at + before.size(), before, after});
  };
  add("inside CR LF", "#S one\r\nbody\r\n#S two\r\nEND\r\nlast\r\n", {"#S", "END", -2}, "body\r",
      "\n");
  add("inside a mark", "intro\r\n#Start a\r\nx\r\n#Start b\r\ny END\r\n", {"#Start", "END", 0},
      "#St", "art b");
  add("inside a multi-byte character",
      kUtf8Mark + " 1\r\n" + kUtf8Word + "\r\n" + kUtf8Mark + " 2\r\n" + kUtf8Word + " END\r\n",
      {kUtf8Mark, "END", 1, Encoding::kUtf8}, "\xd0\xb4\xd0", "\xb5");
  add("right before a 0x1A",
      "#S a\r\nb\r\n\x1A"
      "after\r\n#S c\r\nd\r\n",
      {"#S", "", 0}, "b\r\n", "\x1A");
  add("a second 0x1A past the part's end", "#S a\r\nxx\x1Ayy\x1Azz\r\n#S b\r\nlast\r\n",
      {"#S", "", -1}, "xx\x1Ay", "y\x1A");
  add("one 0x1A inside a line", "#S a\r\nxx\x1Ayy\r\n#S b\r\nlast\r\n", {"#S", "END", 0}, "xx",
      "\x1A");
  add("lone CRs and LFs", "#S a\rstill a\n#S b\r\n\r\n  \n#S c", {"#S", "", 3}, "a\rst", "ill");
  add("a mark holding a CR: read on one thread", "#S\rx\r\n#S\r\nq\r\n", {"#S\rx", "", 0}, "#S\r",
      "x");
  add("a start mark holding CR LF: read on one thread", "#S a\r\nb\r\nc a\r\nb\r\n",
      {"a\r\nb", "", 0}, "a\r", "\nb");
  add("an end mark holding a LF", "#S a\r\nEND\r\n#S b\r\nEND\r\n", {"#S", "D\n", -1}, "EN", "D");
  return all;
}

TEST(ThreadsDifferential, EveryPartSizeGivesTheOneThreadResult) {
  constexpr size_t kBlock = LineReader::kBlockSize;
  for (const Fixture& f : fixtures()) {
    // The fixture still shows what it is made for.
    ASSERT_LT(f.cut, f.source.size()) << f.name;
    ASSERT_EQ(f.source.compare(f.cut - f.before.size(), f.before.size() + f.after.size(),
                               f.before + f.after),
              0)
        << f.name;
    for (const bool runs : {true, false}) {
      for (const size_t buffer : {kBlock, size_t{5}}) {
        const ReadingPath one{"one thread", runs, buffer, kKeptLineLimit, 1, 0};
        const std::vector<Result> reference = runAll(one, f.source, f.scenario);
        for (const unsigned workers : {1u, 2u, 3u, 16u}) {
          for (size_t part = 1; part <= f.source.size(); ++part) {
            const ReadingPath path{"shared", runs, buffer, kKeptLineLimit, workers, part};
            const std::vector<Result> got = runAll(path, f.source, f.scenario);
            ASSERT_EQ(got.size(), reference.size());
            for (size_t i = 0; i < got.size(); ++i) {
              const std::string where =
                  std::string(f.name) + ", " + std::to_string(workers) + " workers, parts of " +
                  std::to_string(part) + ", buffer " + std::to_string(buffer) +
                  (runs ? ", runs" : ", a line at a time") + ", command " + std::to_string(i);
              ASSERT_EQ(got[i], reference[i]) << where;
              ASSERT_EQ(got[i].points, reference[i].points) << where;
            }
          }
        }
      }
    }
  }
}

// The tool's export in one pass against the scan and then the export on one
// thread: every fixture at every part size and at offsets that carry the
// windows across the parts' edges both ways, and generated sources of a few
// hundred lines. The one pass must be taken wherever the scan is shared.
TEST(ThreadsDifferential, TheScanAndTheExportInOnePassGiveTheTwoCommandsResult) {
  std::vector<std::pair<std::string, std::string>> sources;  // name, bytes
  std::vector<Scenario> scenarios;
  for (const Fixture& f : fixtures()) {
    for (const int offset : {-7, -1, 0, 1, 7}) {
      Scenario s = f.scenario;
      s.offset = offset;
      sources.emplace_back(std::string(f.name) + ", offset " + std::to_string(offset), f.source);
      scenarios.push_back(s);
    }
  }
  std::mt19937 rng(25);
  for (int round = 0; round < 6; ++round) {
    const int offset = round % 3 == 0 ? -7 : round % 3 == 1 ? 7 : 0;
    sources.emplace_back("generated " + std::to_string(round),
                         testing::generate(rng, 50 + static_cast<int>(rng() % 300), round % 2));
    scenarios.push_back({"#S", round % 2 ? "END" : "", offset});
  }
  // The export of all, then of the sessions that hold a word, in any case, a
  // pattern, or not a word.
  const std::vector<std::optional<Query>> queries = {
      std::nullopt,
      Query{{"b"}, {}, false, false},
      Query{{"NEWS"}, {}, true, false},
      Query{{"^(last|plain \\d+)$"}, {}, false, true},
      Query{{}, {"w"}, false, false},
  };
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& source = sources[i].second;
    const Scenario& s = scenarios[i];
    std::vector<uint64_t> parts;
    if (source.size() <= 200) {
      for (uint64_t part = 1; part <= source.size(); ++part) parts.push_back(part);
    } else {
      parts = {1, 3, 17, 160, source.size() / 2};
    }
    for (const std::optional<Query>& q : queries) {
      const Query* query = q ? &*q : nullptr;
      const std::string what = q ? ", containing " + ::testing::PrintToString(q->containing) +
                                       " but " + ::testing::PrintToString(q->notContaining)
                                 : ", every session";
      bool onePass = true;
      const ReadingPath one{"one thread", true, LineReader::kBlockSize, kKeptLineLimit, 1, 0};
      const Result reference = testing::scanThenExport(one, source, s, onePass, query);
      EXPECT_FALSE(onePass) << sources[i].first << what;
      // The query's choice is made where the sessions are cut: on three
      // workers for every part size.
      const std::vector<unsigned> crews =
          query == nullptr ? std::vector<unsigned>{2, 3, 16} : std::vector<unsigned>{3};
      for (const unsigned workers : crews) {
        for (const uint64_t part : parts) {
          const ReadingPath path{"shared",       true,    LineReader::kBlockSize,
                                 kKeptLineLimit, workers, part};
          const Result got = testing::scanThenExport(path, source, s, onePass, query);
          const std::string where = sources[i].first + what + ", " + std::to_string(workers) +
                                    " workers, parts of " + std::to_string(part);
          ASSERT_EQ(got, reference) << where;
          ASSERT_EQ(got.points, reference.points) << where;
          // Marks with a line-break byte are read on one thread.
          if (s.startMark.find_first_of("\r\n") == std::string::npos) {
            EXPECT_TRUE(onePass) << where;
          }
        }
      }
    }
  }
}

// Lines long enough that the lines a resume point walks back over span more
// than the few KiB just before a start-mark line, but less than the scan's
// buffer: the shared scan finds the same points as the one thread.
TEST(ThreadsDifferential, ResumePointsBehindLongLinesAreTheOneThreadPoints) {
  std::string source;
  for (int i = 0; i < 600; ++i) {
    const bool mark = i % 100 == 99 || i % 100 == 3 || i == 5;
    source += (mark ? "#S " : "") + std::to_string(i) + " " + std::string(700, 'w') + "\r\n";
  }
  const Scenario s{"#S", "", 0};
  const ReadingPath one{"one thread", true, LineReader::kBlockSize, kKeptLineLimit, 1, 0};
  const std::vector<Result> reference = runAll(one, source, s);
  ASSERT_NE(reference.front().points, "");
  for (const uint64_t part : {uint64_t{4096}, uint64_t{65536}, uint64_t{100000}}) {
    const ReadingPath path{"shared", true, LineReader::kBlockSize, kKeptLineLimit, 3, part};
    const std::vector<Result> got = runAll(path, source, s);
    ASSERT_EQ(got.size(), reference.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], reference[i]) << "parts of " << part << ", command " << i;
      EXPECT_EQ(got[i].points, reference[i].points) << "parts of " << part << ", command " << i;
    }
  }
}

// Generated sources of a few hundred lines, with 0x1A where it ends the
// text, in parts of a few bytes to a few hundred.
TEST(ThreadsDifferential, GeneratedSourcesGiveTheOneThreadResult) {
  std::mt19937 rng(15);
  const Scenario scenarios[] = {{"#S", "END", -7}, {"#S", "news", 2}, {"w", "", 0}};
  for (int round = 0; round < 12; ++round) {
    const std::string source =
        testing::generate(rng, 50 + static_cast<int>(rng() % 300), round % 2);
    const Scenario& s = scenarios[static_cast<size_t>(round) % std::size(scenarios)];
    const ReadingPath one{"one thread", true, LineReader::kBlockSize, kKeptLineLimit, 1, 0};
    const std::vector<Result> reference = runAll(one, source, s);
    for (const unsigned workers : {2u, 3u, 16u}) {
      for (const uint64_t part : {uint64_t{1}, uint64_t{3}, uint64_t{17}, uint64_t{160}}) {
        const ReadingPath path{"shared",       true,    LineReader::kBlockSize,
                               kKeptLineLimit, workers, part};
        const std::vector<Result> got = runAll(path, source, s);
        ASSERT_EQ(got.size(), reference.size());
        for (size_t i = 0; i < got.size(); ++i) {
          const std::string where = "round " + std::to_string(round) + ", " +
                                    std::to_string(workers) + " workers, parts of " +
                                    std::to_string(part) + ", command " + std::to_string(i);
          ASSERT_EQ(got[i], reference[i]) << where;
          ASSERT_EQ(got[i].points, reference[i].points) << where;
        }
      }
    }
  }
}

// The outputs in every form the same on every worker count: the workers
// end the lines and convert the text, and a failure of the conversion
// names the line the one thread names.
TEST(ThreadsDifferential, EveryOutputFormGivesTheOneThreadResult) {
  std::mt19937 rng(31);
  const CommandSettings::OutputChoice forms[] = {
      {LineEnds::kLf, std::nullopt},
      {LineEnds::kSource, std::nullopt},
      {LineEnds::kSource, Encoding::kUtf8},
      {LineEnds::kCrLf, Encoding::kKoi8R},
  };
  for (int round = 0; round < 4; ++round) {
    // Russian text, and at the second round typography KOI8-R lacks, which
    // fails that form's outputs.
    const std::string source = testing::generateRussian(rng, 120, round == 1);
    const std::string mark = "Íà÷àëî";  // Начало
    for (const auto& form : forms) {
      const Scenario s{mark, "Êîíåö", -2, Encoding::kWindows1251, form};
      const ReadingPath one{"one thread", true, LineReader::kBlockSize, kKeptLineLimit, 1, 0};
      const std::vector<Result> reference = runAll(one, source, s);
      bool onePass = false;
      const Result exportReference = testing::scanThenExport(one, source, s, onePass);
      for (const unsigned workers : {2u, 3u}) {
        for (const uint64_t part : {uint64_t{7}, uint64_t{90}}) {
          const ReadingPath path{"shared",       true,    LineReader::kBlockSize,
                                 kKeptLineLimit, workers, part};
          // The tool's one pass: the same bytes, or the same failure, naming
          // the same line of the output, and nothing written.
          const Result exported = testing::scanThenExport(path, source, s, onePass);
          ASSERT_TRUE(onePass);
          ASSERT_EQ(exported.error, exportReference.error) << "round " << round << ", the one pass";
          ASSERT_EQ(exported.file, exportReference.file) << "round " << round << ", the one pass";
          const std::vector<Result> got = runAll(path, source, s);
          ASSERT_EQ(got.size(), reference.size());
          for (size_t i = 0; i < got.size(); ++i) {
            // A failed command is compared by its failure and what it left
            // written (nothing): the line it left in curLine is the one it
            // had got to, which depends on how the work was shared.
            if (!reference[i].error.empty()) {
              ASSERT_EQ(got[i].error, reference[i].error) << "round " << round << ", command " << i;
              ASSERT_EQ(got[i].file, reference[i].file) << "round " << round << ", command " << i;
              continue;
            }
            ASSERT_EQ(got[i], reference[i])
                << "round " << round << ", form " << lineEndsName(*form.lineEnds) << ", " << workers
                << " workers, parts of " << part << ", command " << i;
          }
        }
      }
    }
  }
  // Only the last session holds what KOI8-R lacks: the failure comes in a
  // late part, and its line counts on from the lines the parts before wrote.
  std::string late;
  for (int i = 0; i < 60; ++i)
    late += "\xcd\xe0\xf7\xe0\xeb\xee " + std::to_string(i) + "\r\nx\r\n";
  late += "\xcd\xe0\xf7\xe0\xeb\xee end\r\na \x97 b\r\n";
  const Scenario s{"\xcd\xe0\xf7\xe0\xeb\xee",
                   "",
                   0,
                   Encoding::kWindows1251,
                   {LineEnds::kCrLf, Encoding::kKoi8R}};
  bool onePass = false;
  const ReadingPath one{"one thread", true, LineReader::kBlockSize, kKeptLineLimit, 1, 0};
  const Result reference = testing::scanThenExport(one, late, s, onePass);
  ASSERT_NE(reference.error, "");
  const ReadingPath path{"shared", true, LineReader::kBlockSize, kKeptLineLimit, 3, 64};
  const Result got = testing::scanThenExport(path, late, s, onePass);
  EXPECT_TRUE(onePass);
  EXPECT_EQ(got.error, reference.error);
}

// A source rewritten in place after the scan: its resume points describe
// another text, so the export is not shared by them (it would start each
// group at an offset of the old text) and reads as one thread does.
TEST(ThreadsDifferential, AStaleTableIsExportedAsOneThreadDoes) {
  std::mt19937 rng(77);
  for (int round = 0; round < 6; ++round) {
    const std::string before = testing::generate(rng, 200, false);
    const std::string after = testing::generate(rng, 150 + 20 * round, false);
    std::string exported[2];
    for (const unsigned workers : {1u, 3u}) {
      sieve::testing::usePartsOf(workers == 1 ? 0 : 40);
      testing::Harness h;
      h.st.settings.workers = workers;
      h.source(before);
      h.scan("#S", "END", -2);
      h.rewriteUnnoticed(after);  // the same file, other contents: the table is stale
      exportSessions(h.st, h.win, h.win.startMarkField());
      sieve::testing::usePartsOf(0);
      exported[workers == 1 ? 0 : 1] = testing::readFile(h.st.outputs.filPath);
    }
    EXPECT_EQ(exported[1], exported[0]) << "round " << round;
  }
}

// A file whose size reads 0 shows its content only as it is read: it is
// read on one thread however many workers are asked for, and its lines are
// all found.
TEST(ThreadsDifferential, AFileOfSizeZeroIsReadAsItComes) {
  sieve::testing::usePartsOf(1);
  testing::Harness h;
  h.st.settings.workers = 4;
  h.st.source.srcPath = "/proc/self/mountinfo";
  h.scan("/");
  sieve::testing::usePartsOf(0);
  EXPECT_GT(h.st.table.lineEnd, 1);
  EXPECT_GT(h.st.table.sessTotal, 0);
  EXPECT_EQ(h.st.table.sessTotal, h.st.table.lineEnd - 1) << "every line of mountinfo holds a /";
}

// When the system makes fewer threads than asked for, the ones made do the
// work; when it makes none, the command reads on the calling thread. Every
// number of threads left for the commands to make, from none to all they
// ask for, gives the one thread's results: the scan, the export, the count
// and the copy of the cleaned copy each meet their limit in turn.
TEST(ThreadsDifferential, ThreadsTheSystemRefuses) {
  std::mt19937 rng(1234);
  const std::string source = testing::generate(rng, 120, false);
  const Scenario s{"#S", "END", -3};
  const ReadingPath one{"one thread", true, LineReader::kBlockSize, kKeptLineLimit, 1, 0};
  const std::vector<Result> reference = runAll(one, source, s);
  // The tool's one pass, let go for the two commands when no thread is made.
  const Query query{{"plain"}, {}, false, false};
  bool onePass = false;
  const Result exportReference = testing::scanThenExport(one, source, s, onePass);
  const Result chosenReference = testing::scanThenExport(one, source, s, onePass, &query);
  for (int left = 0; left <= 16; ++left) {
    sieve::testing::limitThreads(left);
    const ReadingPath path{"shared", true, LineReader::kBlockSize, kKeptLineLimit, 3, 11};
    const std::vector<Result> got = runAll(path, source, s);
    sieve::testing::limitThreads(left);
    const Result exported = testing::scanThenExport(path, source, s, onePass);
    EXPECT_EQ(onePass, left > 0) << left << " threads left";
    sieve::testing::limitThreads(left);
    const Result chosen = testing::scanThenExport(path, source, s, onePass, &query);
    EXPECT_EQ(onePass, left > 0) << left << " threads left, a query";
    sieve::testing::limitThreads(-1);
    ASSERT_EQ(got.size(), reference.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], reference[i]) << left << " threads left, command " << i;
    }
    ASSERT_EQ(exported, exportReference) << left << " threads left, the one pass";
    ASSERT_EQ(chosen, chosenReference) << left << " threads left, the one pass with a query";
  }
}

}  // namespace
}  // namespace sieve

namespace sieve {
namespace {

// One file a session shared among workers, by groups of sessions at every
// small part size, against one thread: the same files with the same bytes,
// the same closing message and the same curLine, for every session and for
// ranges chosen at random, on generated sources at offsets that carry the
// windows before line 1 and across the groups' edges.
TEST(ThreadsDifferential, OneFileASessionSharedGivesTheOneThreadFiles) {
  std::mt19937 rng(77);
  int compared = 0;
  for (int round = 0; round < 10; ++round) {
    const std::string source =
        testing::generate(rng, 60 + static_cast<int>(rng() % 200), round % 2 == 1);
    const int offset = static_cast<int>(rng() % 15) - 9;
    // The files of one run: each name with its bytes, the message and curLine.
    const auto run = [&](unsigned workers, size_t part,
                         const std::optional<std::vector<SessionRange>>& chosen) {
      testing::usePartsOf(part);
      testing::Harness h;
      h.source(source, "d.txt");
      h.st.settings.workers = workers;
      h.scan("#S", "END", offset);
      h.st.outputs.sessionFiles = "{n}.txt";
      h.st.outputs.chosenSessions = chosen;
      exportSessions(h.st, h.win, h.win.startMarkField());
      testing::usePartsOf(0);
      std::map<std::string, std::string> files;
      for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
        const std::string name = e.path().filename().string();
        if (name != "d.txt") files[name] = testing::readFile(e.path().string());
      }
      std::string said = h.win.messages.empty() ? "" : h.win.messages.back();
      return std::tuple(files, said, h.st.table.curLine.text, h.st.table.sessTotal);
    };
    const auto [oneFiles, oneSaid, oneCur, total] = run(1, 0, std::nullopt);
    if (total < 3) continue;  // too few sessions for groups
    ASSERT_EQ(oneFiles.size(), static_cast<size_t>(total));
    std::vector<SessionRange> ranges;
    for (int i = 0; i < 3; ++i) {
      const int64_t a = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(total));
      ranges.push_back({a, std::min<int64_t>(a + static_cast<int64_t>(rng() % 4), total)});
    }
    // Also the sessions after the first few, which, their windows starting
    // at line 1 or before, take the line the sessions before them left.
    ranges.push_back({std::min<int64_t>(3, total), std::min<int64_t>(4, total)});
    const std::vector<SessionRange> merged = mergedRanges(ranges);
    const auto oneChosen = run(1, 0, merged);
    for (const unsigned workers : {2u, 3u, 16u}) {
      for (const size_t part : {size_t{1}, size_t{7}, size_t{64}, size_t{500}}) {
        const std::string where = "round " + std::to_string(round) + ", " +
                                  std::to_string(workers) + " workers, parts of " +
                                  std::to_string(part);
        EXPECT_EQ(run(workers, part, std::nullopt), std::tuple(oneFiles, oneSaid, oneCur, total))
            << where;
        EXPECT_EQ(run(workers, part, merged), oneChosen) << where << ", chosen";
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 5 * 3 * 4) << "too few sources of sessions enough";
}

}  // namespace
}  // namespace sieve

namespace sieve {
namespace {

// A file of one a session that fails while the workers write the others:
// the failure is the command's, every file written is whole (as one thread
// writes it) and counted in the warning, no temporary file is left, and once
// it failed no worker began many more.
TEST(ThreadsDifferential, OneFileASessionFailingStopsTheWorkers) {
  std::string source;
  for (int n = 1; n <= 1000; ++n) source += "#S " + std::to_string(n) + "\r\nbody\r\nmore\r\n";
  testing::Harness one;
  one.source(source, "d.txt");
  one.st.settings.workers = 1;
  one.scan("#S");
  one.st.outputs.sessionFiles = "{n}.txt";
  exportSessions(one.st, one.win, one.win.startMarkField());
  ASSERT_EQ(one.st.table.sessTotal, 1000);

  // With either kind of temporary file: none is left (a name of the
  // folder that one thread does not write fails the comparison).
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
    testing::nameTemporaries(named);
    testing::usePartsOf(2000);  // groups of about a hundred sessions
    testing::Harness h;
    h.source(source, "d.txt");
    h.st.settings.workers = 3;
    h.scan("#S");
    h.st.outputs.sessionFiles = "{n}.txt";
    std::filesystem::create_directory(h.dir.path() / "0002.txt");  // no file can be made there
    int code = 0;
    try {
      exportSessions(h.st, h.win, h.win.startMarkField());
    } catch (const IoError& e) {
      code = e.code();
    }
    testing::usePartsOf(0);
    EXPECT_EQ(code, io_code::kAccessDenied);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
      const std::string name = e.path().filename().string();
      if (name == "d.txt" || name == "0002.txt") continue;
      EXPECT_EQ(testing::readFile(e.path().string()), testing::readFile(one.dir.file(name)))
          << name;
      ++files;
    }
    ASSERT_FALSE(h.win.messages.empty());
    EXPECT_EQ(h.win.messages.back(),
              std::to_string(files) + " of the files were written before the failure");
    EXPECT_LT(files, 150u) << "the workers went on after the failure";
    testing::nameTemporaries(false);
  }
}

}  // namespace
}  // namespace sieve
