// SPDX-License-Identifier: GPL-3.0-or-later
// Faults through the command-line tool: its exit status and error line, no
// output beyond what a failed command leaves, the source unchanged, and the
// next run working once the fault is gone; then faults only a process meets:
// signals, a second writer, a removed current folder, sources that are no
// files, memory that runs out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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
std::string outDirGone(Folder& s) { return "sieveline-cli: " + s.outDir + ": No such folder.\n"; }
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
      {"one line of 16 MiB", "#S " + std::string(16u << 20, 'y') + "\r\nnext\r\n", "#S", "",
       "next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source(c.bytes);
    h.win.fields[Field::kDeleteText] = c.delText;
    h.scan(c.startMark, c.endMark);
    const std::string view = joinLines(h.win.view, "\n");
    writeCleanedCopy(h.st, h.win, h.win.criteria());
    const std::string copy = readFile(h.dir.file("src_bak.txt"));
    fs::remove(h.dir.file("src_bak.txt"));
    const Fingerprint source = fingerprint(h.st.source.srcPath);

    const ToolRun shown = runCli(
        {"show", h.st.source.srcPath, "--start", c.startMark, "--end", c.endMark, "--first"});
    if (h.st.table.sessTotal == 0) {
      // No session to show: the window would show the file from its start.
      EXPECT_EQ(shown.status, 1);
      EXPECT_EQ(shown.err, "sieveline-cli: This session not exist !!! (" + h.st.source.srcPath +
                               " has 0 sessions)\n");
      EXPECT_EQ(shown.out, "");
    } else {
      EXPECT_EQ(shown.status, 0) << shown.err;
      EXPECT_TRUE(shown.out == view) << "the view differs";
    }
    const ToolRun cleaned = runCli(
        {"clean", h.st.source.srcPath, "--text", c.delText, "--out-dir", h.dir.path().string()});
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    EXPECT_TRUE(readFile(h.dir.file("src_bak.txt")) == copy) << "the copy differs";
    EXPECT_EQ(fingerprint(h.st.source.srcPath), source);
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

ToolOptions timed(unsigned seconds) {
  ToolOptions o;
  o.alarmSeconds = seconds;
  return o;
}
ToolOptions inFolder(int fd) {
  ToolOptions o = timed(60);
  o.folderFd = fd;
  return o;
}
ToolOptions limited(uint64_t addressSpace) {
  ToolOptions o = timed(60);
  o.addressSpace = addressSpace;
  return o;
}

// A source big enough that an export or a cleaned copy runs for a while
// (some tenths of a second): made once, copied for each run.
const std::string& bigSource() {
  static TempDir dir;
  static const std::string path = [] {
    std::string bytes;
    bytes.reserve(size_t{96} << 20);
    for (int n = 1; bytes.size() < (size_t{96} << 20); ++n) {
      bytes += "line " + std::to_string(n) + (n % 50 == 1 ? " #S" : "") +
               " of a long and rather dull source\r\n";
    }
    return dir.write("big.txt", bytes);
  }();
  return path;
}

// Waits until a new file the process has open in `folder` holds bytes, so
// that the command is writing it and has opened its source; false when the
// process ended first.
bool waitForWriting(ToolProcess& p, const std::string& folder, size_t temporariesWanted = 1) {
  for (;;) {
    if (openOutputsIn(p.pid(), folder, true) >= temporariesWanted) return true;
    if (p.ended()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Stops the process while its first reading of `src` goes on: the source is
// open, more of it read than the look at its first bytes for the encoding
// reads, and no output in `folder` yet. False when the stop came too late
// (the process is then let go on).
bool stopInTheScan(ToolProcess& p, const std::string& src, const std::string& folder) {
  const std::string real = fs::canonical(src).string();  // as /proc shows it
  const auto scanning = [&] {
    const std::vector<std::string> open = openFiles(p.pid());
    return std::find(open.begin(), open.end(), real) != open.end() &&
           bytesRead(p.pid()) > (uint64_t{1} << 20) && openOutputsIn(p.pid(), folder, false) == 0;
  };
  while (!scanning()) {
    if (p.ended()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (!p.pause()) return false;
  if (scanning()) return true;
  p.resume();
  return false;
}

// Stops the process while it writes an output in `folder` and still has `src`
// open: the source's last check and the output's renaming are both still to
// come. False when the stop came too late (the process is then let go on).
bool stopWhileWriting(ToolProcess& p, const std::string& src, const std::string& folder) {
  const std::string real = fs::canonical(src).string();
  const auto writing = [&] {
    const std::vector<std::string> open = openFiles(p.pid());
    return openOutputsIn(p.pid(), folder, true) >= 1 &&
           std::find(open.begin(), open.end(), real) != open.end();
  };
  if (!waitForWriting(p, folder)) return false;
  if (!p.pause()) return false;
  if (writing()) return true;
  p.resume();
  return false;
}

// A run stopped while it writes its output (or, inScan, while the scan
// that comes first reads the source), something done to it, and the run let
// go on: the previous output stands, no temporary file stays, and the source
// holds what the test made it hold.
TEST(ProcessFaults, StoppedMidwaySomethingDoneAndLetGoOn) {
  struct Case {
    const char* name;
    const char* command;
    std::function<void(pid_t, const std::string& src)> act;
    int signal;  // the signal that ends the run; 0: it fails for a changed source
    bool inScan = false;
  };
  const auto signal = [](int sig) {
    return [sig](pid_t pid, const std::string&) { ::kill(pid, sig); };
  };
  const auto truncate = [](pid_t, const std::string& src) { fs::resize_file(src, 1 << 20); };
  const auto append = [](pid_t, const std::string& src) {
    std::ofstream(src, std::ios::binary | std::ios::app) << "appended #S\r\n";
  };
  // Two line feeds over the first bytes, the size kept (dd conv=notrunc).
  const auto overwriteStart = [](pid_t, const std::string& src) {
    std::fstream(src, std::ios::in | std::ios::out | std::ios::binary).write("\n\n", 2);
  };
  const std::vector<Case> cases = {
      {"SIGINT in an export", "export", signal(SIGINT), SIGINT},
      {"SIGTERM in an export", "export", signal(SIGTERM), SIGTERM},
      {"SIGHUP in an export", "export", signal(SIGHUP), SIGHUP},
      {"SIGINT in a cleaned copy", "clean", signal(SIGINT), SIGINT},
      {"SIGTERM in a cleaned copy", "clean", signal(SIGTERM), SIGTERM},
      {"SIGHUP in a cleaned copy", "clean", signal(SIGHUP), SIGHUP},
      {"SIGQUIT in an export", "export", signal(SIGQUIT), SIGQUIT},
      {"SIGPIPE in an export", "export", signal(SIGPIPE), SIGPIPE},
      {"SIGALRM in an export", "export", signal(SIGALRM), SIGALRM},
      {"SIGUSR1 in an export", "export", signal(SIGUSR1), SIGUSR1},
      {"SIGUSR2 in a cleaned copy", "clean", signal(SIGUSR2), SIGUSR2},
      // No handler sees it: the output has no name yet.
      {"SIGKILL in an export", "export", signal(SIGKILL), SIGKILL},
      {"SIGKILL in a cleaned copy", "clean", signal(SIGKILL), SIGKILL},
      {"the source truncated in an export", "export", truncate, 0},
      {"the source appended to in an export", "export", append, 0},
      {"the source truncated in a cleaned copy", "clean", truncate, 0},
      {"the source appended to in a cleaned copy", "clean", append, 0},
      {"the start overwritten between the scan and the export", "export", overwriteStart, 0, true},
      {"the source appended to between the scan and the export", "export", append, 0, true},
      {"the start overwritten between the scan and the view", "show", overwriteStart, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stop that came too late (the process raced past the state wanted
    // while the test looked) is let go and the case begun again afresh.
    bool stopped = false;
    for (int attempt = 0; attempt < 20 && !stopped; ++attempt) {
      TempDir dir;
      const std::string src = dir.file("src.txt"), outDir = dir.file("out");
      fs::copy_file(bigSource(), src);
      fs::create_directory(outDir);
      const bool showing = std::string(c.command) == "show";
      const bool exporting = showing || std::string(c.command) == "export";
      const std::string output = outDir + (exporting ? "/src_fil.txt" : "/src_bak.txt");
      dir.write(exporting ? "out/src_fil.txt" : "out/src_bak.txt", "the output before\r\n");
      const NameState before = nameState(output);
      Args args = {c.command, src};
      if (!showing) args.insert(args.end(), {"--out-dir", outDir});
      if (exporting) args.insert(args.end(), {"--start", "#S"});
      if (!exporting) args.insert(args.end(), {"--text", "dull #S"});
      if (showing) args.push_back("--last");
      // On one thread the scan reads for long enough to be stopped in it.
      if (c.inScan) args.insert(args.end(), {"--threads", "1"});

      ToolProcess p(SIEVELINE_CLI, args, timed(120));
      stopped = c.inScan ? stopInTheScan(p, src, outDir) : stopWhileWriting(p, src, outDir);
      if (!stopped) continue;  // the destructor ends the run
      const Fingerprint atStop = fingerprint(src);
      c.act(p.pid(), src);
      const Fingerprint made = fingerprint(src);
      p.resume();
      const ToolRun r = p.wait();

      if (c.signal != 0) {
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(made, atStop);
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "sieveline-cli: " + src + ": The source file changed while it was read.\n");
        EXPECT_NE(made, atStop);
      }
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(fingerprint(src), made) << "the tool wrote to its source";
      EXPECT_TRUE(nameState(output) == before) << "the previous output is lost";
      EXPECT_EQ(temporaries(outDir), std::vector<std::string>{});
    }
    EXPECT_TRUE(stopped) << "never stopped where the case wants it";
  }
}

// A run of one file a session ended by a signal half way: every file in the
// folder is whole (the one a full run writes of that name) or, for a name
// taken before, what it held; no temporary file stays. SIGKILL meets the
// unnamed files no handler removes.
TEST(ProcessFaults, EachSessionEndedHalfWayLeavesOnlyWholeFiles) {
  static const std::string source = [] {
    std::string bytes;
    for (int n = 1; n <= 40000; ++n) {
      bytes += "#S session " + std::to_string(n) + "\r\n";
      for (int i = 0; i < 8; ++i) bytes += "a line of the session, " + std::to_string(i) + "\r\n";
    }
    return bytes;
  }();
  TempDir whole;
  whole.write("src.txt", source);
  fs::create_directory(whole.file("out"));
  ASSERT_EQ(
      runTool(SIEVELINE_CLI,
              {"export", whole.file("src.txt"), "-s", "#S", "--each", "-d", whole.file("out")},
              timed(120))
          .status,
      0);
  const std::string taken = "src_20000.txt";
  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    const std::string out = dir.file("out");
    dir.write("src.txt", source);
    fs::create_directory(out);
    dir.write("out/" + taken, "before\r\n");
    ToolProcess p(SIEVELINE_CLI, {"export", dir.file("src.txt"), "-s", "#S", "--each", "-d", out},
                  timed(120));
    // Some files written, the run still going.
    const auto count = [&] {
      return std::distance(fs::directory_iterator(out), fs::directory_iterator());
    };
    while (count() < 1000 && !p.ended())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(p.pid(), sig);
    const ToolRun r = p.wait();
    ASSERT_EQ(r.signal, sig) << "the run ended before the signal";
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      const std::string held = readFile(e.path().string());
      if (name == taken && held == "before\r\n") continue;
      ASSERT_TRUE(fs::exists(whole.file("out/" + name))) << name;
      EXPECT_EQ(held, readFile(whole.file("out/" + name))) << name;
      ++files;
    }
    EXPECT_GE(files, 999u);
    EXPECT_LT(files, 40000u);
    EXPECT_EQ(temporaries(out), std::vector<std::string>{});
  }
}

// What the run was started with decides: a signal ignored at start (nohup,
// a shell's background job) stays ignored, so the run goes through; a write
// past the file-size limit and one into a closed pipe whose signal is
// ignored are errors; a closed pipe whose signal is not ignored ends the run
// by it. Each time the previous output stands or the new one replaced it
// whole, and nothing else is left in the folder.
TEST(ProcessFaults, WhatTheRunWasStartedWith) {
  struct Case {
    const char* name;
    const char* command;  // "export" or "scan" (of a table of many rows)
    std::function<void(ToolOptions&)> start;
    int sentWhileWriting;  // a signal sent while the export writes, or 0
    int status;            // the exit status, or -1 when a signal ends it
    int signal;
    std::function<std::string(const std::string& output)> err;
    bool replaced;  // the export's output is the new one
  };
  const auto none = [](const std::string&) { return std::string(); };
  const std::vector<Case> cases = {
      {"nohup, then SIGHUP", "export", [](ToolOptions& o) { o.ignored = {SIGHUP}; }, SIGHUP, 0, 0,
       none, true},
      {"a background job's SIGINT", "export", [](ToolOptions& o) { o.ignored = {SIGINT}; }, SIGINT,
       0, 0, none, true},
      {"SIGINT and SIGTERM ignored, SIGTERM sent", "export",
       [](ToolOptions& o) {
         o.ignored = {SIGINT, SIGTERM};
       },
       SIGTERM, 0, 0, none, true},
      {"a file-size limit", "export", [](ToolOptions& o) { o.fileSize = 1 << 20; }, 0, 1, 0,
       [](const std::string& output) { return "sieveline-cli: " + output + ": File too large.\n"; },
       false},
      {"a closed pipe, SIGPIPE ignored", "scan",
       [](ToolOptions& o) {
         o.outToClosedPipe = true;
         o.ignored = {SIGPIPE};
       },
       0, 1, 0, [](const std::string&) { return std::string("sieveline-cli: Broken pipe.\n"); },
       false},
      {"a closed pipe", "scan", [](ToolOptions& o) { o.outToClosedPipe = true; }, 0, -1, SIGPIPE,
       none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string src = dir.file("src.txt"), outDir = dir.file("out");
    fs::copy_file(bigSource(), src);
    fs::create_directory(outDir);
    const std::string output = outDir + "/src_fil.txt";
    const Fingerprint source = fingerprint(src);
    const bool exporting = std::string(c.command) == "export";
    // One thread: the run then writes long enough for the signal sent while
    // it writes to find it writing, however loaded the machine.
    Args args = {c.command, src, "--start", "#S", "--threads", "1"};
    if (exporting) args.insert(args.end(), {"--out-dir", outDir});
    Fingerprint expected;
    if (exporting) {
      ASSERT_EQ(runTool(SIEVELINE_CLI, args).status, 0);
      expected = fingerprint(output);
    }
    dir.write("out/src_fil.txt", "the output before\r\n");
    const NameState before = nameState(output);

    ToolOptions options = timed(120);
    c.start(options);
    ToolProcess p(SIEVELINE_CLI, args, options);
    if (c.sentWhileWriting != 0) {
      ASSERT_TRUE(waitForWriting(p, outDir)) << "the run ended before it wrote: " << p.wait().err;
      ::kill(p.pid(), c.sentWhileWriting);
    }
    const ToolRun r = p.wait();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.err, c.err(output));
    EXPECT_EQ(fingerprint(src), source);
    if (c.replaced) {
      EXPECT_EQ(fingerprint(output), expected);
    } else {
      EXPECT_TRUE(nameState(output) == before) << "the previous output is lost";
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outDir)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"src_fil.txt"}) << "something else is left";
  }
}

// Two runs writing the same output at once, with different marks: each
// replaces it whole, so it ends as one run's output, never a mix of both.
TEST(ProcessFaults, TwoWritersOfOneOutput) {
  struct Case {
    const char* name;
    Args first, second;  // each but the source and the output folder
    const char* output;
  };
  const std::vector<Case> cases = {
      {"export",
       {"export", "--start", "#S"},
       {"export", "--start", "#S", "--offset", "1"},
       "src_fil.txt"},
      {"cleaned copy", {"clean", "--text", "#S"}, {"clean", "--text", "7"}, "src_bak.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string src = dir.file("src.txt"), outDir = dir.file("out");
    fs::copy_file(bigSource(), src);
    fs::create_directory(outDir);
    const Fingerprint source = fingerprint(src);
    // One thread, so that each run writes long enough to be caught writing.
    const auto args = [&](Args a, const std::string& to) {
      a.insert(a.begin() + 1, src);
      a.insert(a.end(), {"--out-dir", to, "--threads", "1"});
      return a;
    };
    // Each alone, for the outputs expected.
    std::vector<Fingerprint> alone;
    for (const Args* a : {&c.first, &c.second}) {
      const std::string to = dir.file(alone.empty() ? "alone1" : "alone2");
      fs::create_directory(to);
      const ToolRun r = runTool(SIEVELINE_CLI, args(*a, to));
      ASSERT_EQ(r.status, 0) << r.err;
      alone.push_back(fingerprint(to + "/" + c.output));
    }
    ASSERT_NE(alone[0], alone[1]);

    // The first is stopped while it writes until the second writes too.
    ToolProcess one(SIEVELINE_CLI, args(c.first, outDir), timed(120));
    ASSERT_TRUE(waitForWriting(one, outDir));
    ASSERT_TRUE(one.pause());
    ToolProcess two(SIEVELINE_CLI, args(c.second, outDir), timed(120));
    ASSERT_TRUE(waitForWriting(two, outDir)) << "the second ended first";
    one.resume();
    const ToolRun r1 = one.wait(), r2 = two.wait();
    EXPECT_EQ(r1.status, 0) << r1.err;
    EXPECT_EQ(r2.status, 0) << r2.err;
    const NameState now = nameState(outDir + "/" + c.output);
    EXPECT_EQ(now.kind, NameState::kFile);
    EXPECT_TRUE(now.bytes == alone[0] || now.bytes == alone[1]) << "a mix of both runs";
    EXPECT_EQ(temporaries(outDir), std::vector<std::string>{});
    EXPECT_EQ(fingerprint(src), source);
  }
}

// A run whose current folder was removed before it started: the commands
// that write fail, and neither the source's folder nor any other gets an
// output.
TEST(ProcessFaults, ARemovedCurrentFolder) {
  for (const char* command : {"export", "clean"}) {
    SCOPED_TRACE(command);
    TempDir dir;
    const std::string src = dir.write("src.txt", joinLines(kLines));
    dir.write("src_fil.txt", "the export before\r\n");
    dir.write("src_bak.txt", "the copy before\r\n");
    const NameState fil = nameState(dir.file("src_fil.txt"));
    const NameState bak = nameState(dir.file("src_bak.txt"));
    const Fingerprint source = fingerprint(src);
    const std::string gone = dir.file("gone");
    fs::create_directory(gone);
    const int fd = ::open(gone.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fs::remove(gone);
    const Args args = std::string(command) == "export" ? Args{command, src, "--start", "#S"}
                                                       : Args{command, src, "--text", "L2"};
    const ToolRun r = runTool(SIEVELINE_CLI, args, inFolder(fd));
    ::close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sieveline-cli: The current folder cannot be found.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fingerprint(src), source);
    EXPECT_TRUE(nameState(dir.file("src_fil.txt")) == fil);
    EXPECT_TRUE(nameState(dir.file("src_bak.txt")) == bak);
    EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
  }
}

// Sources the tool refuses: a FIFO that no one writes to (a refusal at
// once, never a wait for a writer), an endless character device, and a file
// without a session to show.
TEST(ProcessFaults, SourcesRefused) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string none = dir.write("none.txt", joinLines(kLines));
  const std::string outDir = dir.file("out");
  fs::create_directory(outDir);
  const Fingerprint noneBytes = fingerprint(none);
  const std::string notRegular = ": Not a regular file.\n";
  struct Case {
    Args args;
    std::string err;
  };
  std::vector<Case> cases;
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    for (Args a :
         {Args{"scan", path, "--start", "#S"}, Args{"show", path, "--start", "#S", "--first"},
          Args{"export", path, "--start", "#S", "--out-dir", outDir},
          Args{"clean", path, "--text", "x", "--out-dir", outDir}}) {
      cases.push_back({a, "sieveline-cli: " + path + notRegular});
    }
  }
  for (const char* pick : {"--first", "--last", "--session=1"}) {
    cases.push_back({{"show", none, "--start", "NOPE", pick},
                     "sieveline-cli: This session not exist !!! (" + none + " has 0 sessions)\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    const ToolRun r = runTool(SIEVELINE_CLI, c.args, timed(20));
    EXPECT_EQ(r.signal, 0) << "it blocked or aborted";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(outDir)) << "an output or a temporary file";
    EXPECT_EQ(fingerprint(none), noneBytes);
    struct stat st;
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  }
}

// Memory that runs out inside a command: the tool says so and exits 1, never
// aborts. The limit on its address space is found as the least under which
// it scans a small file, with some room; a line of 16 MiB (whose first MiB a
// command keeps) then needs more than that.
TEST(ProcessFaults, OutOfMemoryIsAFailure) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#endif
#endif
  TempDir dir;
  const std::string small = dir.write("small.txt", joinLines(kLines));
  const std::string big = dir.write("big.txt", "#S " + std::string(16u << 20, 'x') + "\r\n");
  const auto scanWithin = [&](const std::string& src, uint64_t limit) {
    return runTool(SIEVELINE_CLI, {"scan", src, "--start", "#S"}, limited(limit));
  };
  uint64_t low = 1 << 20, high = uint64_t{1} << 30;
  ASSERT_EQ(scanWithin(small, high).status, 0);
  while (high - low > (64 << 10)) {
    const uint64_t mid = (low + high) / 2;
    (scanWithin(small, mid).status == 0 ? high : low) = mid;
  }
  const uint64_t limit = high + (256 << 10);
  ASSERT_EQ(scanWithin(small, limit).status, 0);
  const Fingerprint source = fingerprint(big);
  const ToolRun r = scanWithin(big, limit);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: Out of memory.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fingerprint(big), source);

  // Then the export and the cleaned copy with ever more room, so that memory
  // runs out at one point after another, until they get through: each run
  // either fails so, leaving the previous output and no temporary file, or
  // writes what it writes with all the room it wants.
  const std::string src =
      dir.write("src.txt", "#S " + std::string(16u << 20, 'x') + "\r\n" + joinLines(kLines));
  const std::string outDir = dir.file("out");
  fs::create_directory(outDir);
  for (const Args& command : {Args{"export", src, "--start", "#S", "--out-dir", outDir},
                              Args{"clean", src, "--text", "L2", "--out-dir", outDir}}) {
    SCOPED_TRACE(command[0]);
    const std::string output = outDir + (command[0] == "export" ? "/src_fil.txt" : "/src_bak.txt");
    ASSERT_EQ(runTool(SIEVELINE_CLI, command).status, 0);
    const Fingerprint whole = fingerprint(output);
    dir.write(fs::relative(output, dir.path()).string(), "the output before\r\n");
    const NameState before = nameState(output);
    int failures = 0;
    for (uint64_t room = limit;; room += 128 << 10) {
      ASSERT_LT(room, limit + (uint64_t{64} << 20)) << "never got through";
      const ToolRun run = runTool(SIEVELINE_CLI, command, limited(room));
      ASSERT_EQ(run.signal, 0) << "at " << room;
      EXPECT_EQ(temporaries(outDir), std::vector<std::string>{}) << "at " << room;
      if (run.status == 0) {
        EXPECT_EQ(fingerprint(output), whole);
        break;
      }
      ++failures;
      EXPECT_EQ(run.status, 1) << "at " << room;
      EXPECT_EQ(run.err, "sieveline-cli: Out of memory.\n") << "at " << room;
      EXPECT_TRUE(nameState(output) == before) << "at " << room;
    }
    EXPECT_GT(failures, 0);
  }
  EXPECT_EQ(fingerprint(big), source);
}

}  // namespace
}  // namespace sieve::testing
