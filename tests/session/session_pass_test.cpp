// SPDX-License-Identifier: GPL-3.0-or-later
// The session cursor: the lines a body gives a sink, a line at a time or in
// runs, the stop line, the reads past the end, the way back through the ring
// and a sink that stops the read.
#include "session/session_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/source.h"
#include "tests/fixtures.h"
#include "tests/test_env.h"
#include "text/encoding.h"
#include "text/matcher.h"

namespace sieve {
namespace {

// Every line the sink is given, as text, runs split into their lines; stops
// after `most` lines when that is set.
class Lines final : public SessionSink {
 public:
  ReadOn run(std::string_view lines, uint64_t) override {
    ++runs;
    size_t from = 0;
    while (from < lines.size()) {
      const size_t lf = lines.find('\n', from);
      size_t end = lf;
      if (end > from && lines[end - 1] == '\r') --end;
      got.emplace_back(lines.substr(from, end - from));
      from = lf + 1;
    }
    return onward();
  }
  ReadOn line(const BodyLine& line) override {
    got.emplace_back(line.kept != nullptr ? line.kept->text : std::string(line.text));
    numbers.push_back(line.number);
    return onward();
  }
  ReadOn pastEnd(int64_t count) override {
    for (int64_t i = 0; i < count; ++i) got.emplace_back("(end)");
    return onward();
  }

  std::vector<std::string> got;
  std::vector<int64_t> numbers;
  int runs = 0;
  size_t most = SIZE_MAX;

 private:
  ReadOn onward() const { return got.size() >= most ? ReadOn::kStop : ReadOn::kYes; }
};

// Lines "l1" to "l40", line 20 a date line, lines 30 to 33 ending in CR LF.
std::string digest() {
  std::string bytes;
  for (int i = 1; i <= 40; ++i) {
    bytes += i == 20 ? "l20 5 мая: x" : "l" + std::to_string(i);
    bytes += i >= 30 && i <= 33 ? "\r\n" : "\n";
  }
  return bytes;
}

std::vector<std::string> expected(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back(i > 40 ? "(end)" : "l" + std::to_string(i));
  return lines;
}

struct Reading {
  const char* name;
  BodyRuns runs;
  bool runsAllowed;
};
const Reading kReadings[] = {
    {"a line at a time", BodyRuns::kNone, true},
    {"plain runs", BodyRuns::kPlain, true},
    {"CR LF runs", BodyRuns::kCrLf, true},
    {"runs switched off", BodyRuns::kPlain, false},
};

class SessionCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.write("d.txt", *encode(digest(), Encoding::kWindows1251));
    st_.source.srcPath = path_;
    st_.settings.encoding = Encoding::kWindows1251;
    openSource(st_);
  }
  void TearDown() override { sieve::testing::useRunsOfLines(true); }

  testing::TempDir dir_;
  std::string path_;
  WorkingState st_{64};  // a small buffer: lines cross its edge
  const StopTest stops_{""};
};

TEST_F(SessionCursorTest, EveryReadingGivesTheSameLinesAndStopsAtTheDateLine) {
  for (const Reading& r : kReadings) {
    SCOPED_TRACE(r.name);
    sieve::testing::useRunsOfLines(r.runsAllowed);
    st_.source.srcFile.seek(0);
    SessionCursor cursor(st_, stops_, SessionCursor::linesBackFor(-7));
    Lines body;
    int64_t read = 0;
    cursor.goTo(3);
    EXPECT_EQ(cursor.readBody(5, body, r.runs, PastEnd::kEmptyLines, &read), BodyEnd::kCount);
    EXPECT_EQ(body.got, expected(3, 7));
    EXPECT_EQ(read, 5);
    EXPECT_EQ(cursor.lastLine().text, "l7");
    // The date line ends the body: it is not given, lastLine() holds it.
    Lines stopped;
    EXPECT_EQ(cursor.readBody(100, stopped, r.runs, PastEnd::kEmptyLines, &read),
              BodyEnd::kStopLine);
    EXPECT_EQ(stopped.got, expected(8, 19));
    EXPECT_EQ(read, 13);
    EXPECT_EQ(cursor.nextLine(), 21);
    EXPECT_NE(cursor.lastLine().text.find(*encode("мая", Encoding::kWindows1251)),
              std::string::npos);
    // Through the CR LF lines and past the end: each read there is empty.
    Lines tail;
    cursor.goTo(28);
    EXPECT_EQ(cursor.readBody(15, tail, r.runs, PastEnd::kEmptyLines, &read), BodyEnd::kCount);
    EXPECT_EQ(tail.got, expected(28, 42));
    EXPECT_EQ(cursor.lastLine(), KeptLine());
    if (r.runs == BodyRuns::kNone || !r.runsAllowed) {
      EXPECT_EQ(body.runs + stopped.runs + tail.runs, 0);
    } else {
      EXPECT_GT(body.runs + stopped.runs + tail.runs, 0);
    }
  }
}

