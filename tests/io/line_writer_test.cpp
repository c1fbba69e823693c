// SPDX-License-Identifier: GPL-3.0-or-later
// The writer: lines end with CR LF through the buffer; the output in
// blocks; a file left unfinished is dropped when the writer opens again.
// What replacing a file whole means is tests/io/replacing_file_test.cpp's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/error.h"
#include "io/line_reader.h"
#include "io/line_writer.h"
#include "io/temp_files.h"
#include "tests/fixtures.h"

namespace sieve {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// In blocks: every byte goes to the sink in order, a buffer at a time and the
// rest at close, and the writer goes on in the buffer the sink leaves it;
// writeBlock goes through the blocks too. No file is made.
TEST(Blocks, TheOutputGoesToTheSinkInOrder) {
  LineWriter out(4);
  std::string got;
  std::vector<size_t> sizes;
  out.openBlocks([&](std::vector<char>& block) {
    got.append(block.data(), block.size());
    sizes.push_back(block.size());
    std::vector<char>().swap(block);  // an empty vector in exchange
  });
  EXPECT_TRUE(out.isOpen());
  out.writeLine("abcdef");
  out.write("xy");
  out.writeBlock("0123456789");
  out.close();
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(got, "abcdef\r\nxy0123456789");
  for (const size_t n : sizes) EXPECT_LE(n, 4u);
}

// writeBlock on a file: the pending bytes first, then the block as it
// stands.
TEST(Blocks, AFileTakesABlockAfterWhatIsPending) {
  TempDir dir;
  const std::string path = (dir.path() / "out.txt").string();
  LineWriter out(8);
  out.open(path);
  out.write("ab");
  out.writeBlock(std::string(100, 'z'));
  out.writeLine("c");
  out.close();
  EXPECT_EQ(readFile(path), "ab" + std::string(100, 'z') + "c\r\n");
}

// copyBlock on a file: the same bytes, through the buffer, in the order
// written, whether a block is smaller than the buffer, fills it exactly or
// spans it many times.
TEST(Blocks, ABlockCopiedIsWrittenInItsPlace) {
  TempDir dir;
  const std::string path = (dir.path() / "out.txt").string();
  LineWriter out(8);
  out.open(path);
  out.write("ab");
  out.copyBlock("cdefgh");
  out.copyBlock(std::string(100, 'z'));
  out.writeLine("c");
  out.copyBlock("");
  out.close();
  EXPECT_EQ(readFile(path), "abcdefgh" + std::string(100, 'z') + "c\r\n");
}

// A sink that fails leaves the writer whole: it may be discarded and opened
// on a file again.
TEST(Blocks, AFailingSinkLeavesTheWriterUsable) {
  LineWriter out(2);
  out.openBlocks([](std::vector<char>&) { throw std::runtime_error("no room"); });
  EXPECT_THROW(out.write("abc"), std::runtime_error);
  out.discard();
  EXPECT_FALSE(out.isOpen());
  TempDir dir;
  const std::string path = (dir.path() / "out.txt").string();
  out.open(path);
  out.write("abcde");
  out.close();
  EXPECT_EQ(readFile(path), "abcde");
}

// Bytes held: kept, they go on as written; dropped, as if never written;
// neither leaves the writer before, though they fill the buffer many times,
// and what came before them goes on meanwhile, so that a block ends where
// the holding began. On a file and in blocks; writeBlock and close while
// bytes are held too.
TEST(HeldBytes, KeptAsWrittenOrDroppedWhole) {
  struct Case {
    const char* name;
    bool keep;
    bool blocks;
  };
  for (const Case c : {Case{"kept, a file", true, false}, Case{"dropped, a file", false, false},
                       Case{"kept, blocks", true, true}, Case{"dropped, blocks", false, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = (dir.path() / "out.txt").string();
    LineWriter out(8);
    std::string got;
    std::vector<std::string> blocks;
    if (c.blocks) {
      out.openBlocks(
          [&](std::vector<char>& block) { blocks.emplace_back(block.data(), block.size()); });
    } else {
      out.open(path);
    }
    const auto written = [&] {
      if (c.blocks) {
        std::string all;
        for (const std::string& b : blocks) all += b;
        return all;
      }
      return fs::exists(path) ? readFile(path) : std::string();
    };
    out.writeLine("abc");  // 5 bytes, before the held ones
    out.hold();
    out.writeLine(std::string(30, 'h'));
    out.writeBlock("block");
    EXPECT_EQ(out.heldBytes(), 37u);
    if (c.blocks) {
      EXPECT_EQ(written(), "abc\r\n");  // what came before went on, alone
    }
    if (c.keep) {
      out.keepHeld();
    } else {
      out.dropHeld();
    }
    EXPECT_EQ(out.heldBytes(), 0u);
    out.writeLine("z");
    out.hold();
    out.write("kept at close");
    out.close();
    EXPECT_EQ(written(), "abc\r\n" + (c.keep ? std::string(30, 'h') + "\r\nblock" : "") +
                             "z\r\nkept at close");
  }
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
  EXPECT_EQ(readFile(path), std::string("a\r\n\r\n\xe0\0b\r\n", 10));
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
  EXPECT_EQ(readFile(dir.file("out.txt")).size(), 1000u * 1002 + huge.size() + 2);
}

TEST(WriterReopen, AFileLeftUnfinishedIsDroppedWhenTheWriterIsOpenedAgain) {
  TempDir dir;
  const std::string path = dir.write("left-open.txt", "as it was\r\n");
  LineWriter ch;
  ch.open(path);
  ch.writeLine("never finished");
  ch.open(dir.file("next.txt"));  // as after a command that failed midway
  EXPECT_EQ(readFile(path), "as it was\r\n");
  ch.close();
  EXPECT_EQ(readFile(dir.file("next.txt")), "");
}

}  // namespace
}  // namespace sieve
