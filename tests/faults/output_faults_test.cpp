// SPDX-License-Identifier: GPL-3.0-or-later
// Faults at an output's name, on the output's disk and in the source while
// a command runs, each met through the engine (as the window runs it) and
// through the command-line tool. Every row checks the source's bytes, what
// stands under the output's name afterwards, that no temporary file is left,
// and the error (box text, or exit status and error line).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "io/error.h"
#include "tests/diff/sources.h"
#include "tests/faults/fault_support.h"
#include "tests/harness.h"

namespace sieve::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

enum class Output { kExport, kCopy };

// Three sessions in six lines: outputs that fit in a page.
const std::vector<std::string> kSmall = markedLines(6, {1, 3, 5});
// Outputs of some hundred kilobytes: they overflow the writer's buffer and
// a small disk while they are written.
const std::vector<std::string> kBig = markedLines(30000, {1, 15000});

const std::string kPrevious = "the output before\r\n";
const std::string kVictimBytes = "not the tool's to write\r\n";

// A folder with the source, "src.txt", a folder for the outputs, and a
// folder beside them that the outputs must never reach.
struct Scene {
  TempDir dir;
  std::string src = dir.file("src.txt");  // the source's path as given
  std::string outDir = dir.file("out");
  std::string elsewhere = dir.file("elsewhere");
  std::string victim = dir.file("elsewhere/victim.txt");
  std::string bytes;  // what the source holds, as the test last made it
  Output output;
  std::unique_ptr<SmallDisk> disk;  // mounted on the output folder
  bool sizeSeam = false;            // no disk of its own: the writer's size limit stands in
  bool asNobody = false;            // the tool runs as the user nobody (root only)

  Scene(const std::vector<std::string>& lines, Output o) : bytes(joinLines(lines)), output(o) {
    dir.write("src.txt", bytes);
    fs::create_directory(outDir);
    fs::create_directory(elsewhere);
    dir.write("elsewhere/victim.txt", kVictimBytes);
  }
  std::string name() const { return output == Output::kExport ? "src_fil.txt" : "src_bak.txt"; }
  std::string target() const { return outDir + "/" + name(); }
};