// A window that starts a few lines back is reached through the ring, one
// further back by reading from the first line again; both read what a
// fresh read gives, and the line before comes as it was read.
TEST_F(SessionCursorTest, GoingBackGivesWhatAFreshReadGives) {
  for (const Reading& r : kReadings) {
    SCOPED_TRACE(r.name);
    sieve::testing::useRunsOfLines(r.runsAllowed);
    st_.source.srcFile.seek(0);
    SessionCursor cursor(st_, stops_, SessionCursor::linesBackFor(-7));
    Lines first;
    cursor.goTo(21);
    cursor.readBody(15, first, r.runs, PastEnd::kEmptyLines);
    for (const int back : {30, 22, 3}) {  // in the ring, at its edge, before it
      SCOPED_TRACE(back);
      cursor.goToAfterRead(back);
      EXPECT_EQ(cursor.lastLine().text, "l" + std::to_string(back - 1));
      Lines again;
      cursor.readBody(3, again, r.runs, PastEnd::kEmptyLines);
      EXPECT_EQ(again.got, expected(back, back + 2));
      cursor.goTo(36);
    }
  }
}

TEST_F(SessionCursorTest, ASinkStopsTheReadAndTheNextReadGoesOn) {
  for (const Reading& r : kReadings) {
    SCOPED_TRACE(r.name);
    sieve::testing::useRunsOfLines(r.runsAllowed);
    st_.source.srcFile.seek(0);
    SessionCursor cursor(st_, stops_, 0);
    Lines some;
    some.most = 2;
    int64_t read = 0;
    EXPECT_EQ(cursor.readBody(10, some, BodyRuns::kNone, PastEnd::kEmptyLines, &read),
              BodyEnd::kSinkStops);
    EXPECT_EQ(some.got, expected(1, 2));
    EXPECT_EQ(some.numbers, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(read, 2);
    EXPECT_EQ(cursor.lastLine().text, "l2");
    Lines rest;
    cursor.readBody(3, rest, r.runs, PastEnd::kEmptyLines);
    EXPECT_EQ(rest.got, expected(3, 5));
  }
}

// A line longer than a kept line comes cut, its text read again where
// needed; the ring still finds the lines after it.
TEST_F(SessionCursorTest, ALineTooLongToKeepComesCut) {
  st_.settings.keptLineLimit = 8;
  SessionCursor cursor(st_, stops_, SessionCursor::linesBackFor(-2));
  cursor.goTo(9);
  int cut = 0;
  class Cut final : public SessionSink {
   public:
    explicit Cut(int& cut) : cut_(cut) {}
    ReadOn run(std::string_view, uint64_t) override { return ReadOn::kYes; }
    ReadOn line(const BodyLine& line) override {
      if (line.kept != nullptr && line.kept->cut) ++cut_;
      return ReadOn::kYes;
    }
    ReadOn pastEnd(int64_t) override { return ReadOn::kYes; }

   private:
    int& cut_;
  } sink(cut);
  EXPECT_EQ(cursor.readBody(100, sink, BodyRuns::kNone, PastEnd::kEmptyLines), BodyEnd::kStopLine);
  EXPECT_EQ(cut, 0);                   // "l9" to "l19" fit
  EXPECT_TRUE(cursor.lastLine().cut);  // the date line does not
  cursor.goToAfterRead(20);
  EXPECT_EQ(cursor.lastLine().text, "l19");
}

// Past the end: the export takes each read as an empty line that meets no
// stop test; the displays read it as a line, and an end mark that holds in
// an empty text stops the body there.
TEST_F(SessionCursorTest, ReadsPastTheEndAsEmptyLinesOrAsLines) {
  const StopTest emptyStops({}, Encoding::kWindows1251,
                            std::make_shared<TermTest>("^$", Encoding::kWindows1251, false, true));
  for (const Reading& r : kReadings) {
    SCOPED_TRACE(r.name);
    sieve::testing::useRunsOfLines(r.runsAllowed);
    for (const PastEnd past : {PastEnd::kEmptyLines, PastEnd::kReadAsLines}) {
      st_.source.srcFile.seek(0);
      SessionCursor cursor(st_, emptyStops, 0);
      cursor.goTo(39);
      Lines body;
      int64_t read = 0;
      const BodyEnd end = cursor.readBody(5, body, r.runs, past, &read);
      if (past == PastEnd::kEmptyLines) {
        EXPECT_EQ(end, BodyEnd::kCount);
        EXPECT_EQ(body.got, expected(39, 43));
        EXPECT_EQ(read, 5);
      } else {
        EXPECT_EQ(end, BodyEnd::kStopLine);
        EXPECT_EQ(body.got, expected(39, 40));
        EXPECT_EQ(read, 3);
        EXPECT_EQ(cursor.lastLine().text, "");
      }
    }
  }
}

}  // namespace
}  // namespace sieve
