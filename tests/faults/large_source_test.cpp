// SPDX-License-Identifier: GPL-3.0-or-later
// A source of more than 2^31 bytes: line numbers still fit 32 bits, byte
// offsets do not. Made here in a temporary folder (about 2.2 GB) and removed
// afterwards; the CTest label "large" leaves it out where the disk is short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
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
  h.st.source.srcPath = path;
  const Fingerprint source = fingerprint(path);
  ASSERT_GT(source.size, uint64_t{1} << 31);

  h.scan("#S session", "STOP");
  EXPECT_EQ(h.st.table.sessTotal, 3);
  EXPECT_EQ(h.st.table.lineEnd, kLines + 1);
  EXPECT_EQ(h.st.table.sessStart[2], kBeyond);
  EXPECT_EQ(h.win.view, (std::vector<std::string>{lineText(1), lineText(2), "", ""}));

  // The session past 2^31 bytes, by the offset too: -1 shows the line
  // before its start-mark line.
  h.win.offset = -1;
  showFirst(h.st, h.win);
  h.win.fields[Field::kGoToNumber] = "2";
  goTo(h.st, h.win, h.win.entered(Field::kGoToNumber));
  EXPECT_EQ(h.win.view, (std::vector<std::string>{lineText(kBeyond - 1), lineText(kBeyond),
                                                  lineText(kBeyond + 1), "", ""}));
  const std::vector<std::string> second = h.win.view;
  showLast(h.st, h.win);
  EXPECT_EQ(h.win.view.front(), lineText(kLines - 3));

  exportSessions(h.st, h.win, h.win.startMarkField());
  std::string exported;
  for (int64_t start : kStarts) {
    exported += lineText(start - 1 < 1 ? start : start - 1) + "\r\n";
    if (start > 1) exported += lineText(start) + "\r\n";
    exported += lineText(start + 1) + "\r\n\r\n\r\n\r\n\r\n";
  }
  EXPECT_EQ(readFile(h.dir.file("src_fil.txt")), exported);

  h.win.fields[Field::kDeleteText] = "filler";
  writeCleanedCopy(h.st, h.win, h.win.criteria());
  EXPECT_EQ(h.st.table.lineEnd, kLines + 1);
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
                          "\nencoding: windows-1251\n1\t1\n2\t" + std::to_string(kBeyond) +
                          "\n3\t" + std::to_string(kLines - 2) + "\n");
  const ToolRun shown = runTool(SIEVELINE_CLI, {"show", path, "--start", "#S session", "--end",
                                                "STOP", "--offset", "-1", "--session", "2"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, joinLines(second, "\n"));
#endif

  EXPECT_EQ(fingerprint(path), source);
}

// A line of more than 2 GiB: every command gives the bytes it gives for the
// same file with a short line in its place, and no command holds the line
// (the view's bytes go into a fingerprint here, not into memory).
class FingerprintWindow : public FakeWindow {
 public:
  FingerprintBuilder shown;
  void clearView() override { shown = FingerprintBuilder(); }
  void appendViewPiece(std::string_view piece) override { shown.add(piece); }
  void appendViewLine(std::string_view line) override { shown.add(line).add("\n"); }
};

constexpr uint64_t kLong = (uint64_t{1} << 31) + 5;  // the long line's run of 'x'
constexpr size_t kShort = 7;                         // and in its short stand-in

// The fingerprint of `bytes`, a file of the short stand-in, with each run of
// kShort 'x' made kLong long: what the same file with the long line holds.
Fingerprint lengthened(std::string_view bytes) {
  FingerprintBuilder b;
  const std::string run(kShort, 'x');
  for (size_t at; (at = bytes.find(run)) != std::string_view::npos;) {
    b.add(bytes.substr(0, at)).addRepeated('x', kLong);
    bytes.remove_prefix(at + kShort);
  }
  return b.add(bytes).result();
}

void writeLong(const std::string& path, const std::string& before, const std::string& after) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
  const std::string block(size_t{4} << 20, 'x');
  for (uint64_t left = kLong; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    ASSERT_EQ(::write(fd, block.data(), n), static_cast<ssize_t>(n));
    left -= n;
  }
  ASSERT_EQ(::write(fd, after.data(), after.size()), static_cast<ssize_t>(after.size()));
  ASSERT_EQ(::close(fd), 0);
}

