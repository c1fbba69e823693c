#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/presets.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::joinLines;
using testing::markedLines;
using testing::readFile;
using testing::TempDir;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Windows-1251 bytes of the Cyrillic words the fixtures use, and the same
// words as a user types them (UTF-8).
const std::string kReklama = "\xD0\xE5\xEA\xEB\xE0\xEC\xE0";  // Реклама
const std::string kKonec = "\xCA\xEE\xED\xE5\xF6";            // Конец
const std::string kMarta = "\xEC\xE0\xF0\xF2\xE0";            // марта
const char kReklamaTyped[] = "Реклама";
const char kKonecTyped[] = "Конец";

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool in `cwd` with `args`; standard output and error go to files
// so that neither can block the other.
Result runCli(const std::filesystem::path& cwd, const Args& args,
              const std::string& stdoutTo = std::string()) {
  TempDir capture;
  const std::string outPath = stdoutTo.empty() ? capture.file("out") : stdoutTo;
  const std::string errPath = capture.file("err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(SIEVELINE_CLI));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(SIEVELINE_CLI, argv.data());
    ::_exit(127);
  }
  Result r;
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  }
  if (stdoutTo.empty()) r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

// The view lines as the tool prints them: each followed by LF.
std::string printed(const Lines& lines) { return joinLines(lines, "\n"); }

// A folder with one source in it, and the tool run there.
struct Tool {
  TempDir dir;
  std::string run_file = "src.txt";

  void source(const std::string& bytes, const std::string& name = "src.txt") {
    dir.write(name, bytes);
    run_file = name;
  }
  Result run(const Args& args) { return runCli(dir.path(), args); }
};

// The offset, end mark and numbers below give sessions that end in each
// way: at the next start mark, at a date line, at the end mark, past the
// end of the file.
const Lines kDigest = {
    "head", "L2 #S", "body 2", "12 " + kMarta + ": from Ann", "tail 2", "L6 #S", "body 6",
    "END of 6",  "L9 #S", "body 9", "L11 #S", "last",
};

