// SPDX-License-Identifier: GPL-3.0-or-later
// The line rules on the reader's bytes: the lines a pass reads, counted
// reads past the end, lines across the buffer's edges, the count of lines,
// and the parts a file is cut into for the workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/line_rules.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::TempDir;

// Lines an end-test driven pass reads from `bytes`.
std::vector<std::string> passLines(const TempDir& dir, const std::string& bytes) {
  LineReader ch;
  ch.open(dir.write("in.txt", bytes));
  std::vector<std::string> lines;
  std::string line;
  while (!atEnd(ch)) {
    readLine(ch, line);
    lines.push_back(line);
  }
  ch.close();
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(LineRules, PassDrivenByEndTest) {
  const std::string big(1000, 'x');
  const std::vector<LineCase> cases = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf only", "a\nb\n", {"a", "b"}},
      {"no last break", "a\r\nb", {"a", "b"}},
      {"empty file", "", {}},
      {"only crlf", "\r\n", {""}},
      {"two breaks at end", "a\r\n\r\n", {"a", ""}},
      {"lone cr dropped", "a\rb\r\n", {"ab"}},
      {"lone cr at end", "a\r", {"a"}},
      {"cr cr lf", "a\r\r\nb", {"a", "b"}},
      {"nul is text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"0x1A at line start ends the pass",
       "a\n\x1A"
       "b\nc\n",
       {"a"}},
      {"0x1A mid line",
       "ab\x1A"
       "cd\r\nef\n",
       {"ab", "ef"}},
      {"0x1A mid line then 0x1A",
       "ab\x1A"
       "cd\x1A"
       "ef\ngh\n",
       {"ab"}},
      {"0x1A as last byte", "ab\x1A", {"ab"}},
      {"1000-byte line", big + "\r\nz", {big, "z"}},
  };
  for (const LineCase& c : cases) {
    TempDir dir;
    EXPECT_EQ(passLines(dir, c.bytes), c.lines) << c.name;
  }
}

TEST(LineRules, CountedReadsGoPastEndOfTextAndEnd) {
  TempDir dir;
  LineReader ch;
  ch.open(dir.write("in.txt",
                    "a\n\x1A"
                    "junk\r\nb\n"));
  std::string line = "stale";
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) {
    readLine(ch, line);
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "", "b", "", ""}));
  EXPECT_TRUE(atEnd(ch));
  ch.close();
}

TEST(LineRules, LineLongerThanTheBuffer) {
  TempDir dir;
  const std::string huge(LineReader::kBlockSize * 2 + 17, 'q');
  EXPECT_EQ(passLines(dir, "a\r\n" + huge + "\r\nb"), (std::vector<std::string>{"a", huge, "b"}));
}

TEST(LineRules, CrLfSplitAcrossBuffers) {
  TempDir dir;
  const std::string first(LineReader::kBlockSize - 1, 'x');
  EXPECT_EQ(passLines(dir, first + "\r\nz\n"), (std::vector<std::string>{first, "z"}));
}

TEST(LineCount, CountsLikeThePassAndKeepsTheLastLine) {
  const std::vector<std::string> sources = {
      "",
      "\r\n",
      "a\r\nb",
      "a\nb\n\n",
      "a\n\x1A"
      "b\n",
      "ab\x1A"
      "c\nd\n",
      "ab\x1A"
      "c\x1A"
      "d\n",
      std::string(LineReader::kBlockSize + 5, 'y') + "\nlast",
  };
  for (const std::string& src : sources) {
    TempDir dir;
    const std::vector<std::string> lines = passLines(dir, src);
    LineReader ch;
    ch.open(dir.file("in.txt"));
    uint64_t lastStart = 12345;
    EXPECT_EQ(countLinesToEnd(ch, lastStart), static_cast<int64_t>(lines.size())) << src.size();
    EXPECT_TRUE(atEnd(ch));
    if (lines.empty()) {
      EXPECT_EQ(lastStart, 12345u);
    } else {
      std::string last;
      ch.seek(lastStart);
      readLine(ch, last);
      EXPECT_EQ(last, lines.back());
    }
    ch.close();
  }
}

