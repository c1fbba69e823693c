// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's buffer: what a fill brings and keeps, what consuming and
// seeking do to it, and the reads it tells of.
#include "io/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/line_rules.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

using testing::TempDir;

// A buffer of 4 bytes over "abcdefghij": each fill moves the bytes not yet
// consumed to the front and reads after them; a full buffer reads nothing.
TEST(LineReader, FillKeepsTheUnconsumedBytesAndReadsAfterThem) {
  TempDir dir;
  LineReader r(4);
  r.open(dir.write("in.txt", "abcdefghij"));
  std::vector<uint64_t> told;
  r.watchReads([&told](uint64_t reached) { told.push_back(reached); });
  EXPECT_EQ(r.capacity(), 4u);
  EXPECT_EQ(r.buffered(), "");
  EXPECT_EQ(r.fill(), 4u);
  EXPECT_EQ(r.buffered(), "abcd");
  EXPECT_TRUE(r.full());
  EXPECT_EQ(r.fill(), 0u) << "nothing fits in a full buffer";
  EXPECT_FALSE(r.atFileEnd());
  r.consume(3);
  EXPECT_EQ(r.offset(), 3u);
  EXPECT_EQ(r.buffered(), "d");
  EXPECT_EQ(r.held(), "abcd") << "the consumed bytes stay held until the next fill";
  EXPECT_EQ(r.heldOffset(), 0u);
  EXPECT_EQ(r.fill(), 3u);
  EXPECT_EQ(r.buffered(), "defg");
  EXPECT_EQ(r.heldOffset(), 3u);
  r.consume(4);
  EXPECT_EQ(r.fill(), 3u);
  EXPECT_EQ(r.buffered(), "hij");
  EXPECT_FALSE(r.full());
  EXPECT_EQ(r.fill(), 0u);
  EXPECT_TRUE(r.atFileEnd());
  EXPECT_EQ(told, (std::vector<uint64_t>{4, 7, 10}));
  // A seek within the held bytes reads nothing; one outside them drops them.
  r.seek(8);
  EXPECT_EQ(r.buffered(), "ij");
  r.seek(1);
  EXPECT_EQ(r.buffered(), "");
  EXPECT_FALSE(r.atFileEnd());
  EXPECT_EQ(r.fill(), 4u);
  EXPECT_EQ(r.buffered(), "bcde");
  r.close();
  EXPECT_FALSE(r.isOpen());
  EXPECT_EQ(r.path(), dir.file("in.txt"));
}

// A part of the file read as if it were all of it: offsets from its first
// byte, the end at its last; across a reopen, in a reader attached, and
// the whole file again once asked.
TEST(LineReader, KeptBytesReadAsTheWholeFile) {
  TempDir dir;
  const std::string path = dir.write("in.txt", "0123456789abcdef");
  LineReader r(4);
  r.open(path);
  r.keepBytes(3, 9);
  EXPECT_EQ(r.keptFrom(), 3u);
  EXPECT_EQ(r.fill(), 4u);
  EXPECT_EQ(r.buffered(), "3456");
  r.consume(4);
  EXPECT_EQ(r.offset(), 4u);
  EXPECT_EQ(r.fill(), 2u);
  EXPECT_EQ(r.buffered(), "78");
  EXPECT_EQ(r.fill(), 0u);
  EXPECT_TRUE(r.atFileEnd());
  r.seek(1);
  r.fill();
  EXPECT_EQ(r.buffered(), "4567");
  EXPECT_EQ(r.identity().size, 16) << "the identity is the whole file's";
  LineReader worker(8);
  worker.attach(r);
  worker.seek(2);
  worker.fill();
  EXPECT_EQ(worker.buffered(), "5678");
  r.close();
  r.open(path);
  r.fill();
  EXPECT_EQ(r.buffered(), "3456");
  r.keepBytes(0, UINT64_MAX);
  r.fill();
  EXPECT_EQ(r.buffered(), "0123");
  r.consume(4);
  r.fill();
  EXPECT_EQ(r.buffered(), "4567");
}

// What the reader knows of the open file: its identity, the same as that of
// its path, and all zero once it is closed.
TEST(LineReader, IdentityOfTheOpenFile) {
  TempDir dir;
  const std::string path = dir.write("in.txt", "12345");
  LineReader r;
  EXPECT_EQ(r.identity(), FileIdentity{});
  r.open(path);
  const FileIdentity id = r.identity();
  EXPECT_EQ(id, identityOf(path));
  EXPECT_EQ(id.size, 5);
  EXPECT_NE(id.inode, 0u);
  r.close();
  EXPECT_EQ(r.identity(), FileIdentity{});
  EXPECT_EQ(identityOf(dir.file("missing.txt")), FileIdentity{});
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

}  // namespace
}  // namespace sieve