TEST(LargeSource, ALineOfMoreThan2GiB) {
  struct Case {
    const char* name;
    std::string before, after;  // the bytes around the run of 'x'
    std::string delText;
  };
  const std::vector<Case> cases = {
      {"among short lines", "#S ", "\r\nz #S\r\nafter\r\n", "after"},
      {"the whole file, no line break", "#S ", "", "zzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The short stand-in, through the engine: what every command gives.
    Harness small;
    small.source(c.before + std::string(kShort, 'x') + c.after);
    small.win.fields[Field::kDeleteText] = c.delText;
    small.scan("#S");
    const std::string firstView = joinLines(small.win.view, "\n");
    const int64_t sessions = small.st.table.sessTotal, lineEnd = small.st.table.lineEnd;
    showLast(small.st, small.win);
    const std::string lastView = joinLines(small.win.view, "\n");
    exportSessions(small.st, small.win, small.win.startMarkField());
    writeCleanedCopy(small.st, small.win, small.win.criteria());
    const std::string exported = readFile(small.dir.file("src_fil.txt"));
    const std::string copy = readFile(small.dir.file("src_bak.txt"));

    TempDir dir;
    const std::string path = dir.file("src.txt");
    writeLong(path, c.before, c.after);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Fingerprint source = lengthened(readFile(small.st.source.srcPath));
    ASSERT_EQ(fingerprint(path), source);
    {
      WorkingState st;
      FingerprintWindow win;
      st.source.srcPath = path;
      st.source.workDir = dir.path().string();
      win.fields[Field::kStartMark] = "#S";
      win.fields[Field::kDeleteText] = c.delText;
      takeStartMark(st, win.entered(Field::kStartMark));
      scan(st, win, win.startMarkField());
      EXPECT_EQ(st.table.sessTotal, sessions);
      EXPECT_EQ(st.table.lineEnd, lineEnd);
      EXPECT_EQ(win.shown.result(), lengthened(firstView));
      showLast(st, win);
      EXPECT_EQ(win.shown.result(), lengthened(lastView));
      exportSessions(st, win, win.startMarkField());
      EXPECT_EQ(fingerprint(dir.file("src_fil.txt")), lengthened(exported));
      writeCleanedCopy(st, win, win.criteria());
      EXPECT_EQ(fingerprint(dir.file("src_bak.txt")), lengthened(copy));
      EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
      std::filesystem::remove(dir.file("src_fil.txt"));
      std::filesystem::remove(dir.file("src_bak.txt"));
    }

#ifdef SIEVELINE_CLI
    ToolOptions toFile;
    toFile.outPath = dir.file("stdout");
    const ToolRun scanned = runTool(SIEVELINE_CLI, {"scan", path, "--start", "#S"});
    EXPECT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_EQ(scanned.out,
              runTool(SIEVELINE_CLI, {"scan", small.st.source.srcPath, "--start", "#S"}).out);
    for (const auto& [pick, view] : {std::pair{"--first", &firstView}, {"--last", &lastView}}) {
      const ToolRun shown = runTool(SIEVELINE_CLI, {"show", path, "--start", "#S", pick}, toFile);
      EXPECT_EQ(shown.status, 0) << shown.err;
      EXPECT_EQ(fingerprint(toFile.outPath), lengthened(*view)) << pick;
    }
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const ToolRun exportRun =
        runTool(SIEVELINE_CLI, {"export", path, "--start", "#S", "--out-dir", out});
    EXPECT_EQ(exportRun.status, 0) << exportRun.err;
    EXPECT_EQ(fingerprint(out + "/src_fil.txt"), lengthened(exported));
    std::filesystem::remove(out + "/src_fil.txt");
    const ToolRun cleanRun =
        runTool(SIEVELINE_CLI, {"clean", path, "--text", c.delText, "--out-dir", out});
    EXPECT_EQ(cleanRun.status, 0) << cleanRun.err;
    EXPECT_EQ(fingerprint(out + "/src_bak.txt"), lengthened(copy));
    EXPECT_EQ(temporaries(out), std::vector<std::string>{});
    std::filesystem::remove(toFile.outPath);
#endif
    EXPECT_EQ(fingerprint(path), source);
  }
}

}  // namespace
}  // namespace sieve::testing
