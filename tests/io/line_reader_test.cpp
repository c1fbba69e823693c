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
