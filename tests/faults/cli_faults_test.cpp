// The same faults through the command-line tool: its exit status and error
// line, no output beyond what a failed command leaves, the source unchanged,
// and the next run working once the fault is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/faults/fault_support.h"
#include "tests/harness.h"

namespace sieve::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

ToolRun runCli(const Args& args) { return runTool(SIEVELINE_CLI, args); }

// A folder with the source, "src.txt", and a folder for the outputs.
struct Folder {
  TempDir dir;
  std::string src = dir.file("src.txt");
  std::string outDir = dir.file("out");
  std::string bytes;

  std::unique_ptr<SmallDisk> disk;  // mounted on the output folder

  explicit Folder(const std::vector<std::string>& lines) : bytes(joinLines(lines)) {
    dir.write("src.txt", bytes);
    fs::create_directory(outDir);
  }
  std::string exportFile() const { return outDir + "/src_fil.txt"; }
  std::string copyFile() const { return outDir + "/src_bak.txt"; }
};

struct CliFault {
  const char* name;
  std::vector<std::string> lines;
  std::function<Args(Folder&)> args;
  std::function<void(Folder&)> make, mend;
  std::function<std::string(Folder&)> err;  // the error line
  // No file in the output folder afterwards, as when the command stopped
  // before it created one.
  bool noOutput;
};

Args exportArgs(Folder& s) { return {"export", s.src, "--start", "#S", "--out-dir", s.outDir}; }
Args cleanArgs(Folder& s) { return {"clean", s.src, "--text", "L2", "--out-dir", s.outDir}; }
Args showArgs(Folder& s) { return {"show", s.src, "--start", "#S", "--last"}; }

void removeSource(Folder& s) { fs::remove(s.src); }
void restoreSource(Folder& s) { s.dir.write("src.txt", s.bytes); }
void sourceIsFolder(Folder& s) {
  fs::remove(s.src);
  fs::create_directory(s.src);
}
void sourceBack(Folder& s) {
  fs::remove(s.src);
  restoreSource(s);
}
void outDirMissing(Folder& s) { fs::remove(s.outDir); }
void outDirBack(Folder& s) { fs::create_directory(s.outDir); }
// The output folder on a disk of its own that is full (kLines' outputs fit in
// a page, so the disk is filled to its last byte: they fail when they are
// closed) or nearly so (kBigLines' fail while they are written).
void fullDisk(Folder& s) {
  s.disk = std::make_unique<SmallDisk>(s.outDir, 64 * 1024);
  if (s.disk->mounted()) s.disk->fill();
}
void smallDisk(Folder& s) { s.disk = std::make_unique<SmallDisk>(s.outDir, 64 * 1024); }
void diskBack(Folder& s) { s.disk.reset(); }

// The error lines: the path that failed, then the message.
std::string sourceMissing(Folder& s) { return "sieveline-cli: " + s.src + ": File not found.\n"; }
std::string sourceFolder(Folder& s) {
  return "sieveline-cli: " + s.src + ": File access denied. It is a folder, not a file.\n";
}
std::string outDirGone(Folder& s) { return "sieveline-cli: " + s.outDir + ": File not found.\n"; }
std::string exportFull(Folder& s) { return "sieveline-cli: " + s.exportFile() + ": Disk full.\n"; }
std::string copyFull(Folder& s) { return "sieveline-cli: " + s.copyFile() + ": Disk full.\n"; }

const std::vector<std::string> kLines = markedLines(6, {1, 3, 5});
const std::vector<std::string> kBigLines = markedLines(30000, {1, 15000});

