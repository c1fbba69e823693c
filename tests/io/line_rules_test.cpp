// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/error.h"
#include "io/line_reader.h"
#include "io/line_rules.h"
#include "io/line_writer.h"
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
      {"0x1A at line start ends the pass", "a\n\x1A" "b\nc\n", {"a"}},
      {"0x1A mid line", "ab\x1A" "cd\r\nef\n", {"ab", "ef"}},
      {"0x1A mid line then 0x1A", "ab\x1A" "cd\x1A" "ef\ngh\n", {"ab"}},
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
  ch.open(dir.write("in.txt", "a\n\x1A" "junk\r\nb\n"));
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
      "", "\r\n", "a\r\nb", "a\nb\n\n", "a\n\x1A" "b\n", "ab\x1A" "c\nd\n",
      "ab\x1A" "c\x1A" "d\n", std::string(LineReader::kBlockSize + 5, 'y') + "\nlast",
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
      "a\r\nbb\r\n\r\nccc\n", "x\ry\r\nz", "\n\n\n", "one line only", "a\r\nb\x1A" "c\r\nd\r\n",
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
          if (begin > 0) EXPECT_EQ(ch.offset(), std::max(begin, end)) << src << " part " << part;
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
  for (const Case c : {Case{0, 0}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{5, 7}, Case{7, 7},
                       Case{8, 8}}) {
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
    if (!c.starts && c.begin < c.limit) EXPECT_LE(ch.offset(), c.limit) << c.begin << " " << c.limit;
  }
  ch.close();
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

TEST(ReaderPosition, SeekResumesAtALineStart) {
  TempDir dir;
  LineReader ch;
  ch.open(dir.write("in.txt", "one\r\ntwo\r\nthree\r\n"));
  std::string line;
  readLine(ch, line);
  const uint64_t second = ch.offset();
  EXPECT_EQ(second, 5u);
  readLine(ch, line);
  readLine(ch, line);
  ch.seek(second);
  readLine(ch, line);
  EXPECT_EQ(line, "two");
}

TEST(LineWriterOutput, LinesEndWithCrLfAndOpeningEmptiesTheFile) {
  TempDir dir;
  const std::string path = dir.write("out.txt", "old contents that must go");
  LineWriter ch;
  ch.open(path);
  ch.writeLine("a");
  ch.writeLine("");
  ch.writeLine(std::string("\xe0\0b", 3));
  ch.close();
  EXPECT_EQ(testing::readFile(path), std::string("a\r\n\r\n\xe0\0b\r\n", 10));
}

TEST(LineWriterOutput, LargeOutputGoesThroughTheBuffer) {
  TempDir dir;
  LineWriter ch;
  ch.open(dir.file("out.txt"));
  const std::string line(1000, 'w');
  for (int i = 0; i < 1000; ++i) ch.writeLine(line);
  const std::string huge(LineReader::kBlockSize * 3, 'h');
  ch.writeLine(huge);
  ch.close();
  EXPECT_EQ(testing::readFile(dir.file("out.txt")).size(), 1000u * 1002 + huge.size() + 2);
}

