// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O errors as the reader and the writer raise them: their codes, their
// texts, the path they name, and the failures of a full disk, a denied
// access and too many open files; the error box's text.
#include "io/error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/line_writer.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::TempDir;

// Turns an operation's outcome into a number that can be compared: the error's code, or 0 when
// nothing was thrown. Exceptions of other types pass through and fail the test.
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
  // Both lambdas reuse one reader and one writer, so each open here also follows the failed opens
  // before it.
  const auto readFrom = [&](const std::string& path) { return failCode([&] { in.open(path); }); };
  const auto writeTo = [&](const std::string& path) { return failCode([&] { out.open(path); }); };
  EXPECT_EQ(readFrom(dir.file("missing.txt")), 2);
  EXPECT_EQ(readFrom(dir.file("no-such-folder/x.txt")), 2);
  EXPECT_EQ(writeTo(dir.file("no-such-folder/x.txt")), 2);
  // An empty path reports the same code as a missing file or a missing folder.
  EXPECT_EQ(readFrom(""), 2);
  EXPECT_EQ(readFrom(dir.path().string()), 5);
  EXPECT_EQ(writeTo(dir.path().string()), 5);
  // After nothing but failed opens the channel counts as not open, so closing it gives 103, the
  // same as for the reader below that was not opened at all.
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
  // Codes without a text of their own fall back to "I/O error" and the number, as 103 and 32 do
  // here.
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
         // With a limit of 0 bytes the one line cannot be stored. The case accepts the failure
         // from the write or from the close, since either must name the same path.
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
         // The failed open is swallowed so that the error reaching the test is the one from
         // close(). That error must still name the path, though the file was not opened.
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
      // Reached only when the operation threw nothing. Without it such a case would pass without a
      // check.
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
  // The text and its line end take 17 bytes, over the limit of 4, but they wait in the buffer, so
  // the failure comes only when close() writes them out.
  ch.writeLine("fits the buffer");
  EXPECT_EQ(failCode([&] { ch.close(); }), 101);
  EXPECT_FALSE(ch.isOpen()) << "a failed close drops the new file";
  // The old content survives because the output takes the file's place only after a close that
  // succeeds.
  EXPECT_EQ(testing::readFile(small), "before\r\n");

  LineWriter big;
  big.limitSizeForTests(100000);
  big.open(dir.file("large.txt"));
  EXPECT_EQ(failCode([&] {
              // About a million bytes against a limit of 100000. The lambda does not call close(),
              // so the 101 has to come from a write that empties the buffer.
              for (int i = 0; i < 1000; ++i) big.writeLine(std::string(1000, 'z'));
            }),
            101);
  EXPECT_FALSE(std::filesystem::exists(dir.file("large.txt")));
  // The one entry left is small.txt from the first half of the test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file is left";
}

TEST(FileErrors, AccessDenied) {
  // Root passes the permission check, so the open below would succeed and the test would fail for
  // no good reason.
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
  // Only the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
  // process raise the soft one again at the end.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  // Opens the same file until the process has no descriptor left, keeping each one so it can be
  // closed afterwards.
  for (int fd; (fd = ::open(path.c_str(), O_RDONLY)) >= 0;) held.push_back(fd);
  LineReader ch;
  // The code is kept and checked only after the descriptors are closed and the limit is back, so
  // that reporting a failure, and the tests that follow, have descriptors to work with.
  const int code = failCode([&] { ch.open(path); });
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
}

}  // namespace
}  // namespace sieve