TEST(CliFaults, ErrorLineStatusAndNextRun) {
  const std::vector<CliFault> faults = {
      {"show, source missing", kLines, showArgs, removeSource, restoreSource, sourceMissing, true},
      {"export, source missing", kLines, exportArgs, removeSource, restoreSource, sourceMissing,
       true},
      {"clean, source missing", kLines, cleanArgs, removeSource, restoreSource, sourceMissing,
       true},
      {"show, source is a folder", kLines, showArgs, sourceIsFolder, sourceBack, sourceFolder,
       true},
      {"clean, source is a folder", kLines, cleanArgs, sourceIsFolder, sourceBack, sourceFolder,
       true},
      {"export, output folder missing", kLines, exportArgs, outDirMissing, outDirBack, outDirGone,
       true},
      {"clean, output folder missing", kLines, cleanArgs, outDirMissing, outDirBack, outDirGone,
       true},
      {"export, disk full on close", kLines, exportArgs, fullDisk, diskBack, exportFull, true},
      {"export, disk full on write", kBigLines, exportArgs, smallDisk, diskBack, exportFull, true},
      {"clean, disk full on close", kLines, cleanArgs, fullDisk, diskBack, copyFull, true},
      {"clean, disk full on write", kBigLines, cleanArgs, smallDisk, diskBack, copyFull, true},
  };
  for (const CliFault& f : faults) {
    SCOPED_TRACE(f.name);
    Folder s(f.lines);
    const ToolRun good = runCli(f.args(s));
    ASSERT_EQ(good.status, 0) << good.err;
    std::vector<std::string> outputs;
    for (const auto& e : fs::directory_iterator(s.outDir)) outputs.push_back(readFile(e.path()));
    fs::remove_all(s.outDir);
    fs::create_directory(s.outDir);
    const Fingerprint source = fingerprint(s.src);

    f.make(s);
    if (s.disk && !s.disk->mounted()) {
      // Only root can mount the small disk; elsewhere the engine's own
      // tests make the disk full.
      std::printf("skipped without root: %s\n", f.name);
      continue;
    }
    const ToolRun bad = runCli(f.args(s));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, f.err(s));
    EXPECT_EQ(bad.out, "");
    if (f.noOutput && fs::exists(s.outDir)) {
      for (const auto& e : fs::directory_iterator(s.outDir)) {
        EXPECT_EQ(e.path().filename(), SmallDisk::kFiller) << "left behind";
      }
    }

    f.mend(s);
    EXPECT_EQ(fingerprint(s.src), source);
    const ToolRun again = runCli(f.args(s));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, good.out);
    std::vector<std::string> outputsAgain;
    for (const auto& e : fs::directory_iterator(s.outDir)) {
      outputsAgain.push_back(readFile(e.path()));
    }
    EXPECT_EQ(outputsAgain, outputs);
    EXPECT_EQ(fingerprint(s.src), source);
  }
}

// Hostile sources give through the tool what the engine gives through the
// window: the same view lines and the same cleaned copy.
TEST(CliFaults, HostileSourcesAsTheEngineGivesThem) {
  struct Case {
    const char* name;
    std::string bytes, startMark, endMark, delText;
  };
  const std::string words = "go\r\nmid\r\nend\r\nafter\r\ngo\r\nz\r\n";
  const std::vector<Case> cases = {
      {"NUL bytes only", std::string(1000, '\0'), "x", "", "x"},
      {"0x1A bytes only", std::string(1000, '\x1A'), "x", "", "x"},
      {"NUL and 0x1A", std::string("a\0\x1A\0\nb\0\n", 8), "b", "", "a"},
      {"marks that are whole lines", words, "go", "end", "mid"},
      {"marks longer than any line", words, "go, and more", "end of it all", "after and more"},
      {"one line of 16 MiB", "#S " + std::string(16u << 20, 'y') + "\r\nnext\r\n", "#S", "", "next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source(c.bytes);
    h.win.fields[Field::deleteText] = c.delText;
    h.scan(c.startMark, c.endMark);
    const std::string view = joinLines(h.win.view, "\n");
    writeCleanedCopy(h.st, h.win);
    const std::string copy = readFile(h.dir.file("src_bak.txt"));
    fs::remove(h.dir.file("src_bak.txt"));
    const Fingerprint source = fingerprint(h.st.srcPath);

    const ToolRun shown =
        runCli({"show", h.st.srcPath, "--start", c.startMark, "--end", c.endMark, "--first"});
    if (h.st.sessTotal == 0) {
      // No session to show: the window would show the file from its start.
      EXPECT_EQ(shown.status, 1);
      EXPECT_EQ(shown.err, "sieveline-cli: This session not exist !!!\n");
      EXPECT_EQ(shown.out, "");
    } else {
      EXPECT_EQ(shown.status, 0) << shown.err;
      EXPECT_TRUE(shown.out == view) << "the view differs";
    }
    const ToolRun cleaned = runCli({"clean", h.st.srcPath, "--text", c.delText, "--out-dir",
                                h.dir.path().string()});
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    EXPECT_TRUE(readFile(h.dir.file("src_bak.txt")) == copy) << "the copy differs";
    EXPECT_EQ(fingerprint(h.st.srcPath), source);
  }
}

TEST(CliFaults, MoreThan200000Sessions) {
  constexpr int kSessions = 200005;
  std::string bytes;
  for (int i = 1; i <= kSessions; ++i) bytes += "#S " + std::to_string(i) + "\r\n";
  TempDir dir;
  const std::string src = dir.write("src.txt", bytes);
  const ToolRun scan = runCli({"scan", src, "--start", "#S"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_TRUE(scan.out.starts_with("sessions: 200005\nlines: 200005\nencoding: windows-1251\n"));
  EXPECT_EQ(std::count(scan.out.begin(), scan.out.end(), '\n'), kSessions + 3);
  EXPECT_TRUE(scan.out.ends_with("\n200005\t200005\n"));
  const ToolRun last = runCli({"show", src, "--start", "#S", "--session", "200004"});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_TRUE(last.out.starts_with("#S 200004\n")) << last.out.substr(0, 40);
}

}  // namespace
}  // namespace sieve::testing