int failCode(const std::function<void()>& op) {
  try {
    op();
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

TEST(FileErrors, CodesAndMessages) {
  TempDir dir;
  LineReader in;
  LineWriter out;
  const auto readFrom = [&](const std::string& path) { return failCode([&] { in.open(path); }); };
  const auto writeTo = [&](const std::string& path) { return failCode([&] { out.open(path); }); };
  EXPECT_EQ(readFrom(dir.file("missing.txt")), 2);
  EXPECT_EQ(readFrom(dir.file("no-such-folder/x.txt")), 2);
  EXPECT_EQ(writeTo(dir.file("no-such-folder/x.txt")), 2);
  EXPECT_EQ(readFrom(""), 2);
  EXPECT_EQ(readFrom(dir.path().string()), 5);
  EXPECT_EQ(writeTo(dir.path().string()), 5);
  EXPECT_EQ(failCode([&] { in.close(); }), 103);
  EXPECT_EQ(failCode([&] { out.close(); }), 103);
  LineReader never;
  EXPECT_EQ(failCode([&] { never.close(); }), 103);
  // Sources that are no regular files are refused at once: a FIFO without a
  // writer would block the open, a device's reads may never end.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readFrom(fifo), 202);
  EXPECT_EQ(readFrom("/dev/zero"), 202);
  EXPECT_EQ(IoError(202).message(), "Not a regular file");

  EXPECT_EQ(IoError(2).what(), std::string("File not found"));
  EXPECT_EQ(IoError(3).what(), std::string("Invalid filename"));
  EXPECT_EQ(IoError(4).what(), std::string("Too many open files"));
  EXPECT_EQ(IoError(5).what(), std::string("File access denied"));
  EXPECT_EQ(IoError(100).what(), std::string("Read beyond end of file"));
  EXPECT_EQ(IoError(101).what(), std::string("Disk full"));
  EXPECT_EQ(IoError(106).what(), std::string("Invalid numeric input"));
  EXPECT_EQ(IoError(103).what(), std::string("I/O error 103"));
  EXPECT_EQ(IoError(32).what(), std::string("I/O error 32"));
}

// The command-line tool names the file a failure concerns; the error carries
// the path the channel was bound to, and says when it was a folder.
TEST(FileErrors, NameTheFileTheyConcern) {
  TempDir dir;
  const std::string missing = dir.file("missing.txt");
  const std::string folder = dir.path().string();
  const std::string full = dir.file("full.txt");
  struct Case {
    std::string path;
    std::function<void(const std::string&)> op;
    int code;
    bool isFolder;
  };
  const Case cases[] = {
      {missing, [](const std::string& p) { LineReader().open(p); }, 2, false},
      {folder, [](const std::string& p) { LineReader().open(p); }, 5, true},
      {folder, [](const std::string& p) { LineWriter().open(p); }, 5, true},
      {full,
       [](const std::string& p) {
         LineWriter w;
         w.limitSizeForTests(0);
         w.open(p);
         w.writeLine("x");
         w.close();
       },
       101, false},
      {missing,
       [](const std::string& p) {
         LineReader r;
         try {
           r.open(p);
         } catch (const IoError&) {
         }
         r.close();
       },
       103, false},
  };
  for (const Case& c : cases) {
    try {
      c.op(c.path);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code) << c.path;
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(e.isFolder(), c.isFolder) << c.path;
      EXPECT_EQ(e.message(), ioErrorMessage(c.code)) << "the path stays out of the message";
    }
  }
}

TEST(FileErrors, DiskFullOnCloseAndOnWrite) {
  TempDir dir;
  const std::string small = dir.write("small.txt", "before\r\n");
  LineWriter ch;
  ch.limitSizeForTests(4);
  ch.open(small);
  ch.writeLine("fits the buffer");
  EXPECT_EQ(failCode([&] { ch.close(); }), 101);
  EXPECT_FALSE(ch.isOpen()) << "a failed close drops the new file";
  EXPECT_EQ(testing::readFile(small), "before\r\n");

  LineWriter big;
  big.limitSizeForTests(100000);
  big.open(dir.file("large.txt"));
  EXPECT_EQ(failCode([&] {
              for (int i = 0; i < 1000; ++i) big.writeLine(std::string(1000, 'z'));
            }),
            101);
  EXPECT_FALSE(std::filesystem::exists(dir.file("large.txt")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file is left";
}

TEST(FileErrors, AccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied access";
  TempDir dir;
  const std::string path = dir.write("locked.txt", "x");
  ::chmod(path.c_str(), 0);
  LineReader ch;
  EXPECT_EQ(failCode([&] { ch.open(path); }), 5);
}

TEST(FileErrors, TooManyOpenFiles) {
  TempDir dir;
  const std::string path = dir.write("a.txt", "x");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = ::open(path.c_str(), O_RDONLY)) >= 0;) held.push_back(fd);
  LineReader ch;
  const int code = failCode([&] { ch.open(path); });
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
}

TEST(WriterReopen, AFileLeftUnfinishedIsDroppedWhenTheWriterIsOpenedAgain) {
  TempDir dir;
  const std::string path = dir.write("left-open.txt", "as it was\r\n");
  LineWriter ch;
  ch.open(path);
  ch.writeLine("never finished");
  ch.open(dir.file("next.txt"));  // as after a command that failed midway
  EXPECT_EQ(testing::readFile(path), "as it was\r\n");
  ch.close();
  EXPECT_EQ(testing::readFile(dir.file("next.txt")), "");
}

}  // namespace
}  // namespace sieve
