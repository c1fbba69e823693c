// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "presets/builtin_presets.h"
#include "text/encoding.h"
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

// The locale variables of a run: "NAME=VALUE" sets one, "NAME" unsets it;
// those not named stay as the suite's (LC_ALL=C.UTF-8).
using Locale = std::vector<std::string>;

// Runs the tool in `cwd` with `args`; standard output and error go to files
// so that neither can block the other.
Result runCli(const std::filesystem::path& cwd, const Args& args,
              const std::string& stdoutTo = std::string(), const Locale& locale = {}) {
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
    for (const std::string& v : locale) {
      const size_t eq = v.find('=');
      if (eq == std::string::npos) ::unsetenv(v.c_str());
      else ::setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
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
  EXPECT_EQ(r.out, "sessions: 4\nlines: 12\nencoding: windows-1251\n1\t2\n2\t6\n3\t9\n4\t11\n");
  EXPECT_EQ(r.err, "");

  const Result none = t.run({"scan", "src.txt", "--start", "nowhere"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "sessions: 0\nlines: 12\nencoding: windows-1251\n");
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

// --threads changes the time only: a file large enough to be shared (a few
// MiB, parts of 1 MiB) gives the same table, export and cleaned copy on one
// thread, on a few and on as many as the machine has.
TEST(Cli, ThreadsGiveTheSameResults) {
  std::string source;
  for (int i = 0; source.size() < (5u << 20); ++i) {
    source += i % 7 == 0 ? "#S session " + std::to_string(i) + "\r\n"
                         : "line " + std::to_string(i) + " of the digest, END now and then\r\n";
  }
  Tool t;
  t.source(source);
  const auto results = [&t](const Args& threads) {
    std::string all;
    for (Args args : {Args{"scan", "src.txt", "-s", "#S"},
                      Args{"export", "src.txt", "-s", "#S", "-e", "END", "--offset", "-3"},
                      Args{"clean", "src.txt", "--text", "now"}}) {
      args.insert(args.end(), threads.begin(), threads.end());
      const Result r = t.run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      all += r.out;
    }
    return all + readFile(t.dir.file("src_fil.txt")) + readFile(t.dir.file("src_bak.txt"));
  };
  const std::string one = results({"--threads", "1"});
  EXPECT_NE(one.find("sessions: "), std::string::npos);
  for (const Args& threads : {Args{"--threads", "2"}, Args{"--threads=5"}, Args{}}) {
    EXPECT_TRUE(results(threads) == one) << (threads.empty() ? "default" : threads.back());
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
  EXPECT_EQ(r.err, "sieveline-cli: missing: File not found.\n");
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

// A digest for a known name: its marks and offset come from its name.
Lines presetDigest(const std::string& name) {
  const Preset* p = nullptr;
  for (const Preset& known : presets()) {
    if (known.fileName == name) p = &known;
  }
  const std::string start = *encode(p->startMark, Encoding::kWindows1251);
  const std::string end = p->endMark.empty() ? "END" : *encode(p->endMark, Encoding::kWindows1251);
  return {"intro", start, "joke 1", "12 " + kMarta + ": Ann", start + "#S", "joke 2", end + "?",
          "#S", "joke 3"};
}
Lines anekDigest() { return presetDigest("CCat_Anek.txt"); }

TEST(Cli, PresetOfTheFileNameApplies) {
  Tool t;
  t.source(joinLines(anekDigest()), "CCat_Anek.txt");
  Result r = t.run({"scan", "CCat_Anek.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sessions: 2\nlines: 9\nencoding: windows-1251\n1\t2\n2\t5\n");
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
  EXPECT_EQ(r.out, "sessions: 2\nlines: 9\nencoding: windows-1251\n1\t5\n2\t8\n");
  // No end mark and no offset: the last session runs on past the end of the
  // file, its start-mark line shown.
  r = t.run({"show", "CCat_Anek.txt", "--offset", "0", "--end", "", "--last"});
  EXPECT_EQ(r.out, printed({digest[4], "joke 2", digest[6], "#S", "joke 3", "", "", ""}));
}

TEST(Cli, CyrillicMarksTypedInUtf8) {
  Tool t;
  t.source(joinLines({"x", "== " + kReklama + " ==", "a", kKonec + " 1", "b", kReklama, "c"}));
  Result r = t.run({"scan", "src.txt", "--start", kReklamaTyped});
  EXPECT_EQ(r.out, "sessions: 2\nlines: 7\nencoding: windows-1251\n1\t2\n2\t6\n");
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
      {{"show", "src.txt", "other.txt", "--start", "#S", "--first"},
       "unexpected argument 'other.txt'"},
      {{"show", "--start", "#S", "--last"}, "missing FILE"},
      {{"scan", "src.txt", "--start"}, "--start needs a value"},
      {{"show", "src.txt", "--start", "#S", "--session"}, "--session needs a value"},
      {{"clean", "src.txt", "--empty=yes"}, "--empty takes no value"},
      {{"clean", "src.txt", "--spaces="}, "--spaces takes no value"},
      {{"scan", "src.txt", "-s"}, "-s needs a value"},
      {{"scan", "src.txt", "--start", "#S", "--sessions"}, "unknown option '--sessions' for scan"},
      {{"--start", "#S", "scan", "src.txt"}, "unknown option '--start'"},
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
      {{"scan", "src.txt", "--start", "#S", "--threads", "0"},
       "--threads: '0' is not a whole number from 1 to 256"},
      {{"export", "src.txt", "--start", "#S", "--threads", "257"},
       "--threads: '257' is not a whole number from 1 to 256"},
      {{"clean", "src.txt", "--empty", "--threads", "-2"},
       "--threads: '-2' is not a whole number from 1 to 256"},
      {{"show", "src.txt", "--start", "#S", "--first", "--threads", "two"},
       "--threads: 'two' is not a whole number from 1 to 256"},
      {{"scan", "src.txt", "--start", "#S", "--threads", ""},
       "--threads: '' is not a whole number from 1 to 256"},
      {{"scan", "src.txt", "--start", "日本"}, "The text \"日本\" has no form in windows-1251"},
      {{"clean", "src.txt", "--text", "\xff"}, "has no form in windows-1251"},
      {{"scan", "src.txt", "--start", "«x»", "--encoding", "koi8r"},
       "The text \"«x»\" has no form in KOI8-R"},
      {{"clean", "src.txt", "--text", "№", "--encoding", "KOI8-U"},
       "The text \"№\" has no form in KOI8-U"},
      {{"scan", "src.txt", "--start", "#S", "--encoding", "latin1"},
       "--encoding: unknown encoding 'latin1'; supported: auto, UTF-8, windows-1251, KOI8-R, "
       "KOI8-U, IBM866, ISO-8859-5, x-mac-cyrillic"},
      {{"show", "src.txt", "--start", "#S", "--first", "--encoding", ""}, "unknown encoding ''"},
      {{"show", "src.txt", "--start", "#S"}, "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "--first", "--last"},
       "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "--first", "--first"},
       "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "-n", "1", "--session", "2"},
       "show needs exactly one of --first, --last, --session"},
      {{"scan", "src.txt"}, "Please input START MARK first !!!"},
      {{"export", "src.txt", "--start", ""}, "Please input START MARK first !!!"},
      {{"clean", "src.txt"}, "What the hell shall I do with the file ?!!!"},
      {{"clean", "src.txt", "other.txt", "--text", ""},
       "What the hell shall I do with the file ?!!!"},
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

// The encoding is detected, or named in any case or by an alias; scan names
// the one in effect; show writes the source's bytes, or UTF-8 with --utf8.
TEST(Cli, TheSourcesEncodingDetectedOrNamed) {
  const Lines text = {"Начало 1", "текст", "12 марта: из почты", "Начало 2"};
  const std::string utf8 = joinLines(text);
  Tool t;
  t.source(utf8, "u.txt");
  t.source(*encode(utf8, Encoding::kIbm866), "d.txt");
  struct Case {
    Args args;
    std::string encoding;
    std::string table;
  };
  const Case cases[] = {
      {{"scan", "u.txt"}, "UTF-8", "1\t1\n2\t4\n"},
      {{"scan", "d.txt", "--encoding", "cp866"}, "IBM866", "1\t1\n2\t4\n"},
      {{"scan", "d.txt", "--encoding", "IbM866"}, "IBM866", "1\t1\n2\t4\n"},
      {{"scan", "u.txt", "--encoding", "AUTO"}, "UTF-8", "1\t1\n2\t4\n"},
      // The UTF-8 file read as Windows-1251 bytes holds no such mark.
      {{"scan", "u.txt", "--encoding", "windows-1251"}, "windows-1251", ""},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    args.insert(args.end(), {"--start", "Начало"});
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
    EXPECT_EQ(r.out, (c.table.empty() ? "sessions: 0\n" : "sessions: 2\n") +
                         std::string("lines: 4\nencoding: ") + c.encoding + "\n" + c.table)
        << c.args.back();
  }

  // The view's lines in the source's encoding, or in UTF-8 for a terminal;
  // a byte that is no UTF-8 then reads as U+FFFD.
  const Lines view = {"Начало 1", "текст", "", "12 марта"};
  const Args show = {"show", "d.txt", "--start", "Начало", "--encoding", "ibm866", "--first"};
  Result r = t.run(show);
  EXPECT_EQ(r.out, *encode(printed(view), Encoding::kIbm866));
  Args showUtf8 = show;
  showUtf8.push_back("--utf8");
  r = t.run(showUtf8);
  EXPECT_EQ(r.out, printed(view));
  t.source("Начало \xff\r\nа\r\n", "bad.txt");
  r = t.run({"show", "bad.txt", "--start", "Начало", "--encoding", "utf8", "--first", "-u"});
  EXPECT_EQ(r.out, printed({"Начало \uFFFD", "а", "", "", ""}));
}

// The example digest in UTF-8, KOI8-R and IBM866, as users convert it: each
// is detected with no option, and gives the sessions of the original, its
// view, and its outputs in the copy's encoding.
TEST(Cli, TheExampleInOtherEncodingsGivesTheSameResults) {
  const std::string name = "CCat_Anek.txt";
  const Args commands[] = {
      {"scan", name},
      {"show", name, "--last"},
      {"show", name, "-n", "2", "--offset", "-2", "--utf8"},
      {"export", name},
      {"clean", name, "--text", "Реклама", "--empty"},
  };
  struct Outcome {
    std::vector<std::string> out;
    std::string exported, cleaned;
  };
  const auto runAll = [&](const std::string& bytes) {
    Tool t;
    t.source(bytes, name);
    Outcome o;
    for (const Args& args : commands) {
      const Result r = t.run(args);
      EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
      o.out.push_back(r.out);
    }
    o.exported = readFile(t.dir.file("CCat_Anek_fil.txt"));
    o.cleaned = readFile(t.dir.file("CCat_Anek_bak.txt"));
    return o;
  };
  const std::string original = testing::example(name);
  const Outcome reference = runAll(original);
  ASSERT_TRUE(reference.out[0].starts_with("sessions: 3\nlines: 24\nencoding: windows-1251\n"));
  for (Encoding e : {Encoding::kUtf8, Encoding::kKoi8R, Encoding::kIbm866}) {
    SCOPED_TRACE(encodingName(e));
    const Outcome got = runAll(testing::converted(original, e));
    std::string listing = reference.out[0];
    listing.replace(listing.find("windows-1251"), 12, encodingName(e));
    EXPECT_EQ(got.out[0], listing);
    EXPECT_EQ(got.out[1], testing::converted(reference.out[1], e));  // the source's encoding
    // UTF-8 for every copy, with the copy's quotes.
    EXPECT_EQ(got.out[2],
              decode(testing::converted(*encode(reference.out[2], Encoding::kWindows1251), e), e));
    EXPECT_EQ(got.out[3], reference.out[3]);
    EXPECT_EQ(got.out[4], reference.out[4]);
    EXPECT_EQ(got.exported, testing::converted(reference.exported, e));
    EXPECT_EQ(got.cleaned, testing::converted(reference.cleaned, e));
  }
}

// A UTF-16 or UTF-32 file is refused by every command with "auto", and
// read as bytes with an encoding named.
TEST(Cli, AUtf16FileIsRefusedUnlessAnEncodingIsNamed) {
  Tool t;
  t.source(std::string("\xFF\xFE" "a\0\r\0\n\0", 8), "w.txt");
  const std::string refusal =
      "sieveline-cli: w.txt: The file is in UTF-16LE, which is not supported; convert it to UTF-8 "
      "first.\n";
  for (const Args& args : {Args{"scan", "w.txt", "--start", "a"},
                           Args{"show", "w.txt", "--start", "a", "--last"},
                           Args{"export", "w.txt", "--start", "a"},
                           Args{"clean", "w.txt", "--empty"}}) {
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, refusal) << args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("w_fil.txt")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("w_bak.txt")));
  const Result r = t.run({"scan", "w.txt", "--start", "a", "--encoding", "windows-1251"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "sessions: 1\nlines: 2\nencoding: windows-1251\n1\t1\n");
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
    EXPECT_EQ(r.err, "sieveline-cli: gone.txt: File not found.\n") << args[0];
  }
  Tool t;
  const Result r = t.run({"scan", "/nonexistent", "--start", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: /nonexistent: File not found.\n");
}

TEST(Cli, HelpAndVersion) {
  Tool t;
  for (const Args& args : {Args{"--version"}, Args{"-V"}, Args{"show", "--version"},
                           Args{"export", "src.txt", "-V"}}) {
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, "sieveline-cli 2.4\n") << args[0];
  }
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--help", "scan"}}) {
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: sieveline-cli scan   FILE... [MARKS] [PROGRESS]\n", 0), 0u)
        << r.out;
    for (const char* each : {"  or:  sieveline-cli export ", "--first", "--text", "--out-dir",
                             "--progress"}) {
      EXPECT_NE(r.out.find(each), std::string::npos) << each;
    }
    EXPECT_EQ(r.err, "");
  }
}

// A command's help is its own: its synopsis and the options it takes, and
// none of the others'; FILE is not needed for it.
TEST(Cli, EachCommandHasItsOwnHelp) {
  struct Case {
    Args args;
    std::string usage;
    std::vector<std::string> has, hasNot;
  };
  const Case cases[] = {
      {{"scan", "--help"}, "Usage: sieveline-cli scan FILE... [OPTIONS]\n",
       {"--start", "--offset", "--progress"}, {"--first", "--text", "--out-dir", "  or:"}},
      {{"show", "src.txt", "-h"}, "Usage: sieveline-cli show FILE (--first | --last | --session N)",
       {"--first", "-n, --session N", "--end"}, {"--progress", "--text", "--out-dir"}},
      {{"export", "--help"}, "Usage: sieveline-cli export FILE... [OPTIONS]\n",
       {"-d, --out-dir DIR", "-s, --start TEXT", "--no-progress"}, {"--first", "--text", "--empty"}},
      {{"clean", "--help"}, "Usage: sieveline-cli clean FILE... [OPTIONS]\n",
       {"-t, --text TEXT", "--empty", "--spaces", "--out-dir"}, {"--start", "--session"}},
  };
  Tool t;
  for (const Case& c : cases) {
    const Result r = t.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
    for (const std::string& each : c.has) EXPECT_NE(r.out.find(each), std::string::npos) << each;
    for (const std::string& each : c.hasNot) {
      EXPECT_EQ(r.out.find(each), std::string::npos) << c.args[0] << " lists " << each;
    }
  }
}

// Forms that mean the same: short and long options, "--name=value" and
// "--name value", values that look like options, the last of a repeated
// value, options before and after the FILE, "--" ending the options.
TEST(Cli, FormsThatMeanTheSame) {
  struct Case {
    Args args, same;
  };
  const Case cases[] = {
      {{"show", "src.txt", "--start", "#S", "--end", "END", "--session", "2"},
       {"show", "-s", "#S", "-e", "END", "-n", "2", "src.txt"}},
      {{"show", "src.txt", "--start", "#S", "--end", "END", "--session", "3"},
       {"show", "src.txt", "--start=#S", "--end=END", "--session=3"}},
      {{"show", "src.txt", "--start", "#S", "--end", "END", "--last"},
       {"show", "src.txt", "-s#S", "-eEND", "--last"}},
      {{"show", "src.txt", "--start", "#S", "--first", "--offset", "-2"},
       {"show", "src.txt", "--start", "#S", "--first", "--offset=-2"}},
      {{"show", "src.txt", "--start", "#S", "--first", "--offset", "+1"},
       {"show", "src.txt", "--offset", "5", "--start", "x", "--first", "--start", "#S",
        "--offset", "1"}},
      {{"show", "src.txt", "--start", "#S", "--end", "", "--last"},
       {"show", "src.txt", "--start", "#S", "--end=", "--last"}},
      {{"scan", "src.txt", "--start", "--end"}, {"scan", "src.txt", "--start=--end"}},
      {{"scan", "src.txt", "--start", "--end="}, {"scan", "src.txt", "--start=--end="}},
      {{"scan", "src.txt", "--start", "#S"}, {"scan", "--start", "#S", "--", "src.txt"}},
      {{"export", "src.txt", "--start", "#S", "--out-dir", "out"},
       {"export", "-d", "out", "-s", "#S", "src.txt"}},
      {{"clean", "src.txt", "--text", "L2", "--empty", "--out-dir", "out"},
       {"clean", "src.txt", "-tL2", "--empty", "--empty", "-dout"}},
  };
  Tool t;
  t.source(joinLines(kDigest));
  std::filesystem::create_directory(t.dir.path() / "out");
  t.dir.write("-s", joinLines(kDigest));
  const auto outputs = [&t] {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.path() / "out")) {
      all += e.path().filename().string() + ":" + readFile(e.path()) + "\n";
      std::filesystem::remove(e.path());
    }
    return all;
  };
  for (const Case& c : cases) {
    const Result r = t.run(c.args);
    const std::string written = outputs();
    const Result same = t.run(c.same);
    EXPECT_EQ(r.status, 0) << c.args[1] << " " << r.err;
    EXPECT_NE(r.out, "");
    EXPECT_EQ(same.status, r.status) << c.same[1] << " " << same.err;
    EXPECT_EQ(same.out, r.out) << c.same[1];
    EXPECT_EQ(outputs(), written) << c.same[1];
  }
  // A FILE that looks like an option, after "--".
  const Result dashed = t.run({"scan", "--start", "#S", "--", "-s"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(dashed.out, t.run({"scan", "src.txt", "--start", "#S"}).out);
}

// Several FILEs give what as many runs of one FILE each give, byte for byte:
// each its own preset, its own marks over it, its outputs in the one DIR.
// Relative paths everywhere: each file starts from the folder the run
// started in, though the file choice moves into the chosen file's folder.
TEST(Cli, ManyFilesAsManyRuns) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "in");
  Lines other = kDigest;
  for (const char* name : {"CCat_Anek.txt", "CCat_DayStory.txt", "mega1Uni.txt"}) {
    const Lines digest = presetDigest(name);
    root.write(std::string(name == std::string("mega1Uni.txt") ? "" : "in/") + name,
               joinLines(digest));
    other.insert(other.end(), digest.begin(), digest.end());  // any preset would change it
  }
  root.write("in/other.txt", joinLines(other));

  struct Case {
    Args options;
    Lines files;
  };
  // The Day Story preset sets no offset: the one before it must not stay.
  const Lines known = {"in/CCat_Anek.txt", "in/CCat_DayStory.txt", "mega1Uni.txt"};
  const Lines all = {"in/CCat_Anek.txt", "in/other.txt", "in/CCat_DayStory.txt", "mega1Uni.txt"};
  const Case cases[] = {
      {{"export", "-d", "out"}, known},
      {{"export", "-d", "out", "-s", "#S"}, all},
      {{"export", "-d", "out", "-e", "END", "--offset", "-1"}, known},
      {{"clean", "-d", "out", "-t", "#S", "--spaces"}, all},
      {{"scan"}, known},
      {{"scan", "-s", "#S"}, all},
  };
  const auto outputs = [&root] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(root.path() / "out")) {
      all[e.path().filename().string()] = readFile(e.path());
    }
    std::filesystem::remove_all(root.path() / "out");
    std::filesystem::create_directory(root.path() / "out");
    return all;
  };
  std::filesystem::create_directory(root.path() / "out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options.back());
    Result alone;
    alone.status = 0;
    bool failed = false;
    for (size_t i = 0; i < c.files.size(); ++i) {
      Args args = c.options;
      args.push_back(c.files[i]);
      const Result r = runCli(root.path(), args);
      failed = failed || r.status != 0;
      if (c.options[0] == "scan") {
        alone.out += (i == 0 ? "" : "\n") + ("==> " + c.files[i] + " <==\n");
      }
      alone.out += r.out;
      alone.err += r.err;
    }
    const std::map<std::string, std::string> separately = outputs();

    Args args = c.options;
    args.insert(args.end(), c.files.begin(), c.files.end());
    const Result together = runCli(root.path(), args);
    EXPECT_FALSE(failed) << alone.err;
    EXPECT_EQ(together.status, 0) << together.err;
    EXPECT_EQ(together.out, alone.out);
    EXPECT_EQ(together.err, "");
    EXPECT_EQ(outputs(), separately);
    if (c.options[0] != "scan") {
      EXPECT_EQ(separately.size(), c.files.size());
    }
  }
}

// A file that fails is reported with its path and the others go on; the
// status tells that one failed. A file without a start mark among many is
// that file's failure, not a refusal of the command line.
TEST(Cli, ManyFilesWithOneFailing) {
  TempDir root;
  root.write("CCat_Anek.txt", joinLines(anekDigest()));
  root.write("plain.txt", joinLines(kDigest));
  std::filesystem::create_directory(root.path() / "adir");
  std::filesystem::create_directory(root.path() / "out");
  const auto exported = [&root](const std::string& name) {
    return readFile((root.path() / "out" / name).string());
  };
  const std::string anekDone =
      "File \"CCat_Anek.txt\" was successfully filtered and saved as \"CCat_Anek_fil.txt\" !!!\n";

  // Only the Anek digest has a preset.
  Result r = runCli(root.path(), {"export", "plain.txt", "CCat_Anek.txt", "-d", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: plain.txt: Please input START MARK first !!!\n");
  EXPECT_EQ(r.out, anekDone);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "out" / "plain_fil.txt"));
  const Result alone = runCli(root.path(), {"export", "CCat_Anek.txt"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(exported("CCat_Anek_fil.txt"), readFile((root.path() / "CCat_Anek_fil.txt").string()));

  r = runCli(root.path(),
             {"export", "gone.txt", "plain.txt", "adir", "CCat_Anek.txt", "-d", "out", "-s", "#S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "sieveline-cli: gone.txt: File not found.\n"
            "sieveline-cli: adir: File access denied. It is a folder, not a file.\n");
  EXPECT_NE(r.out.find("\"plain_fil.txt\" !!!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"CCat_Anek_fil.txt\" !!!\n"), std::string::npos) << r.out;
  const Result plainAlone = runCli(root.path(), {"export", "plain.txt", "-s", "#S"});
  EXPECT_EQ(plainAlone.status, 0);
  EXPECT_EQ(exported("plain_fil.txt"), readFile((root.path() / "plain_fil.txt").string()));

  // The blocks of the files scanned, headed as head(1) heads them; none for
  // the files that failed.
  r = runCli(root.path(), {"scan", "plain.txt", "CCat_Anek.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: plain.txt: Please input START MARK first !!!\n");
  EXPECT_EQ(r.out, "==> CCat_Anek.txt <==\n" + runCli(root.path(), {"scan", "CCat_Anek.txt"}).out);
  r = runCli(root.path(), {"scan", "CCat_Anek.txt", "gone.txt", "plain.txt", "-s", "#S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sieveline-cli: gone.txt: File not found.\n");
  EXPECT_EQ(r.out, "==> CCat_Anek.txt <==\n" +
                       runCli(root.path(), {"scan", "CCat_Anek.txt", "-s", "#S"}).out +
                       "\n==> plain.txt <==\n" +
                       runCli(root.path(), {"scan", "plain.txt", "-s", "#S"}).out);
}

// Outputs that would take the same name in the output folder: the command
// line is refused before any file is read or written. The scan writes
// nothing and takes them.
TEST(Cli, FilesWhoseOutputsWouldCollide) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "a");
  std::filesystem::create_directories(root.path() / "b");
  for (const char* name : {"a/x.txt", "b/x.txt", "x.log", "y.txt"}) {
    root.write(name, joinLines(markedLines(3, {1})));
  }
  struct Case {
    Args args;
    std::string reason;
  };
  const Case cases[] = {
      {{"export", "-s", "#S", "y.txt", "a/x.txt", "b/x.txt"},
       "'a/x.txt' and 'b/x.txt' would both be written to x_fil.txt"},
      {{"clean", "--empty", "a/x.txt", "y.txt", "x.log"},
       "'a/x.txt' and 'x.log' would both be written to x_bak.txt"},
      {{"export", "-s", "#S", "y.txt", "./y.txt"}, "'y.txt' and './y.txt'"},
  };
  for (const Case& c : cases) {
    const Result r = runCli(root.path(), c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'sieveline-cli " + c.args[0] + " --help'"), std::string::npos);
    for (const char* name : {"x_fil.txt", "y_fil.txt", "x_bak.txt", "y_bak.txt"}) {
      EXPECT_FALSE(std::filesystem::exists(root.path() / name)) << name;
    }
  }
  const Result scanned = runCli(root.path(), {"scan", "-s", "#S", "a/x.txt", "b/x.txt", "x.log"});
  EXPECT_EQ(scanned.status, 0) << scanned.err;
}

struct TerminalRun {
  int status = -1;
  std::string terminal;  // what the tool wrote on the terminal
  std::string out;       // its standard output, sent to a file
};

// Runs the tool in `cwd` with its standard error on a pseudo-terminal of 80
// columns, its standard output to a file or, with `outToo`, to the terminal.
TerminalRun runOnTerminal(const std::filesystem::path& cwd, const Args& args,
                          bool outToo = false) {
  TempDir capture;
  const std::string outPath = capture.file("out");
  struct winsize size {};
  size.ws_col = 80;
  size.ws_row = 24;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  TerminalRun r;
  if (pid < 0) return r;
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(SIEVELINE_CLI));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || (!outToo && ::dup2(out, 1) < 0) || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execv(SIEVELINE_CLI, argv.data());
    ::_exit(127);
  }
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the tool has exited
    r.terminal.append(buf, static_cast<size_t>(n));
  }
  int wstatus = 0;
  if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  ::close(master);
  r.out = readFile(outPath);
  return r;
}

// The lines drawn, in order: each begins with a CR; an erasing one holds
// spaces only.
std::vector<std::string> drawnLines(const std::string& terminal) {
  std::vector<std::string> lines;
  for (size_t at = terminal.find('\r'); at != std::string::npos;) {
    const size_t next = terminal.find('\r', at + 1);
    lines.push_back(terminal.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return lines;
}

// With --progress the line is drawn from the first report, names the file
// (and its number with many), and is erased at the end, the cursor left at
// the first column; nothing else reaches the terminal.
TEST(Cli, ProgressLineOnATerminal) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  dir.write("two.txt", joinLines(markedLines(4, {1})));
  const std::string size = std::to_string(joinLines(markedLines(3, {1, 2, 3})).size());
  struct Case {
    Args args;
    std::string first;  // the first line drawn
  };
  const Case cases[] = {
      {{"export", "src.txt", "--start", "#S", "--progress"},
       "src.txt: " + size + " B of " + std::to_string(2 * std::stoul(size)) + " B, 50%"},
      {{"scan", "--progress", "src.txt", "--start", "#S"},
       "src.txt: " + size + " B of " + size + " B, 100%"},
      {{"clean", "src.txt", "--empty", "--no-progress", "--progress"},
       "src.txt: " + size + " B of " + std::to_string(2 * std::stoul(size)) + " B, 50%"},
      {{"export", "src.txt", "two.txt", "--start", "#S", "--progress"}, "[1/2] src.txt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    const TerminalRun r = runOnTerminal(dir.path(), c.args);
    EXPECT_EQ(r.status, 0) << r.terminal;
    const std::vector<std::string> lines = drawnLines(r.terminal);
    ASSERT_GE(lines.size(), 3u) << r.terminal;  // a line, the erasing spaces, the end
    EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "");
    const std::string& erased = lines[lines.size() - 2];
    EXPECT_EQ(erased, std::string(erased.size(), ' '));
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
      EXPECT_GE(erased.size(), lines[i].size()) << "not all of it erased: " << lines[i];
    }
    EXPECT_NE(r.out, "");
  }
}

// When the results go to the same terminal, the line is off it before each
// of them.
TEST(Cli, ProgressLineMakesWayForTheResults) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  dir.write("two.txt", joinLines(markedLines(4, {1})));
  const Result plain = runCli(dir.path(), {"scan", "-s", "#S", "src.txt", "two.txt"});
  struct Case {
    Args args;
    std::string results;  // as a pipe gets them, each LF a CR LF on the terminal
  };
  const Case cases[] = {
      {{"export", "src.txt", "-s", "#S", "--progress"},
       "File \"src.txt\" was successfully filtered and saved as \"src_fil.txt\" !!!\n"},
      {{"scan", "-s", "#S", "src.txt", "two.txt", "--progress"}, plain.out},
  };
  for (const Case& c : cases) {
    const TerminalRun r = runOnTerminal(dir.path(), c.args, true);
    EXPECT_EQ(r.status, 0) << r.terminal;
    // The terminal's lines as a user reads them once the run is over: the
    // results alone, and the cursor at the start of an empty line.
    std::vector<std::string> screen;
    std::string line;
    size_t column = 0;
    const auto trimmed = [](std::string text) {
      return text.erase(text.find_last_not_of(' ') + 1);
    };
    for (char ch : r.terminal) {
      if (ch == '\r') {
        column = 0;
      } else if (ch == '\n') {
        screen.push_back(trimmed(line));
        line.clear();
        column = 0;
      } else {
        if (column < line.size()) line[column] = ch;
        else line += ch;
        ++column;
      }
    }
    EXPECT_EQ(joinLines(screen, "\n"), c.results) << r.terminal;
    EXPECT_EQ(trimmed(line), "") << r.terminal;
    EXPECT_EQ(column, 0u);
    EXPECT_NE(r.terminal.find("src.txt: "), std::string::npos) << "no line drawn";
  }
}

// No line on a terminal for a run shorter than the delay, nor with
// --no-progress as the last word, nor ever off a terminal.
TEST(Cli, NoProgressLine) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  for (const Args& args :
       {Args{"export", "src.txt", "--start", "#S"}, Args{"scan", "src.txt", "-s", "#S"},
        Args{"export", "src.txt", "--start", "#S", "--progress", "--no-progress"},
        Args{"show", "src.txt", "-s", "#S", "--last"}}) {
    const TerminalRun r = runOnTerminal(dir.path(), args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.terminal, "") << args[0];
  }
  const Result piped = runCli(dir.path(), {"export", "src.txt", "--start", "#S", "--progress"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

// A failure takes the line off before its message is written.
TEST(Cli, ProgressLineMakesWayForAFailure) {
  TempDir dir;
  dir.write("src.txt", joinLines(markedLines(3, {1, 2, 3})));
  std::filesystem::create_directory(dir.path() / "out");
  // The export fails after the scan has drawn the line: a folder stands
  // where its file would go.
  std::filesystem::create_directory(dir.path() / "out" / "src_fil.txt");
  const TerminalRun r =
      runOnTerminal(dir.path(), {"export", "src.txt", "-s", "#S", "-d", "out", "--progress"});
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "sieveline-cli: " + (std::filesystem::canonical(dir.path() / "out") / "src_fil.txt").string() +
      ": File access denied. It is a folder, not a file.\r\n";  // the terminal turns LF into CR LF
  ASSERT_GT(r.terminal.size(), message.size());
  EXPECT_EQ(r.terminal.substr(r.terminal.size() - message.size()), message);
  const std::vector<std::string> lines =
      drawnLines(r.terminal.substr(0, r.terminal.size() - message.size()));
  ASSERT_GE(lines.size(), 3u) << r.terminal;
  EXPECT_EQ(lines[0].rfind("src.txt: ", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2], std::string(lines[lines.size() - 2].size(), ' '));
}

// On a Russian desktop the tool speaks Russian: its help, its usage errors,
// its failures and closing messages; what scripts read stays as it is.
const Locale kRussianDesktop = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG=ru_RU.UTF-8"};

TEST(CliLanguage, ARussianDesktopGetsRussianTextsAndTheSameData) {
  Tool t;
  t.source(joinLines(kDigest));
  auto both = [&t](const Args& args) {
    return std::pair{runCli(t.dir.path(), args, {}, {"LC_ALL=C"}),
                     runCli(t.dir.path(), args, {}, kRussianDesktop)};
  };
  // The scan's table and a session's text are data.
  for (const Args& args : {Args{"scan", "src.txt", "-s", "#S"},
                           Args{"show", "src.txt", "-s", "#S", "-n", "2", "--utf8"}}) {
    const auto [english, russian] = both(args);
    EXPECT_EQ(russian.status, 0);
    EXPECT_EQ(russian.out, english.out) << args[0];
    EXPECT_EQ(russian.err, "");
  }
  auto [english, russian] = both({"export", "src.txt", "-s", "#S"});
  EXPECT_EQ(russian.status, 0);
  EXPECT_EQ(russian.out, "Файл «src.txt» отфильтрован и сохранён как «src_fil.txt».\n");

  std::tie(english, russian) = both({"show", "src.txt", "-s", "#S", "-n", "9"});
  EXPECT_EQ(russian.status, english.status);
  EXPECT_EQ(russian.err, "sieveline-cli: Такой сессии нет.\n");
  std::tie(english, russian) = both({"scan", "gone.txt", "-s", "#S"});
  EXPECT_EQ(russian.status, 1);
  EXPECT_EQ(russian.err, "sieveline-cli: gone.txt: Файл не найден.\n");
  std::tie(english, russian) = both({"scan", "-s", "#S"});
  EXPECT_EQ(russian.status, 2);
  EXPECT_EQ(russian.err,
            "sieveline-cli: не указан FILE\n"
            "По команде «sieveline-cli scan --help» можно получить дополнительную информацию.\n");
  std::tie(english, russian) = both({"scan", "src.txt", "-s", "#S", "--offset", "x"});
  EXPECT_EQ(russian.status, 2);
  EXPECT_TRUE(russian.err.starts_with("sieveline-cli: --offset: «x» — не целое число от -7 до 7\n"))
      << russian.err;

  std::tie(english, russian) = both({"--help"});
  EXPECT_EQ(russian.status, 0);
  EXPECT_TRUE(russian.out.starts_with("Использование: sieveline-cli scan   FILE..."))
      << russian.out;
  EXPECT_NE(russian.out.find("\n  -s, --start TEXT    метка начала\n"), std::string::npos);
  // The forms of the synopsis still line up under the first.
  EXPECT_NE(russian.out.find("\n          или: sieveline-cli show   FILE"), std::string::npos);
}

TEST(CliLanguage, EveryOtherLocaleGetsTodaysEnglish) {
  Tool t;
  t.source(joinLines(kDigest));
  const Args runs[] = {
      {"--help"},
      {"export", "--help"},
      {"export", "src.txt", "-s", "#S"},
      {"scan", "gone.txt", "-s", "#S"},
      {"scan", "src.txt", "-s", "#S", "--bogus"},
      {"clean", "src.txt"},
  };
  const Locale english[] = {
      {"LC_ALL=C", "LANG=ru_RU.UTF-8"},
      {"LC_ALL=POSIX", "LANGUAGE=ru"},
      {"LC_ALL", "LC_MESSAGES", "LANG=C.UTF-8", "LANGUAGE=ru"},
      {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG=en_US.UTF-8"},
      {"LC_ALL", "LC_MESSAGES", "LANG=ru_RU.UTF-8", "LANGUAGE=en"},
      {"LC_ALL=de_DE.UTF-8", "LANGUAGE"},
  };
  for (const Args& args : runs) {
    const Result today = runCli(t.dir.path(), args, {}, {"LC_ALL=C"});
    EXPECT_EQ(today.out.find("\xD0"), std::string::npos);
    for (const Locale& locale : english) {
      const Result r = runCli(t.dir.path(), args, {}, locale);
      EXPECT_EQ(r.status, today.status) << args[0] << " under " << locale[0];
      EXPECT_EQ(r.out, today.out) << args[0] << " under " << locale[0];
      EXPECT_EQ(r.err, today.err) << args[0] << " under " << locale[0];
    }
  }
  // Outside the C locale LANGUAGE may pick Russian, and LC_MESSAGES comes
  // before LANG.
  for (const Locale& locale : {Locale{"LC_ALL", "LANG=en_US.UTF-8", "LANGUAGE=ru"},
                               Locale{"LC_ALL", "LANGUAGE", "LANG=C", "LC_MESSAGES=ru_RU.UTF-8"}}) {
    const Result r = runCli(t.dir.path(), {"--help"}, {}, locale);
    EXPECT_TRUE(r.out.starts_with("Использование:")) << locale.back();
  }
}

// Presets files read by the tool: what a file gets from them is what the
// same marks given as options give, and what is wrong in them is a warning
// on standard error that leaves the command to go on.
TEST(Cli, PresetFilesAgainstTheMarksInEffect) {
  struct Case {
    const char* what;
    std::string user, system;  // empty: no such file
    std::string name;
    Args same;  // the options that give the same marks
    std::string warning;  // on standard error; {user} is the user's file
  };
  const Case cases[] = {
      {"a pattern", "[[preset]]\nfile = \"digest-*.txt\"\nstart = \"A\"\nend = \"B\"\noffset = 1\n",
       "", "digest-01.txt", {"-s", "A", "-e", "B", "--offset", "1"}, ""},
      {"the user's before the system's",
       "[[preset]]\nfile = \"x-*.txt\"\nstart = \"A\"\n",
       "[[preset]]\nfile = \"x-1.txt\"\nstart = \"a\"\nend = \"B\"\n", "x-1.txt", {"-s", "A"}, ""},
      {"the system's before the built-in one", "",
       "[[preset]]\nfile = \"CCat_Anek.txt\"\nstart = \"A\"\n", "CCat_Anek.txt", {"-s", "A"}, ""},
      {"absent keys, and end = \"\"", "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\n", "",
       "a.txt", {"-s", "A"}, ""},
      {"a file that does not parse", "[[preset]]\n[preset\n",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\n", "a.txt", {"-s", "A"},
       "sieveline-cli: warning: {user}:2: "},
      {"a bad value", "[[preset]]\nfile = \"a.txt\"\nstart = \"B\"\noffset = 8\n\n"
                      "[[preset]]\nfile = \"*.txt\"\nstart = \"A\"\n", "", "a.txt", {"-s", "A"},
       "sieveline-cli: warning: {user}:4: 'offset' must be a whole number from -7 to 7; the "
       "preset is skipped\n"},
      {"a mark with no form in the file's encoding",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"€\"\nencoding = \"KOI8-R\"\n",
       "[[preset]]\nfile = \"*.txt\"\nstart = \"A\"\n", "a.txt", {"-s", "A"},
       "sieveline-cli: warning: {user}:1: the start mark \"€\" has no form in KOI8-R; the preset "
       "is skipped for a.txt\n"},
  };
  const std::string text = joinLines({"head", "A one", "a1", "B stop", "a2", "A two", "a3"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::PresetFolders folders;
    if (!c.user.empty()) folders.writeUser(c.user);
    if (!c.system.empty()) folders.writeSystem(c.system);
    Tool t;
    t.source(text, c.name);
    const Result preset = t.run({"show", c.name, "--first"});
    Args options = {"show", c.name, "--first", "--no-presets"};
    options.insert(options.end(), c.same.begin(), c.same.end());
    const Result given = t.run(options);
    EXPECT_EQ(preset.status, 0) << preset.err;
    EXPECT_EQ(preset.out, given.out);
    std::string warning = c.warning;
    if (const size_t at = warning.find("{user}"); at != std::string::npos) {
      warning.replace(at, 6, folders.userFile());
    }
    EXPECT_EQ(preset.err.substr(0, warning.size()), warning);
    if (warning.empty()) {
      EXPECT_EQ(preset.err, "");
    }
  }
}

// A preset's encoding stands for detection; --encoding wins over it.
TEST(Cli, PresetEncodingUnlessTheOptionNamesOne) {
  testing::PresetFolders folders;
  folders.writeUser("[[preset]]\nfile = \"koi-*.txt\"\nstart = \"A\"\nencoding = \"KOI8-R\"\n");
  Tool t;
  const std::string utf8 = joinLines({"Привет", "A one", "Мир"});
  t.source(utf8, "koi-1.txt");
  t.source(utf8, "plain.txt");
  Result r = t.run({"scan", "koi-1.txt", "plain.txt", "-s", "A"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "==> koi-1.txt <==\nsessions: 1\nlines: 3\nencoding: KOI8-R\n1\t2\n\n"
                   "==> plain.txt <==\nsessions: 1\nlines: 3\nencoding: UTF-8\n1\t2\n");
  r = t.run({"scan", "koi-1.txt", "--encoding", "cp866"});
  EXPECT_EQ(r.out, "sessions: 1\nlines: 3\nencoding: IBM866\n1\t2\n");
}

// sieveline-cli export *.txt: each file with its own preset, the problems
// of the presets file told once for all.
TEST(Cli, ManyFilesExportedWithTheirPresets) {
  testing::PresetFolders folders;
  folders.writeUser("[[preset]]\nfile = \"digest-*.txt\"\nstart = \"A\"\nend = \"B\"\n\n"
                    "[[preset]]\nfile = \"special.txt\"\nstart = \"a\"\noffset = 1\n\n"
                    "[[preset]]\nfile = \"other.txt\"\nshape = \"round\"\n");
  Tool t;
  const std::string text = joinLines({"head", "A one", "a1", "B stop", "a2", "A two", "a3"});
  for (const char* name : {"digest-01.txt", "digest-02.txt", "special.txt"}) t.source(text, name);
  std::filesystem::create_directory(t.dir.path() / "out");
  const Result r =
      t.run({"export", "digest-01.txt", "digest-02.txt", "special.txt", "-d", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "sieveline-cli: warning: " + folders.userFile() +
                       ":13: unknown key 'shape' (a preset has file, start, end, offset, "
                       "encoding, regex); the preset is skipped\n");
  const std::pair<const char*, Args> same[] = {{"digest-01", {"-s", "A", "-e", "B"}},
                                              {"digest-02", {"-s", "A", "-e", "B"}},
                                              {"special", {"-s", "a", "--offset", "1"}}};
  std::filesystem::create_directory(t.dir.path() / "given");
  for (const auto& [base, options] : same) {
    Args args = {"export", std::string(base) + ".txt", "--no-presets", "-d", "given"};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(t.run(args).status, 0);
    EXPECT_EQ(readFile(t.dir.file("out/" + std::string(base) + "_fil.txt")),
              readFile(t.dir.file("given/" + std::string(base) + "_fil.txt")))
        << base;
  }
}

TEST(Cli, PresetsListsThemInTheOrderTheyAreTried) {
  testing::PresetFolders folders;
  folders.writeUser("# mine\n[[preset]]\nfile = \"digest-*.txt\"\nstart = \"Told \\\"by\\\"\\t\"\n"
                    "end = \"\"\n\n[[preset]]\nfile = \"a.txt\"\noffset = -2\nencoding = \"koi8r\"\n");
  folders.writeSystem("[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\n");
  Tool t;
  const Result all = t.run({"presets"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, "");
  const std::string mine = "# " + folders.userFile() +
                           ":2\n[[preset]]\nfile = \"digest-*.txt\"\nstart = \"Told \\\"by\\\"\\t\"\n"
                           "end = \"\"\n\n# " +
                           folders.userFile() +
                           ":7\n[[preset]]\nfile = \"a.txt\"\noffset = -2\nencoding = \"KOI8-R\"\n\n"
                           "# " + folders.systemFile(0) +
                           ":1\n[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\n\n";
  EXPECT_EQ(all.out.substr(0, mine.size()), mine);
  const std::string builtIn = all.out.substr(std::min(mine.size(), all.out.size()));
  size_t at = 0;
  for (const char* name : {"CCat_DayStory.txt", "CCat_Anek.txt", "mega1Uni.txt"}) {
    const std::string head = "# built in\n[[preset]]\nfile = \"" + std::string(name) + "\"\n";
    const size_t found = builtIn.find(head, at);
    ASSERT_NE(found, std::string::npos) << name << "\n" << builtIn;
    at = found + head.size();
  }

  // The listing is a presets file itself, read back as it was written.
  t.dir.write("list.toml", all.out);
  const Result again = t.run({"presets", "--presets", "list.toml"});
  const auto keys = [](const std::string& listing) {
    std::string kept;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# ", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  EXPECT_EQ(keys(again.out).substr(0, keys(all.out).size()), keys(all.out));

  const Result one = t.run({"presets", "digest-2024.txt"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, "# " + folders.userFile() +
                         ":2\n[[preset]]\nfile = \"digest-*.txt\"\nstart = \"Told \\\"by\\\"\\t\"\n"
                         "end = \"\"\n");
  const Result builtInOne = t.run({"presets", "-p", "list.toml", "--no-presets", "CCat_Anek.txt"});
  EXPECT_EQ(builtInOne.status, 1);
  EXPECT_EQ(builtInOne.out, "no preset applies to CCat_Anek.txt\n");
  const Result none = t.run({"presets", "--no-presets"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  const Result missing = t.run({"presets", "--presets", "missing.toml", "a.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "sieveline-cli: warning: missing.toml: File not found\n");
  EXPECT_EQ(t.run({"presets", "a.txt", "b.txt"}).status, 2);
}

}  // namespace
}  // namespace sieve