TEST(Cli, ScanPrintsTheSessionTable) {
  Tool t;
  t.source(joinLines(kDigest));
  const Result r = t.run({"scan", "src.txt", "--start", "#S"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sessions: 4\nlines: 12\n1\t2\n2\t6\n3\t9\n4\t11\n");
  EXPECT_EQ(r.err, "");

  const Result none = t.run({"scan", "src.txt", "--start", "nowhere"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "sessions: 0\nlines: 12\n");
}

// Each way to pick a session prints what the window's view holds after the
// same buttons, line for line.
TEST(Cli, ShowPrintsTheViewTheEngineFills) {
  struct Case {
    Args pick;
    void (*press)(WorkingState&, Window&);
    std::string typed;  // the go-to field
    int offset;
  };
  const Case cases[] = {
      {{"--first"}, nullptr, "", 0},
      {{"--first", "--offset", "1"}, nullptr, "", 1},
      {{"--last"}, showLast, "", 0},
      {{"--session", "2"}, goTo, "2", 0},
      {{"--session", "3", "--offset", "-2"}, goTo, "3", -2},
      {{"--session=0x1"}, goTo, "0x1", 0},
      {{"--session", "4"}, goTo, "4", 0},
  };
  for (const Case& c : cases) {
    Harness h;
    h.sourceLines(kDigest);
    h.scan("#S", "END", c.offset);
    if (c.press != nullptr) {
      h.win.fields[Field::goToNumber] = c.typed;
      c.press(h.st, h.win);
    }
    Tool t;
    t.source(joinLines(kDigest));
    Args args = {"show", "src.txt", "--start", "#S", "--end", "END"};
    args.insert(args.end(), c.pick.begin(), c.pick.end());
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << c.pick[0] << " " << r.err;
    EXPECT_EQ(r.out, printed(h.win.view)) << c.pick[0];
  }
}

TEST(Cli, ShowWritesTheViewLinesAsTheirBytes) {
  Tool t;
  t.source(joinLines(kDigest));
  Result r = t.run({"show", "src.txt", "--start", "#S", "--first"});
  EXPECT_EQ(r.out, printed({"L2 #S", "body 2", "", "12 " + kMarta}));
  r = t.run({"show", "src.txt", "--start", "#S", "--end", "END", "--session", "2"});
  EXPECT_EQ(r.out, printed({"L6 #S", "body 6", "", ""}));
}

TEST(Cli, OutputThatCannotBeWrittenIsAnError) {
  Tool t;
  t.source(joinLines(kDigest));
  for (const Args& args : {Args{"scan", "src.txt", "--start", "#S"},
                           Args{"show", "src.txt", "--start", "#S", "--last"}}) {
    const Result r = runCli(t.dir.path(), args, "/dev/full");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "sieveline-cli: Disk full.\n") << args[0];
  }
}

TEST(Cli, ShowOutsideTheTableIsANotice) {
  Tool t;
  t.source(joinLines(kDigest));
  for (const char* n : {"5", "-1", "99999999"}) {
    const Result r = t.run({"show", "src.txt", "--start", "#S", "--session", n});
    EXPECT_EQ(r.status, 1) << n;
    EXPECT_EQ(r.out, "") << n;
    EXPECT_EQ(r.err, "sieveline-cli: This session not exist !!!\n") << n;
  }
}

TEST(Cli, SessionNumberThatIsNoNumberIsAConversionError) {
  Tool t;
  t.source(joinLines(kDigest));
  const Result r = t.run({"show", "src.txt", "--start", "#S", "--session", "2x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "sieveline-cli: '2x' is not a valid integer value.\n");
}

// The export and the cleaned copy hold the very bytes the engine writes for
// the window on the same source.
TEST(Cli, ExportWritesWhatTheEngineWrites) {
  struct Case {
    std::string endMark;
    int offset;
  };
  for (const Case& c : {Case{"", 0}, Case{"END", 1}, Case{"END", -3}}) {
    Harness h;
    h.sourceLines(kDigest, "digest.txt");
    h.scan("#S", c.endMark, c.offset);
    exportSessions(h.st, h.win);

    Tool t;
    t.source(joinLines(kDigest), "digest.txt");
    const Result r = t.run({"export", "digest.txt", "--start", "#S", "--end", c.endMark,
                            "--offset", std::to_string(c.offset)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "File \"digest.txt\" was successfully filtered and saved as \"digest_fil.txt\" !!!\n");
    EXPECT_EQ(r.err, "") << "no progress drawn when standard error is no terminal";
    EXPECT_EQ(readFile(t.dir.file("digest_fil.txt")), readFile(h.st.filPath))
        << c.endMark << " " << c.offset;
  }
}

TEST(Cli, CleanWritesWhatTheEngineWrites) {
  const Lines source = {"keep", "", "  ", "drop " + kReklama, " x", kReklama, "", "last"};
  struct Case {
    Args criteria;
    std::string text;
    bool empty;
    bool spaces;
  };
  const Case cases[] = {
      {{"--text", kReklamaTyped}, kReklama, false, false},
      {{"--empty"}, "", true, false},
      {{"--spaces"}, "", false, true},
      {{"--text", kReklamaTyped, "--empty", "--spaces"}, kReklama, true, true},
  };
  for (const Case& c : cases) {
    Harness h;
    h.source(joinLines(source, "\n"));
    h.win.fields[Field::deleteText] = c.text;
    h.win.emptyBox = c.empty;
    h.win.spaceBox = c.spaces;
    writeCleanedCopy(h.st, h.win);

    Tool t;
    t.source(joinLines(source, "\n"));
    Args args = {"clean", "src.txt"};
    args.insert(args.end(), c.criteria.begin(), c.criteria.end());
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "All lines from File \"src.txt\" containing \"" +
                         std::string(c.text.empty() ? "" : kReklamaTyped) +
                         "\" were successfully deleted, new file was created and saved as "
                         "\"src_bak.txt\" !!!\n");
    EXPECT_EQ(readFile(t.dir.file("src_bak.txt")), readFile(h.st.bakPath)) << c.criteria[0];
  }
}

TEST(Cli, OutputsGoToOutDirAndFileMayLieElsewhere) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  root.write("in/d.txt", joinLines(markedLines(4, {1, 3})));
  Result r = runCli(root.path(), {"export", "in/d.txt", "--start", "#S", "--out-dir", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(root.path() / "out" / "d_fil.txt"));
  r = runCli(root.path() / "out", {"clean", "../in/d.txt", "--empty"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(root.path() / "out" / "d_bak.txt"));
  EXPECT_FALSE(std::filesystem::exists(root.path() / "in" / "d_fil.txt"));
  EXPECT_FALSE(std::filesystem::exists(root.path() / "in" / "d_bak.txt"));

  r = runCli(root.path(), {"export", "in/d.txt", "--start", "#S", "--out-dir", "missing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "sieveline-cli: File not found.\n");
}

// A file name in the messages is the file system's bytes: it is not read as
// Windows-1251.
TEST(Cli, FileNamesInMessagesStayAsTheyAre) {
  Tool t;
  t.source("a #S\r\n", "отчёт.txt");
  const Result r = t.run({"export", "отчёт.txt", "--start", "#S"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "File \"отчёт.txt\" was successfully filtered and saved as \"отчёт_fil.txt\" !!!\n");
}

// The Anek digest: its marks and offset come from its name.
Lines anekDigest() {
  const Preset* p = findPreset("CCat_Anek.txt");
  const std::string start(p->startMark);
  const std::string end(p->endMark);
  return {"intro", start, "joke 1", "12 " + kMarta + ": Ann", start + "#S", "joke 2", end + "?",
          "#S", "joke 3"};
}

TEST(Cli, PresetOfTheFileNameApplies) {
  Tool t;
  t.source(joinLines(anekDigest()), "CCat_Anek.txt");
  Result r = t.run({"scan", "CCat_Anek.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sessions: 2\nlines: 9\n1\t2\n2\t5\n");
  // Offset 1 drops the start-mark line; the end mark ends session 2.
  r = t.run({"show", "CCat_Anek.txt", "--last"});
  EXPECT_EQ(r.out, printed({"joke 2", "", ""}));
  // The same name in another letter case is no known name.
  t.source(joinLines(anekDigest()), "ccat_anek.txt");
  r = t.run({"scan", "ccat_anek.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Please input START MARK first !!!"), std::string::npos);
}

TEST(Cli, OptionsOverrideThePreset) {
  const Lines digest = anekDigest();
  Tool t;
  t.source(joinLines(digest), "CCat_Anek.txt");
  Result r = t.run({"scan", "CCat_Anek.txt", "--start", "#S"});
  EXPECT_EQ(r.out, "sessions: 2\nlines: 9\n1\t5\n2\t8\n");
  // No end mark and no offset: the last session runs on past the end of the
  // file, its start-mark line shown.
  r = t.run({"show", "CCat_Anek.txt", "--offset", "0", "--end", "", "--last"});
  EXPECT_EQ(r.out, printed({digest[4], "joke 2", digest[6], "#S", "joke 3", "", "", ""}));
}

TEST(Cli, CyrillicMarksTypedInUtf8) {
  Tool t;
  t.source(joinLines({"x", "== " + kReklama + " ==", "a", kKonec + " 1", "b", kReklama, "c"}));
  Result r = t.run({"scan", "src.txt", "--start", kReklamaTyped});
  EXPECT_EQ(r.out, "sessions: 2\nlines: 7\n1\t2\n2\t6\n");
  r = t.run({"show", "src.txt", "--start", kReklamaTyped, "--end", kKonecTyped, "--first"});
  EXPECT_EQ(r.out, printed({"== " + kReklama + " ==", "a", "", ""}));
}

TEST(Cli, UsageErrors) {
  struct Case {
    Args args;
    std::string reason;
  };
  const Case cases[] = {
      {{}, "missing command"},
      {{"split", "src.txt"}, "unknown command 'split'"},
      {{"scan", "src.txt", "--start", "#S", "--bogus"}, "unknown option '--bogus' for scan"},
      {{"scan", "src.txt", "--text", "x"}, "unknown option '--text' for scan"},
      {{"clean", "src.txt", "--start", "x", "--empty"}, "unknown option '--start' for clean"},
      {{"export", "src.txt", "--start", "#S", "--first"}, "unknown option '--first' for export"},
      {{"scan", "--start", "#S"}, "missing FILE"},
      {{"scan", "src.txt", "other.txt", "--start", "#S"}, "unexpected argument 'other.txt'"},
      {{"scan", "src.txt", "--start"}, "--start needs a value"},
      {{"show", "src.txt", "--start", "#S", "--session"}, "--session needs a value"},
      {{"clean", "src.txt", "--empty=yes"}, "--empty takes no value"},
      {{"scan", "src.txt", "--start", "#S", "--offset", "8"},
       "--offset: '8' is not a whole number from -7 to 7"},
      {{"scan", "src.txt", "--start", "#S", "--offset", "-8"},
       "--offset: '-8' is not a whole number from -7 to 7"},
      {{"scan", "src.txt", "--start", "#S", "--offset", "1.5"},
       "--offset: '1.5' is not a whole number from -7 to 7"},
      {{"scan", "src.txt", "--start", "#S", "--offset", ""},
       "--offset: '' is not a whole number from -7 to 7"},
      {{"scan", "src.txt", "--start", "#S", "--offset", "0x1"},
       "--offset: '0x1' is not a whole number from -7 to 7"},
      {{"scan", "src.txt", "--start", "日本"}, "--start: '日本' has no Windows-1251 form"},
      {{"clean", "src.txt", "--text", "\xff"}, "has no Windows-1251 form"},
      {{"show", "src.txt", "--start", "#S"}, "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "--first", "--last"},
       "show needs exactly one of --first, --last, --session"},
      {{"scan", "src.txt"}, "Please input START MARK first !!!"},
      {{"export", "src.txt", "--start", ""}, "Please input START MARK first !!!"},
      {{"clean", "src.txt"}, "What the hell shall I do with the file ?!!!"},
  };
  Tool t;
  t.source(joinLines(markedLines(3, {1})));
  for (const Case& c : cases) {
    const Result r = t.run(c.args);
    const std::string where = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.status, 2) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_NE(r.err.find("sieveline-cli: "), std::string::npos) << where;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << where << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << where;
  }
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("src_fil.txt")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("src_bak.txt")));
}

TEST(Cli, MissingFile) {
  for (const Args& args : {Args{"scan", "gone.txt", "--start", "#S"},
                           Args{"show", "gone.txt", "--start", "#S", "--last"},
                           Args{"export", "gone.txt", "--start", "#S"},
                           Args{"clean", "gone.txt", "--empty"}}) {
    Tool t;
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "sieveline-cli: File not found.\n") << args[0];
  }
}

TEST(Cli, HelpAndVersion) {
  Tool t;
  Result r = t.run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "sieveline-cli 2.4\n");
  for (const Args& args : {Args{"--help"}, Args{"show", "--help"}}) {
    r = t.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: sieveline-cli scan   FILE [MARKS]\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// On a terminal the progress caption is redrawn in place, then the line is
// ended before the closing message.
TEST(Cli, ProgressIsDrawnOnATerminal) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  TempDir capture;
  const std::string outPath = capture.file("out");
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, 1) < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execl(SIEVELINE_CLI, SIEVELINE_CLI, "export", "src.txt", "--start", "#S", nullptr);
    ::_exit(127);
  }
  std::string terminal;
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the tool has exited
    terminal.append(buf, static_cast<size_t>(n));
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  // The terminal turns each LF into CR LF.
  EXPECT_EQ(terminal,
            "\rProceeding file src.txt : 50%\rProceeding file src.txt : 75%"
            "\rProceeding file src.txt : 100%\r\n");
  EXPECT_EQ(readFile(outPath),
            "File \"src.txt\" was successfully filtered and saved as \"src_fil.txt\" !!!\n");
}

}  // namespace
}  // namespace sieve