// The makings of a row.
void previousOutput(Scene& s) { std::ofstream(s.target(), std::ios::binary) << kPrevious; }
void symlinkToSource(Scene& s) { fs::create_symlink("../src.txt", s.target()); }
void hardLinkToSource(Scene& s) { fs::create_hard_link(s.src, s.target()); }
// The source is a link in the output folder to the file at the output's name.
void sourceLinksToOutputName(Scene& s) {
  fs::rename(s.src, s.target());
  s.src = s.outDir + "/src.txt";
  fs::create_symlink(s.name(), s.src);
}
void linkToVictim(Scene& s) { fs::create_symlink(s.victim, s.target()); }
void hardLinkToVictim(Scene& s) { fs::create_hard_link(s.victim, s.target()); }
void danglingLink(Scene& s) { fs::create_symlink(s.elsewhere + "/none.txt", s.target()); }
// A small disk at the output folder, with the previous output on it; `fill`
// leaves no byte free, so that even outputs of a page fail (at their close).
void smallDisk(Scene& s, bool fill) {
  s.disk = std::make_unique<SmallDisk>(s.outDir, 64 * 1024);
  s.sizeSeam = !s.disk->mounted();
  previousOutput(s);
  if (fill && s.disk->mounted()) s.disk->fill();
}
// The previous output without a write bit.
void readOnlyOutput(Scene& s) {
  previousOutput(s);
  fs::permissions(s.target(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}
constexpr uid_t kNobody = 65534;
// The tool run as nobody, who may read the source and make files in the
// output folder.
void asNobody(Scene& s) {
  s.asNobody = true;
  fs::permissions(s.dir.path(), fs::perms::all);
  fs::permissions(s.outDir, fs::perms::all);
}
// The previous output nobody's own, without a write bit.
void nobodysReadOnlyOutput(Scene& s) {
  asNobody(s);
  readOnlyOutput(s);
  EXPECT_EQ(::chown(s.target().c_str(), kNobody, kNobody), 0);
}
// The previous output root's, which nobody may not write.
void anotherUsersOutput(Scene& s) {
  asNobody(s);
  previousOutput(s);
}
void truncateSource(Scene& s) {
  fs::resize_file(s.src, 12);
  s.bytes.resize(12);
}
void appendToSource(Scene& s) {
  std::ofstream(s.src, std::ios::binary | std::ios::app) << "L7 #S\r\nL8\r\n";
  s.bytes += "L7 #S\r\nL8\r\n";
}
// Two line feeds written over the source's first bytes, its size kept: the
// old line numbers fall elsewhere in the new text.
void overwriteStart(Scene& s) {
  std::fstream(s.src, std::ios::in | std::ios::out | std::ios::binary).write("\n\n", 2);
  s.bytes.replace(0, 2, "\n\n");
}
// Another file is chosen: the table of the file scanned before is not its.
void anotherFile(Scene& s) {
  s.src = s.dir.write("other.txt", joinLines({"x", "y #S", "L2", "z"}));
  s.bytes = readFile(s.src);
}
// Another file saved beside the source, then renamed over it: the same path,
// another file.
void anotherFileAtThePath(Scene& s) {
  const std::string b = joinLines({"#S new", "L2", "more #S", "z"});
  const std::string saved = s.dir.write("new.txt", b);
  fs::rename(saved, s.src);
  s.bytes = b;
}

void victimUntouched(Scene& s) { EXPECT_EQ(readFile(s.victim), kVictimBytes); }
void noFileAtTheDanglingEnd(Scene& s) { EXPECT_FALSE(fs::exists(s.elsewhere + "/none.txt")); }
void previousStands(Scene& s) { EXPECT_EQ(readFile(s.target()), kPrevious); }

enum class Via { kEngine, kTool, kBoth };
// What stands under the output's name afterwards: what stood there before;
// the output of the source as it stands, by a fresh scan; or the export by
// the session table the command had (the engine keeps the table of the
// scan before the change and reads every session from the first line, the
// tool scans again).
enum class After { kAsBefore, kNewOutput, kByTheTable };
// Where the tool's error line says the failure was.
enum class Where { kOutput, kSource };

struct Row {
  const char* name;
  Via via;
  Output output;
  const std::vector<std::string>* lines;
  std::function<void(Scene&)> make;     // before the scan
  std::function<void(Scene&)> between;  // after the scan, before the command
  std::function<void(Scene&)> during;   // at the command's first progress caption
  int code;                             // the engine's I/O code; 0 when the command works
  Where where;
  After after;
  std::function<void(Scene&)> check;  // anything more to see afterwards
};

const std::string& boxText(int code) {
  static const std::string output = "The new file would overwrite the source file.";
  static const std::string full = "Disk full.";
  static const std::string changed = "The source file changed while it was read.";
  static const std::string denied = "File access denied.";
  return code == io_code::kOutputIsSource ? output
         : code == io_code::kDiskFull     ? full
         : code == io_code::kAccessDenied ? denied
                                          : changed;
}

// A window that makes a change at the first progress caption of the export
// or the cleaned copy, while the source is open and being read.
struct ChangingWindow : FakeWindow {
  std::function<void()> change;
  void setTitle(const ShownText& t) override {
    FakeWindow::setTitle(t);
    if (change && t.raw().starts_with("Proceeding")) std::exchange(change, nullptr)();
  }
};

void setUpCommand(FakeWindow& win) {
  win.fields[Field::kStartMark] = "#S";
  win.fields[Field::kDeleteText] = "L2";
}

void runCommand(Output o, WorkingState& st, Window& win) {
  if (o == Output::kExport) {
    click::exportSessions(st, win);
  } else {
    click::writeCleanedCopy(st, win);
  }
}

// What the command writes for the source's bytes as they stand, by a state
// that met no fault.
std::string reference(const Scene& s) {
  Harness h;
  h.source(s.bytes);
  h.win.fields[Field::kDeleteText] = "L2";
  h.scan("#S");
  runCommand(s.output, h.st, h.win);
  return readFile(h.dir.file(s.name()));
}

struct Result {
  int code = 0;  // the engine's code, or the tool's exit status
  std::string message;
  std::string skipped;     // why the row was not run, when it was not
  std::string byTheTable;  // After::kByTheTable through the engine: the export expected
};

Result throughEngine(Scene& s, const Row& r) {
  WorkingState st;
  ChangingWindow win;
  st.source.srcPath = fs::absolute(s.src).string();
  st.source.workDir = s.outDir;
  if (s.sizeSeam) {
    st.outputs.filFile.limitSizeForTests(0);
    st.outputs.bakFile.limitSizeForTests(0);
  }
  setUpCommand(win);
  takeStartMark(st, win.entered(Field::kStartMark));
  scan(st, win, win.startMarkField());
  if (r.between) r.between(s);
  // The file chosen may be another one by now (anotherFile).
  st.source.srcPath = fs::absolute(s.src).string();
  if (r.during) win.change = [&] { r.during(s); };
  Result result;
  if (r.after == After::kByTheTable) result.byTheTable = modelExport(st, st.table.curLine.text);
  const Outcome o = outcomeOf([&] { runCommand(r.output, st, win); });
  if (o.code != 0) st.discardOutputs();  // as the window's boundary does
  if (r.during) {
    EXPECT_FALSE(win.change) << "the change was never made";
  }
  result.code = o.code;
  result.message = o.box;
  return result;
}

Args toolArgs(const Scene& s, Output o) {
  if (o == Output::kExport) return {"export", s.src, "--start", "#S", "--out-dir", s.outDir};
  return {"clean", s.src, "--text", "L2", "--out-dir", s.outDir};
}

// The tool as nobody may run it: made once for the test program, as the
// build tree may be closed to nobody.
const ProgramFor& toolForNobody() {
  static const ProgramFor forNobody(SIEVELINE_CLI, kNobody, kNobody);
  return forNobody;
}

Result throughTool(Scene& s, const Row& r) {
  Result result;
  if (s.sizeSeam || (s.asNobody && ::geteuid() != 0)) {
    // A separate process has no seam; only root runs it as nobody.
    result.skipped = "without root";
    return result;
  }
  ToolOptions options;
  std::string program = SIEVELINE_CLI;
  if (s.asNobody) {
    const ProgramFor& forNobody = toolForNobody();
    if (forNobody.path().empty()) {
      result.skipped = forNobody.whyNot();
      return result;
    }
    program = forNobody.path();
    options.user = options.group = kNobody;
  }
  if (r.between) {
    const ToolRun scanned = runTool(SIEVELINE_CLI, {"scan", s.src, "--start", "#S"});
    EXPECT_EQ(scanned.status, 0) << scanned.err;
    r.between(s);
  }
  Args args = toolArgs(s, r.output);
  // Nobody may not look into the test's configuration folders.
  if (s.asNobody) args.push_back("--no-presets");
  const ToolRun run = runTool(program, args, options);
  if (run.status != 0) {
    EXPECT_EQ(run.out, "") << "a failed command reported more";
  }
  result.code = run.status;
  result.message = run.err;
  return result;
}

std::vector<Row> rows() {
  std::vector<Row> rows;
  for (Output o : {Output::kExport, Output::kCopy}) {
    const auto add = [&](const char* name, Via via, const std::vector<std::string>* lines,
                         std::function<void(Scene&)> make, std::function<void(Scene&)> between,
                         std::function<void(Scene&)> during, int code, Where where, After after,
                         std::function<void(Scene&)> check = nullptr) {
      rows.push_back({name, via, o, lines, std::move(make), std::move(between), std::move(during),
                      code, where, after, std::move(check)});
    };
    const int kRefused = io_code::kOutputIsSource, kFull = io_code::kDiskFull,
              kChanged = io_code::kSourceChanged, kDenied = io_code::kAccessDenied;
    add("a symbolic link to the source at the output's name", Via::kBoth, &kSmall, symlinkToSource,
        nullptr, nullptr, kRefused, Where::kOutput, After::kAsBefore);
    add("a hard link to the source at the output's name", Via::kBoth, &kSmall, hardLinkToSource,
        nullptr, nullptr, kRefused, Where::kOutput, After::kAsBefore);
    add("the source a link to the output's name", Via::kBoth, &kSmall, sourceLinksToOutputName,
        nullptr, nullptr, kRefused, Where::kOutput, After::kAsBefore);
    add("the output's name a link to a file elsewhere", Via::kBoth, &kSmall, linkToVictim, nullptr,
        nullptr, 0, Where::kOutput, After::kNewOutput, victimUntouched);
    add("the output's name a hard link to a file elsewhere", Via::kBoth, &kSmall, hardLinkToVictim,
        nullptr, nullptr, 0, Where::kOutput, After::kNewOutput, victimUntouched);
    add("the output's name a dangling link", Via::kBoth, &kSmall, danglingLink, nullptr, nullptr, 0,
        Where::kOutput, After::kNewOutput, noFileAtTheDanglingEnd);
    // Root may write any file: one without a write bit is refused all the
    // same. As another user, neither nobody's read-only file nor root's.
    add("a read-only output", Via::kBoth, &kSmall, readOnlyOutput, nullptr, nullptr, kDenied,
        Where::kOutput, After::kAsBefore, previousStands);
    add("a read-only output, run as nobody", Via::kTool, &kSmall, nobodysReadOnlyOutput, nullptr,
        nullptr, kDenied, Where::kOutput, After::kAsBefore, previousStands);
    add("another user's output, run as nobody", Via::kTool, &kSmall, anotherUsersOutput, nullptr,
        nullptr, kDenied, Where::kOutput, After::kAsBefore, previousStands);
    add(
        "disk full while written, a previous output present", Via::kBoth, &kBig,
        [](Scene& s) { smallDisk(s, false); }, nullptr, nullptr, kFull, Where::kOutput,
        After::kAsBefore, previousStands);
    add(
        "disk full at the close, a previous output present", Via::kBoth, &kSmall,
        [](Scene& s) { smallDisk(s, true); }, nullptr, nullptr, kFull, Where::kOutput,
        After::kAsBefore, previousStands);
    // Through the tool, a change while a command runs is made by stopping
    // the process (see ProcessFaults in cli_faults_test.cpp).
    add("the source truncated during the command", Via::kEngine, &kBig, previousOutput, nullptr,
        truncateSource, kChanged, Where::kSource, After::kAsBefore, previousStands);
    add("the source appended to during the command", Via::kEngine, &kBig, previousOutput, nullptr,
        appendToSource, kChanged, Where::kSource, After::kAsBefore, previousStands);
    add("another file at the source's path during the command", Via::kEngine, &kBig, previousOutput,
        nullptr, anotherFileAtThePath, kChanged, Where::kSource, After::kAsBefore, previousStands);
  }
  // Between the scan and the command. The cleaned copy needs no table; the
  // export scans the file changed in place again.
  for (Output o : {Output::kExport, Output::kCopy}) {
    const After after = After::kNewOutput;
    rows.push_back({"the source truncated between the scan and the command", Via::kBoth, o, &kSmall,
                    previousOutput, truncateSource, nullptr, 0, Where::kSource, after, nullptr});
    rows.push_back({"the source appended to between the scan and the command", Via::kBoth, o,
                    &kSmall, previousOutput, appendToSource, nullptr, 0, Where::kSource, after,
                    nullptr});
    rows.push_back({"the start overwritten in place between the scan and the command", Via::kBoth,
                    o, &kSmall, previousOutput, overwriteStart, nullptr, 0, Where::kSource, after,
                    nullptr});
  }
  // The export after another file was chosen and not scanned: the file
  // chosen is scanned first.
  rows.push_back({"an export after another file was chosen, without a scan", Via::kEngine,
                  Output::kExport, &kSmall, nullptr, anotherFile, nullptr, 0, Where::kSource,
                  After::kNewOutput, [](Scene& s) {
                    EXPECT_FALSE(fs::exists(s.outDir + "/src_fil.txt")) << "the old file's name";
                  }});
  rows.push_back({"an export after another file at the same path, without a scan", Via::kEngine,
                  Output::kExport, &kSmall, nullptr, anotherFileAtThePath, nullptr, 0,
                  Where::kSource, After::kNewOutput, nullptr});
  return rows;
}

std::string outputName(const Scene& s) {
  // The export of another file is named after it.
  const std::string base = fs::path(s.src).stem().string();
  return base + (s.output == Output::kExport ? "_fil.txt" : "_bak.txt");
}

TEST(OutputFaults, NothingDestroyedAndEveryFailureSaid) {
  for (const Row& r : rows()) {
    for (Via via : {Via::kEngine, Via::kTool}) {
      if (r.via != Via::kBoth && r.via != via) continue;
      const char* by = via == Via::kEngine ? "engine" : "tool";
      SCOPED_TRACE(std::string(r.name) + (r.output == Output::kExport ? ", export" : ", copy") +
                   ", through the " + by);
      Scene s(*r.lines, r.output);
      if (r.make) r.make(s);
      const NameState before = nameState(s.target());

      const Result got = via == Via::kEngine ? throughEngine(s, r) : throughTool(s, r);
      if (!got.skipped.empty()) {
        std::printf("skipped %s: %s, through the tool\n", got.skipped.c_str(), r.name);
        continue;
      }

      const std::string at = s.outDir + "/" + outputName(s);
      if (r.code == 0) {
        EXPECT_EQ(got.code, 0) << got.message;
        EXPECT_EQ(got.message, "");
      } else if (via == Via::kEngine) {
        EXPECT_EQ(got.code, r.code);
        EXPECT_EQ(got.message, boxText(r.code));
      } else {
        EXPECT_EQ(got.code, 1);
        const std::string path = r.where == Where::kOutput ? at : s.src;
        EXPECT_EQ(got.message, "sieveline-cli: " + path + ": " + boxText(r.code) + "\n");
      }
      EXPECT_EQ(fingerprint(s.src), fingerprintOf(s.bytes)) << "the source was written";
      const NameState now = nameState(at);
      if (r.after == After::kAsBefore) {
        EXPECT_TRUE(now == before) << "the output's name holds something else";
      } else {
        const bool byTheTable = r.after == After::kByTheTable && via == Via::kEngine;
        EXPECT_EQ(now.kind, NameState::kFile);
        EXPECT_TRUE(now.bytes == fingerprintOf(byTheTable ? got.byTheTable : reference(s)))
            << "not the output of the source";
      }
      EXPECT_EQ(temporaries(s.outDir), std::vector<std::string>{});
      if (r.check) r.check(s);
    }
  }
}

// A file whose size reads 0 while it has content, as /proc files do: read
// to its end, and its outputs are those of the same bytes in a plain file.
TEST(OutputFaults, AFileWhoseSizeReadsZero) {
  const std::string proc = "/proc/version";
  ASSERT_EQ(fs::file_size(proc), 0u);
  const std::string bytes = readFile(proc);
  ASSERT_FALSE(bytes.empty());
  for (Output o : {Output::kExport, Output::kCopy}) {
    Harness plain;
    plain.source(bytes);
    plain.win.fields[Field::kDeleteText] = "zzz";
    plain.scan("Linux");
    runCommand(o, plain.st, plain.win);
    const std::string suffix = o == Output::kExport ? "_fil.txt" : "_bak.txt";
    const std::string expected = readFile(plain.dir.file("src" + suffix));
    ASSERT_FALSE(expected.empty());

    Harness h;
    h.st.source.srcPath = proc;
    h.win.fields[Field::kDeleteText] = "zzz";
    h.scan("Linux");
    EXPECT_EQ(h.st.table.sessTotal, plain.st.table.sessTotal);
    EXPECT_EQ(outcomeOf([&] { runCommand(o, h.st, h.win); }).code, 0);
    EXPECT_EQ(readFile(h.dir.file("version" + suffix)), expected);

    TempDir out;
    const Args args = o == Output::kExport
                          ? Args{"export", proc, "--start", "Linux", "--out-dir", out.path()}
                          : Args{"clean", proc, "--text", "zzz", "--out-dir", out.path()};
    const ToolRun r = runTool(SIEVELINE_CLI, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out.file("version" + suffix)), expected);
    EXPECT_EQ(temporaries(out.path().string()), std::vector<std::string>{});
  }
}

// The longest output names the folder takes are written (their temporary
// files have shorter names); one byte more is refused before anything is
// written.
TEST(OutputFaults, TheLongestOutputNames) {
  for (size_t base : {247u, 248u}) {  // names of 255 and of 256 bytes with "_fil.txt"
    for (Output o : {Output::kExport, Output::kCopy}) {
      for (Via via : {Via::kEngine, Via::kTool}) {
        SCOPED_TRACE(std::to_string(base) + (o == Output::kExport ? ", export" : ", copy") +
                     (via == Via::kEngine ? ", engine" : ", tool"));
        TempDir dir;
        const std::string stem(base, 's');
        const std::string src = dir.write(stem + ".txt", joinLines(kSmall));
        const std::string output =
            dir.file(stem + (o == Output::kExport ? "_fil.txt" : "_bak.txt"));
        const bool fits = base == 247;
        if (via == Via::kEngine) {
          Harness h;
          h.st.source.srcPath = src;
          h.st.source.workDir = dir.path().string();
          setUpCommand(h.win);
          h.scan("#S");
          const Outcome out = outcomeOf([&] { runCommand(o, h.st, h.win); });
          if (out.code != 0) h.st.discardOutputs();
          EXPECT_EQ(out.code, fits ? 0 : io_code::kInvalidFilename);
          EXPECT_EQ(out.box, fits ? "" : "Invalid filename.");
        } else {
          const ToolRun r = runTool(
              SIEVELINE_CLI, o == Output::kExport
                                 ? Args{"export", src, "--start", "#S", "--out-dir", dir.path()}
                                 : Args{"clean", src, "--text", "L2", "--out-dir", dir.path()});
          EXPECT_EQ(r.status, fits ? 0 : 1);
          EXPECT_EQ(r.err, fits ? "" : "sieveline-cli: " + output + ": Invalid filename.\n");
        }
        if (fits) {
          EXPECT_EQ(readFile(output), reference(Scene(kSmall, o)));
        } else {
          EXPECT_EQ(nameState(output).kind, NameState::kNothing);
        }
        EXPECT_EQ(fingerprint(src), fingerprintOf(joinLines(kSmall)));
        EXPECT_EQ(temporaries(dir.path().string()), std::vector<std::string>{});
      }
    }
  }
}

// The reading end of the FIFO `path`, opened without waiting: the command
// that writes into it then finds its reader, and outputs of a page wait in
// the pipe until read.
int fifoReader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  return fd;
}
// What the FIFO's writer left in it; closes `fd`.
std::string drained(int fd) {
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return got;
}
bool isCharDevice(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
bool isFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A FIFO or a character device at an output's name, or at the end of its
// links, is written into: the node stays what it was, its reader gets the
// output, no temporary file is made. /dev/null itself is written only
// through the tool's -o, by a user who may not replace it, and checked to
// be a device after every row; root writes a device of the test's own (the
// null device's numbers).
TEST(OutputFaults, AFifoOrADeviceIsWrittenInto) {
  enum class Node { kFifo, kLinkToFifo, kDevNull, kOwnNullDevice };
  const struct {
    const char* name;
    Node node;
    Via via;
    bool asNobody;
  } cases[] = {
      {"a FIFO at the output's name", Node::kFifo, Via::kBoth, false},
      {"a link to a FIFO at the output's name", Node::kLinkToFifo, Via::kBoth, false},
      // Never as root, whom a fault would let replace the system's node:
      // root runs it as nobody.
      {"-o /dev/null", Node::kDevNull, Via::kTool, ::geteuid() == 0},
      {"a null device of the test's own", Node::kOwnNullDevice, Via::kBoth, false},
  };
  for (const auto& c : cases) {
    for (Output o : {Output::kExport, Output::kCopy}) {
      for (Via via : {Via::kEngine, Via::kTool}) {
        if (c.via != Via::kBoth && c.via != via) continue;
        SCOPED_TRACE(std::string(c.name) + (o == Output::kExport ? ", export" : ", copy") +
                     (via == Via::kEngine ? ", engine" : ", tool"));
        const bool root = ::geteuid() == 0;
        if ((c.node == Node::kOwnNullDevice || c.asNobody) && !root) {
          std::printf("skipped without root: %s\n", c.name);
          continue;
        }
        Scene s(kSmall, o);
        if (c.asNobody) asNobody(s);
        std::string node = s.target(), output = s.target();
        int reader = -1;
        if (c.node == Node::kFifo || c.node == Node::kLinkToFifo) {
          if (c.node == Node::kLinkToFifo) {
            node = s.elsewhere + "/fifo";
            fs::create_symlink(node, output);
          }
          ASSERT_EQ(::mkfifo(node.c_str(), 0644), 0);
          reader = fifoReader(node);
        } else if (c.node == Node::kDevNull) {
          node = output = "/dev/null";
        } else {
          ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        }
        int code = 0;
        std::string message;
        if (via == Via::kEngine) {
          Harness h;
          h.st.source.srcPath = s.src;
          h.st.source.workDir = s.outDir;
          setUpCommand(h.win);
          h.scan("#S");
          const Outcome out = outcomeOf([&] { runCommand(o, h.st, h.win); });
          code = out.code;
          message = out.box;
        } else {
          ToolOptions options;
          std::string program = SIEVELINE_CLI;
          if (c.asNobody) {
            if (toolForNobody().path().empty()) {
              std::printf("skipped: %s\n", toolForNobody().whyNot().c_str());
              continue;
            }
            program = toolForNobody().path();
            options.user = options.group = kNobody;
          }
          Args args = toolArgs(s, o);
          args.resize(4);  // less --out-dir
          args.insert(args.end(), {"--no-presets", "-o", output});
          const ToolRun r = runTool(program, args, options);
          code = r.status;
          message = r.err;
        }
        EXPECT_EQ(code, 0) << message;
        EXPECT_EQ(message, "");
        if (reader >= 0) {
          EXPECT_EQ(drained(reader), reference(s));
          EXPECT_TRUE(isFifo(node));
        } else {
          EXPECT_TRUE(isCharDevice(node)) << node << " is no longer a device";
        }
        EXPECT_TRUE(isCharDevice("/dev/null"));
        EXPECT_EQ(fingerprint(s.src), fingerprintOf(s.bytes));
        EXPECT_EQ(temporaries(s.outDir), std::vector<std::string>{});
        EXPECT_EQ(temporaries(s.elsewhere), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace sieve::testing
