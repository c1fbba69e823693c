// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's export and cleaned copy: the bytes the window's commands write,
// on any number of threads, in the output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/commands.h"

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// The export and the cleaned copy hold the very bytes the engine writes for
// the window on the same source.
TEST(CliExportClean, ExportWritesWhatTheEngineWrites) {
  struct Case {
    std::string endMark;
    int offset;
  };
  for (const Case& c : {Case{"", 0}, Case{"END", 1}, Case{"END", -3}}) {
    Harness h;
    h.sourceLines(kDigest, "digest.txt");
    h.scan("#S", c.endMark, c.offset);
    exportSessions(h.st, h.win, h.win.startMarkField());

    Tool t;
    t.source(joinLines(kDigest), "digest.txt");
    const Result r = t.run({"export", "digest.txt", "--start", "#S", "--end", c.endMark, "--offset",
                            std::to_string(c.offset)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "File \"digest.txt\" was successfully filtered and saved as \"digest_fil.txt\" !!!\n");
    EXPECT_EQ(r.err, "") << "no progress drawn when standard error is no terminal";
    EXPECT_EQ(readFile(t.dir.file("digest_fil.txt")), readFile(h.st.outputs.filPath))
        << c.endMark << " " << c.offset;
  }
}

// No line holds the start mark: the export is written as always (empty),
// with its closing message and status 0, and a warning names the file; by
// the one pass and by the pass after the scan alike.
TEST(CliExportClean, AnExportOfNoSessionIsWrittenAndSaid) {
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    Tool t;
    t.source("no mark here\r\nnor here\r\n", "plain.txt");
    const Result r = t.run({"export", "plain.txt", "--start", "#S", "--threads", threads});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "File \"plain.txt\" was successfully filtered and saved as \"plain_fil.txt\" !!!\n");
    EXPECT_EQ(r.err,
              "sieveline-cli: warning: plain.txt: no line holds the start mark; the export holds "
              "no session\n");
    EXPECT_EQ(readFile(t.dir.file("plain_fil.txt")), "");
  }
  // With a session, no word.
  Tool t;
  t.source("#S one\r\n", "one.txt");
  EXPECT_EQ(t.run({"export", "one.txt", "--start", "#S"}).err, "");
}

TEST(CliExportClean, CleanWritesWhatTheEngineWrites) {
  const Lines source = {"keep", "", "  ", "drop " + kReklama, " x", kReklama, "", "last"};
  struct Case {
    Args criteria;
    std::string text;
    bool empty;
    bool spaces;
    std::string leftOut;  // as the closing message says it
  };
  const Case cases[] = {
      {{"--text", kReklamaTyped},
       kReklama,
       false,
       false,
       std::string("the lines containing \"") + kReklamaTyped + "\""},
      {{"--empty"}, "", true, false, "the empty lines"},
      {{"--spaces"}, "", false, true, "the lines of spaces"},
      {{"--text", kReklamaTyped, "--empty", "--spaces"},
       kReklama,
       true,
       true,
       std::string("the lines containing \"") + kReklamaTyped +
           "\", the empty lines and the lines of spaces"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.source(joinLines(source, "\n"));
    h.win.fields[Field::kDeleteText] = c.text;
    h.win.emptyBox = c.empty;
    h.win.spaceBox = c.spaces;
    writeCleanedCopy(h.st, h.win, h.win.criteria());

    Tool t;
    t.source(joinLines(source, "\n"));
    Args args = {"clean", "src.txt"};
    args.insert(args.end(), c.criteria.begin(), c.criteria.end());
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Left out of \"src_bak.txt\", a copy of \"src.txt\": " + c.leftOut + ".\n");
    EXPECT_EQ(readFile(t.dir.file("src_bak.txt")), readFile(h.st.outputs.bakPath)) << c.criteria[0];
  }
}

// --threads changes the time only: a file large enough to be shared (a few
// MiB, parts of 1 MiB) gives the same table, export and cleaned copy on one
// thread, on a few and on as many as the machine has.
TEST(CliExportClean, ThreadsGiveTheSameResults) {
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

TEST(CliExportClean, OutputsGoToOutDirAndFileMayLieElsewhere) {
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
  EXPECT_EQ(r.err, "sieveline-cli: missing: No such folder.\n");
}

// A file name in the messages is the file system's bytes: it is not read as
// Windows-1251.
TEST(CliExportClean, FileNamesInMessagesStayAsTheyAre) {
  Tool t;
  t.source("a #S\r\n", "отчёт.txt");
  const Result r = t.run({"export", "отчёт.txt", "--start", "#S"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "File \"отчёт.txt\" was successfully filtered and saved as \"отчёт_fil.txt\" !!!\n");
}

// A file name or a template may hold terminal controls: the closing
// messages write them escaped, as the errors do, each message one line.
TEST(CliExportClean, ControlsInNamesAreEscapedInTheMessages) {
  const std::string name = "n\x1b]0;pw\x07me.txt";
  const std::string shown = "n\\x1b]0;pw\\x07me";
  struct Case {
    Args args;
    std::string out;
    int status = 0;
  };
  const Case cases[] = {
      {{"export", name, "--start", "#S"},
       "File \"" + shown + ".txt\" was successfully filtered and saved as \"" + shown +
           "_fil.txt\" !!!\n"},
      {{"clean", name, "--empty"},
       "Left out of \"" + shown + "_bak.txt\", a copy of \"" + shown +
           ".txt\": the empty lines.\n"},
      {{"export", name, "--start", "#S", "-o", "o\x1b[2J.txt"},
       "File \"" + shown + ".txt\" was successfully filtered and saved as \"o\\x1b[2J.txt\" !!!\n"},
      {{"export", name, "--start", "#S", "--each", "--name", "\x1b[2J{n}\nx"},
       "File \"" + shown +
           ".txt\" was split into 1 files, one a session: \"\\x1b[2J1\\x0ax\" to "
           "\"\\x1b[2J1\\x0ax\" !!!\n"},
      {{"presets", name, "--no-presets"}, "no preset applies to " + shown + ".txt\n", 1},
  };
  for (const Case& c : cases) {
    Tool t;
    t.source("a #S\r\n\r\n", name);
    const Result r = t.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

}  // namespace
}  // namespace sieve
