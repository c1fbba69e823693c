// A source of more than 2^31 bytes: line numbers still fit 32 bits, byte
// offsets do not. Made here in a temporary folder (about 2.2 GB) and removed
// afterwards; the CTest label "large" leaves it out where the disk is short.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/faults/fault_support.h"
#include "tests/harness.h"

namespace sieve::testing {
namespace {

constexpr int64_t kLineBytes = 64;  // every line, CR LF included
// Line kBeyond starts at byte 2^31; the source runs a million lines past it.
constexpr int64_t kBeyond = (int64_t{1} << 31) / kLineBytes + 1;
constexpr int64_t kLines = kBeyond + 1000000;
// Session starts, each followed by one body line and an end-mark line.
const std::vector<int64_t> kStarts = {1, kBeyond, kLines - 2};

// Line n's text, padded to its fixed length.
std::string lineText(int64_t n) {
  std::string text;
  for (size_t s = 0; s < kStarts.size(); ++s) {
    const char name = static_cast<char>('A' + s);
    if (n == kStarts[s]) text = std::string("#S session ") + name;
    if (n == kStarts[s] + 1) text = std::string("body ") + name;
    if (n == kStarts[s] + 2) text = "STOP";
  }
  if (text.empty()) text = "filler " + std::to_string(n);
  text.resize(kLineBytes - 2, '.');
  return text;
}

void writeSource(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string block;
  for (int64_t n = 1; n <= kLines; ++n) {
    block += lineText(n);
    block += "\r\n";
    if (block.size() >= (4u << 20) || n == kLines) {
      ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
      block.clear();
    }
  }
  ASSERT_EQ(::close(fd), 0);
}

TEST(LargeSource, MoreThan2GiBInManyLines) {
  Harness h;
  const std::string path = h.dir.file("src.txt");
  writeSource(path);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  h.st.srcPath = path;
  const Fingerprint source = fingerprint(path);
  ASSERT_GT(source.size, uint64_t{1} << 31);

  h.scan("#S session", "STOP");
  EXPECT_EQ(h.st.sessTotal, 3);
  EXPECT_EQ(h.st.lineEnd, kLines + 1);
  EXPECT_EQ(h.st.sessStart[2], kBeyond);
  EXPECT_EQ(h.win.view, (std::vector<std::string>{lineText(1), lineText(2), "", ""}));

  // The session past 2^31 bytes, by the offset too: -1 shows the line
  // before its start-mark line.
  h.win.offset = -1;
  showFirst(h.st, h.win);
  h.win.fields[Field::goToNumber] = "2";
  goTo(h.st, h.win);
  EXPECT_EQ(h.win.view, (std::vector<std::string>{lineText(kBeyond - 1), lineText(kBeyond),
                                                   lineText(kBeyond + 1), "", ""}));
  const std::vector<std::string> second = h.win.view;
  showLast(h.st, h.win);
  EXPECT_EQ(h.win.view.front(), lineText(kLines - 3));

  exportSessions(h.st, h.win);
  std::string exported;
  for (int64_t start : kStarts) {
    exported += lineText(start - 1 < 1 ? start : start - 1) + "\r\n";
    if (start > 1) exported += lineText(start) + "\r\n";
    exported += lineText(start + 1) + "\r\n\r\n\r\n\r\n\r\n";
  }
  EXPECT_EQ(readFile(h.dir.file("src_fil.txt")), exported);

  h.win.fields[Field::deleteText] = "filler";
  writeCleanedCopy(h.st, h.win);
  EXPECT_EQ(h.st.lineEnd, kLines + 1);
  std::string copy;
  for (int64_t start : kStarts) {
    for (int64_t n = start; n < start + 3; ++n) copy += lineText(n) + "\r\n";
  }
  EXPECT_EQ(readFile(h.dir.file("src_bak.txt")), copy);

#ifdef SIEVELINE_CLI
  // The command-line tool reads it as the window does.
  const ToolRun scan = runTool(SIEVELINE_CLI, {"scan", path, "--start", "#S session"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "sessions: 3\nlines: " + std::to_string(kLines) +
                          "\nencoding: windows-1251\n1\t1\n2\t" +
                          std::to_string(kBeyond) + "\n3\t" + std::to_string(kLines - 2) + "\n");
  const ToolRun shown = runTool(SIEVELINE_CLI, {"show", path, "--start", "#S session", "--end",
                                                "STOP", "--offset", "-1", "--session", "2"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, joinLines(second, "\n"));
#endif

  EXPECT_EQ(fingerprint(path), source);
}

}  // namespace
}  // namespace sieve::testing