// A file cut into parts at every offset, each part counted on its own from
// its first line start to the lines that start before its limit: the parts
// add up to the count of the whole, and each begins where the one before
// ended, whatever the buffer.
TEST(LineParts, PartsAtEveryOffsetAddUpToTheWhole) {
  const std::vector<std::string> sources = {
      "a\r\nbb\r\n\r\nccc\n",
      "x\ry\r\nz",
      "\n\n\n",
      "one line only",
      "a\r\nb\x1A"
      "c\r\nd\r\n",
  };
  for (const std::string& src : sources) {
    TempDir dir;
    const int64_t whole = static_cast<int64_t>(passLines(dir, src).size());
    for (const size_t buffer : {size_t{1}, size_t{4}, LineReader::kBlockSize}) {
      for (uint64_t part = 1; part <= src.size(); ++part) {
        LineReader ch(buffer);
        ch.open(dir.file("in.txt"));
        int64_t lines = 0;
        uint64_t end = 0;  // where the part before ended
        for (uint64_t begin = 0; begin < src.size(); begin += part) {
          if (!seekLineStart(ch, begin, begin + part)) {
            // No line starts in the part: the one before read past it.
            EXPECT_GE(end, std::min<uint64_t>(begin + part, src.size())) << src << " part " << part;
            continue;
          }
          if (begin > 0) {
            EXPECT_EQ(ch.offset(), std::max(begin, end)) << src << " part " << part;
          }
          uint64_t last = 0;
          lines += countLinesToEnd(ch, last, begin + part);
          end = ch.offset();
        }
        EXPECT_EQ(lines, whole) << src << " part " << part << " buffer " << buffer;
        ch.close();
      }
    }
  }
}

TEST(LineParts, FirstLineStartAtOrAfter) {
  TempDir dir;
  LineReader ch(2);
  ch.open(dir.write("in.txt", "ab\r\ncd\n\nef"));
  struct Case {
    uint64_t begin, start;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{5, 7}, Case{7, 7}, Case{8, 8}}) {
    EXPECT_TRUE(seekLineStart(ch, c.begin));
    EXPECT_EQ(ch.offset(), c.start) << c.begin;
  }
  // The last line has no break: no line starts after it.
  EXPECT_FALSE(seekLineStart(ch, 9));
  EXPECT_FALSE(seekLineStart(ch, 10));
  // A line start at the limit or past it is not the part's, and nothing past
  // the limit is read for it.
  struct Limited {
    uint64_t begin, limit;
    bool starts;
  };
  for (const Limited c : {Limited{1, 4, false}, Limited{1, 5, true}, Limited{5, 7, false},
                          Limited{5, 8, true}, Limited{3, 3, false}, Limited{0, 1, true}}) {
    EXPECT_EQ(seekLineStart(ch, c.begin, c.limit), c.starts) << c.begin << " " << c.limit;
    if (!c.starts && c.begin < c.limit) {
      EXPECT_LE(ch.offset(), c.limit) << c.begin << " " << c.limit;
    }
  }
  ch.close();
}

// Walking back from a line start: over CR LF and empty lines, further back
// than one read holds (a buffer of 2 bytes and of the usual size), and to
// the file's start when it holds fewer lines than asked for.
TEST(LineParts, TheLineStartSomeLinesBack) {
  TempDir dir;
  const std::string bytes = "ab\r\ncd\n\n" + std::string(70000, 'x') + "\nlast\n";
  const uint64_t longLine = 8, lastLine = longLine + 70001;
  struct Case {
    uint64_t lineStart;
    int64_t back;
    uint64_t start;
    int64_t found;
  };
  const Case cases[] = {
      {4, 1, 0, 1},                // the first line
      {7, 1, 4, 1},                // over a LF alone
      {8, 1, 7, 1},                // an empty line
      {8, 3, 0, 3},                // back to the start exactly
      {8, 5, 0, 3},                // more than the file holds: all it holds
      {lastLine, 1, longLine, 1},  // over a line longer than one read
      {lastLine, 2, 7, 2},
      {lastLine, 9, 0, 4},
      {0, 2, 0, 0},  // the first line has none before it
  };
  for (const size_t buffer : {size_t{2}, LineReader::kBlockSize}) {
    LineReader in(buffer);
    in.open(dir.write("in.txt", bytes));
    for (const Case& c : cases) {
      int64_t found = -1;
      EXPECT_EQ(lineStartBack(in, c.lineStart, c.back, found), c.start)
          << c.lineStart << " back " << c.back << ", buffer " << buffer;
      EXPECT_EQ(found, c.found) << c.lineStart << " back " << c.back << ", buffer " << buffer;
    }
    in.close();
  }
}

TEST(LineParts, LinesBeforeALimit) {
  const std::string lines = "ab\r\ncd\n\nef\n";  // at offset 100
  struct Case {
    uint64_t limit;
    size_t length;
  };
  for (const Case c : {Case{0, 0}, Case{100, 0}, Case{101, 4}, Case{104, 4}, Case{105, 7},
                       Case{107, 7}, Case{108, 8}, Case{109, 11}, Case{111, 11}, Case{500, 11}}) {
    EXPECT_EQ(linesBefore(lines, 100, c.limit), c.length) << c.limit;
  }
}

}  // namespace
}  // namespace sieve
