/*
 * Exercises TextChannel on real files in temporary folders: how bytes split into lines, how
 * counting and seeking agree with reading, what bytes a write leaves, and which IoError codes
 * failures carry. A channel is bound to a path, then opened, used and closed. passLines gives the
 * lines of an end-tested pass, which the counting test takes as its reference; failCode turns a
 * thrown IoError into its number. The full-disk cases need Linux's /dev/full, and the descriptor
 * test lowers a limit of the whole process.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "session/channel.h"
#include "session/error.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::TempDir;

// Lines an end-test driven pass reads from `bytes`.
std::vector<std::string> passLines(const TempDir& dir, const std::string& bytes) {
  TextChannel ch;
  ch.bind(dir.write("in.txt", bytes));
  ch.openRead();
  std::vector<std::string> lines;
  std::string line;
  // The end test comes before each read, so an empty file gives no lines at all rather than one
  // empty line.
  while (!ch.atEnd()) {
    ch.readLine(line);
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

TEST(ChannelLines, PassDrivenByEndTest) {
  const std::string big(1000, 'x');
  // Literals are split after \x1A where a hex digit follows, since the escape would swallow it. A
  // 0x1A inside a line hides the rest of that line only, so "ef" is still read after "ab"; a
  // second one on the same line ends the pass.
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

TEST(ChannelLines, CountedReadsGoPastEndOfTextAndEnd) {
  TempDir dir;
  TextChannel ch;
  ch.bind(dir.write("in.txt", "a\n\x1A" "junk\r\nb\n"));
  ch.openRead();
  // The old text must be replaced, not appended to. Reads that ignore atEnd() step over the 0x1A
  // line, which comes back empty with "junk" dropped, then give "b", and past the end of the file
  // give empty lines instead of an error.
  std::string line = "stale";
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) {
    ch.readLine(line);
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "", "b", "", ""}));
  EXPECT_TRUE(ch.atEnd());
  ch.close();
}

TEST(ChannelLines, LineLongerThanTheBuffer) {
  TempDir dir;
  // At more than twice the buffer's size the line cannot be held in one filling, so it has to be
  // joined from several pieces.
  const std::string huge(TextChannel::kBufferSize * 2 + 17, 'q');
  EXPECT_EQ(passLines(dir, "a\r\n" + huge + "\r\nb"), (std::vector<std::string>{"a", huge, "b"}));
}

TEST(ChannelLines, CrLfSplitAcrossBuffers) {
  TempDir dir;
  // With kBufferSize - 1 bytes before it, the CR is the last byte of the first buffer and the LF
  // the first of the next. The pair must still count as one break.
  const std::string first(TextChannel::kBufferSize - 1, 'x');
  EXPECT_EQ(passLines(dir, first + "\r\nz\n"), (std::vector<std::string>{first, "z"}));
}

TEST(ChannelCount, CountsLikeThePassAndKeepsTheLastLine) {
  const std::vector<std::string> sources = {
      "", "\r\n", "a\r\nb", "a\nb\n\n", "a\n\x1A" "b\n", "ab\x1A" "c\nd\n",
      "ab\x1A" "c\x1A" "d\n", std::string(TextChannel::kBufferSize + 5, 'y') + "\nlast",
  };
  for (const std::string& src : sources) {
    TempDir dir;
    const std::vector<std::string> lines = passLines(dir, src);
    TextChannel ch;
    // passLines has left in.txt in this folder, so the count runs over the same bytes.
    ch.bind(dir.file("in.txt"));
    ch.openRead();
    // Shows that a count of 0 leaves the argument alone, while otherwise it receives the last line
    // counted.
    std::string last = "untouched";
    EXPECT_EQ(ch.countLinesToEnd(last), static_cast<int64_t>(lines.size())) << src.size();
    EXPECT_EQ(last, lines.empty() ? "untouched" : lines.back());
    EXPECT_TRUE(ch.atEnd());
    ch.close();
  }
}

TEST(ChannelPosition, SeekResumesAtALineStart) {
  TempDir dir;
  TextChannel ch;
  ch.bind(dir.write("in.txt", "one\r\ntwo\r\nthree\r\n"));
  ch.openRead();
  std::string line;
  ch.readLine(line);
  // tell() gives the offset of the next unread line, whatever has been buffered beyond it: "one"
  // and its CR LF take 5 bytes.
  const uint64_t second = ch.tell();
  EXPECT_EQ(second, 5u);
  ch.readLine(line);
  ch.readLine(line);
  ch.seek(second);
  ch.readLine(line);
  EXPECT_EQ(line, "two");
}

TEST(ChannelWrite, LinesEndWithCrLfAndOpeningEmptiesTheFile) {
  TempDir dir;
  // Longer than the 10 bytes written below, so a tail of it would show if opening did not
  // truncate.
  const std::string path = dir.write("out.txt", "old contents that must go");
  TextChannel ch;
  ch.bind(path);
  ch.openWrite();
  ch.writeLine("a");
  ch.writeLine("");
  // The explicit length keeps the NUL in the string; both it and 0xE0 must reach the file
  // unchanged.
  ch.writeLine(std::string("\xe0\0b", 3));
  ch.close();
  EXPECT_EQ(testing::readFile(path), std::string("a\r\n\r\n\xe0\0b\r\n", 10));
}

TEST(ChannelWrite, LargeOutputGoesThroughTheBuffer) {
  TempDir dir;
  TextChannel ch;
  ch.bind(dir.file("out.txt"));
  ch.openWrite();
  const std::string line(1000, 'w');
  for (int i = 0; i < 1000; ++i) ch.writeLine(line);
  const std::string huge(TextChannel::kBufferSize * 3, 'h');
  ch.writeLine(huge);
  ch.close();
  // Each of the 1000 lines takes 1000 bytes and a CR LF, 1002 in all; the huge line adds its own
  // length and 2.
  EXPECT_EQ(testing::readFile(dir.file("out.txt")).size(), 1000u * 1002 + huge.size() + 2);
}

// Returns the code of the IoError that `op` throws, or 0 when it returns normally. Other
// exceptions pass through and fail the test.
int failCode(const std::function<void()>& op) {
  try {
    op();
  } catch (const IoError& e) {
    return e.code();
  }
  return 0;
}

TEST(ChannelErrors, CodesAndMessages) {
  TempDir dir;
  TextChannel ch;
  ch.bind(dir.file("missing.txt"));
  EXPECT_EQ(failCode([&] { ch.openRead(); }), 2);
  ch.bind(dir.file("no-such-folder/x.txt"));
  EXPECT_EQ(failCode([&] { ch.openRead(); }), 2);
  // Opening for writing creates a file but not its folder, so this is "not found" as well.
  EXPECT_EQ(failCode([&] { ch.openWrite(); }), 2);
  ch.bind("");
  EXPECT_EQ(failCode([&] { ch.openRead(); }), 2);
  ch.bind(dir.path().string());
  EXPECT_EQ(failCode([&] { ch.openRead(); }), 5);
  EXPECT_EQ(failCode([&] { ch.openWrite(); }), 5);
  ch.bind(dir.write("a.txt", "x"));
  // Binding alone does not open: closing fails with 103 here just as on a channel never bound.
  EXPECT_EQ(failCode([&] { ch.close(); }), 103);
  TextChannel never;
  EXPECT_EQ(failCode([&] { never.close(); }), 103);

  EXPECT_EQ(IoError(2).what(), std::string("File not found"));
  EXPECT_EQ(IoError(3).what(), std::string("Invalid filename"));
  EXPECT_EQ(IoError(4).what(), std::string("Too many open files"));
  EXPECT_EQ(IoError(5).what(), std::string("File access denied"));
  EXPECT_EQ(IoError(100).what(), std::string("Read beyond end of file"));
  EXPECT_EQ(IoError(101).what(), std::string("Disk full"));
  EXPECT_EQ(IoError(106).what(), std::string("Invalid numeric input"));
  // Codes without a text of their own fall back to their number.
  EXPECT_EQ(IoError(103).what(), std::string("I/O error 103"));
  EXPECT_EQ(IoError(32).what(), std::string("I/O error 32"));
}

// The command-line tool names the file a failure concerns; the error carries
// the path the channel was bound to, and says when it was a folder.
TEST(ChannelErrors, NameTheFileTheyConcern) {
  TempDir dir;
  const std::string missing = dir.file("missing.txt");
  const std::string folder = dir.path().string();
  const std::string full = dir.file("full.txt");
  // Writes to /dev/full fail for lack of space. The link gives the device a name in the folder,
  // and the error must report that bound name, not the link's target.
  ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
  struct Case {
    std::string path;
    std::function<void(TextChannel&)> op;
    int code;
    bool isFolder;
  };
  const Case cases[] = {
      {missing, [](TextChannel& ch) { ch.openRead(); }, 2, false},
      {folder, [](TextChannel& ch) { ch.openRead(); }, 5, true},
      {folder, [](TextChannel& ch) { ch.openWrite(); }, 5, true},
      {full, [](TextChannel& ch) { ch.openWrite(); ch.writeLine("x"); ch.close(); }, 101, false},
      {missing, [](TextChannel& ch) { ch.close(); }, 103, false},
  };
  for (const Case& c : cases) {
    TextChannel ch;
    ch.bind(c.path);
    try {
      c.op(ch);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code) << c.path;
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(e.isFolder(), c.isFolder) << c.path;
      EXPECT_EQ(e.message(), ioErrorMessage(c.code)) << "the path stays out of the message";
    }
  }
}

TEST(ChannelErrors, DiskFullOnCloseAndOnWrite) {
  TempDir dir;
  const std::string small = dir.file("small.txt");
  const std::string large = dir.file("large.txt");
  ASSERT_EQ(::symlink("/dev/full", small.c_str()), 0);
  ASSERT_EQ(::symlink("/dev/full", large.c_str()), 0);
  TextChannel ch;
  ch.bind(small);
  ch.openWrite();
  // The line only reaches the buffer, so the full disk is first noticed when close() writes it
  // out.
  ch.writeLine("fits the buffer");
  EXPECT_EQ(failCode([&] { ch.close(); }), 101);
  EXPECT_TRUE(ch.isOpen()) << "a failed close leaves the channel open";

  TextChannel big;
  big.bind(large);
  big.openWrite();
  EXPECT_EQ(failCode([&] {
              // About a million bytes are offered and close() is not called, so the error has to
              // come from writeLine itself.
              for (int i = 0; i < 1000; ++i) big.writeLine(std::string(1000, 'z'));
            }),
            101);
}

TEST(ChannelErrors, AccessDenied) {
  // Mode 0 shuts out even the file's owner, but root bypasses permission checks, so the open would
  // succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied access";
  TempDir dir;
  const std::string path = dir.write("locked.txt", "x");
  ::chmod(path.c_str(), 0);
  TextChannel ch;
  ch.bind(path);
  EXPECT_EQ(failCode([&] { ch.openRead(); }), 5);
}

TEST(ChannelErrors, TooManyOpenFiles) {
  TempDir dir;
  const std::string path = dir.write("a.txt", "x");
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  // Only the soft limit is lowered; a process may raise it again up to the hard limit without
  // privileges.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  // Takes descriptors until open() fails, which leaves none for the channel.
  for (int fd; (fd = ::open(path.c_str(), O_RDONLY)) >= 0;) held.push_back(fd);
  TextChannel ch;
  ch.bind(path);
  // The code is kept and compared only after the descriptors are closed and the limit is restored,
  // so that a failure cannot leave later tests short of descriptors.
  const int code = failCode([&] { ch.openRead(); });
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
}

TEST(ChannelRebind, PendingOutputIsWrittenWhenTheChannelIsBoundAgain) {
  TempDir dir;
  TextChannel ch;
  ch.bind(dir.file("left-open.txt"));
  ch.openWrite();
  ch.writeLine("kept");
  ch.bind(dir.file("next.txt"));  // as after a command that failed midway
  // No close() was called, so bind() itself must have written out the buffered line.
  EXPECT_EQ(testing::readFile(dir.file("left-open.txt")), "kept\r\n");
  ch.openWrite();  // the same name can be opened again at once
  ch.close();
}

}  // namespace
}  // namespace sieve
