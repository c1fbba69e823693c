// SPDX-License-Identifier: GPL-3.0-or-later
// The command line itself: usage errors, the help and the version, the forms
// that mean the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// Gives the tool command lines and checks how it reads them: which it refuses with status 2, what
// the help and the version print, and which spellings lead to the same run. The cases are tables
// of arguments with the text or the second command line to compare. One Tool serves all the rows
// of a test, so the rows share a folder, and files written by one row could be seen by the next. A
// refused line must print nothing on standard output and leave no new file, while equal forms must
// agree in status, output and written files.
TEST(CliUsage, UsageErrors) {
  struct Case {
    Args args;
    // Looked for inside the error text, not compared with the whole of it, so a row may give just
    // a part, such as "unknown encoding ''".
    std::string reason;
  };
  // An option that another command takes is still unknown to this one, and the message names the
  // command only when the option comes after it. The numbers sit just outside their ranges: 8 and
  // -8 for -7 to 7, 0 and 257 for 1 to 256. --offset refuses 0x1, although show takes
  // --session=0x1. The ways to pick a session are counted as they occur, so --first given twice is
  // already one too many. An empty --start or --text counts as not given.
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
      {{"show", "src.txt", "--start", "#S"},
       "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "--first", "--last"},
       "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "--first", "--first"},
       "show needs exactly one of --first, --last, --session"},
      {{"show", "src.txt", "--start", "#S", "-n", "1", "--session", "2"},
       "show needs exactly one of --first, --last, --session"},
      {{"find", "src.txt", "-s", "#S", "--forms", "--regex", "--containing", "x"},
       "--forms and --any-layout take words, not --regex patterns"},
      {{"export", "src.txt", "-s", "#S", "--any-layout", "--regex", "--containing", "x"},
       "--forms and --any-layout take words, not --regex patterns"},
      {{"export", "src.txt", "-s", "#S", "--forms"},
       "--forms and --any-layout need a --containing or --not-containing TERM"},
      {{"scan", "src.txt", "-s", "#S", "--forms"}, "unknown option '--forms' for scan"},
      {{"scan", "src.txt"}, "no start mark: give --start MARK"},
      {{"export", "src.txt", "--start", ""}, "no start mark: give --start MARK"},
      {{"clean", "src.txt"}, "nothing to delete: give --text, --empty or --spaces"},
      {{"clean", "src.txt", "other.txt", "--text", ""},
       "nothing to delete: give --text, --empty or --spaces"},
  };
  Tool t;
  // The source is there, so no row can be refused merely because src.txt is missing.
  t.source(joinLines(markedLines(3, {1})));
  for (const Case& c : cases) {
    const Result r = t.run(c.args);
    // The label for a failed check is the last argument. The row without arguments needs the test
    // for empty, as back() on an empty vector is undefined.
    const std::string where = c.args.empty() ? "(none)" : c.args.back();
    // Status 2 is kept for usage errors; a command line that is well formed but fails in its work
    // ends with 1.
    EXPECT_EQ(r.status, 2) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_NE(r.err.find("sieveline-cli: "), std::string::npos) << where;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << where << ": " << r.err;
    // Besides the reason, the message has to point the user to --help.
    EXPECT_NE(r.err.find("--help"), std::string::npos) << where;
  }
  // Many rows name src.txt in an otherwise usable command, so this shows that none of them went on
  // to write beside it. One look after the loop covers all the rows.
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("src_fil.txt")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("src_bak.txt")));
}

TEST(CliUsage, HelpAndVersion) {
  Tool t;
  // The version is printed even where the rest of the line is incomplete: show has no FILE or
  // start mark here, and src.txt was never written to this folder.
  for (const Args& args : {Args{"--version"}, Args{"-V"}, Args{"show", "--version"},
                           Args{"export", "src.txt", "-V"}}) {
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, "sieveline-cli 2.4\n") << args[0];
  }
  // Before a command, --help asks for the general help even if a command follows, as in "--help
  // scan"; after the command it asks for that command's own.
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--help", "scan"}}) {
    const Result r = t.run(args);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // text without searching the rest.
    EXPECT_EQ(r.out.rfind("Usage: sieveline-cli scan   FILE... [MARKS] [PROGRESS]\n", 0), 0u)
        << r.out;
    // These come from different commands: --first from show, --text from clean, --progress from
    // scan. Finding them together shows that the general help covers more than its first line.
    for (const char* each :
         {"  or:  sieveline-cli export ", "--first", "--text", "--out-dir", "--progress"}) {
      EXPECT_NE(r.out.find(each), std::string::npos) << each;
    }
    // Help that was asked for is a result and goes to standard output, while usage errors go to
    // standard error.
    EXPECT_EQ(r.err, "");
  }
}

// A command's help is its own: its synopsis and the options it takes, and
// none of the others'; FILE is not needed for it.
TEST(CliUsage, EachCommandHasItsOwnHelp) {
  struct Case {
    Args args;
    std::string usage;
    // Both lists are searched as plain substrings, so a name in hasNot must not be part of a
    // longer option the command does take: --session would also be found in export's --sessions.
    std::vector<std::string> has, hasNot;
  };
  // "  or:" joins the synopses in the general help, so its absence from scan's shows that only one
  // synopsis is printed.
  const Case cases[] = {
      {{"scan", "--help"},
       "Usage: sieveline-cli scan FILE... [OPTIONS]\n",
       {"--start", "--offset", "--progress"},
       {"--first", "--text", "--out-dir", "  or:"}},
      {{"show", "src.txt", "-h"},
       "Usage: sieveline-cli show FILE (--first | --last | --session N)",
       {"--first", "-n, --session N", "--end"},
       {"--progress", "--text", "--out-dir"}},
      {{"export", "--help"},
       "Usage: sieveline-cli export FILE... [OPTIONS]\n",
       {"-d, --out-dir DIR", "-s, --start TEXT", "--no-progress"},
       {"--first", "--text", "--empty"}},
      {{"clean", "--help"},
       "Usage: sieveline-cli clean FILE... [OPTIONS]\n",
       {"-t, --text TEXT", "--empty", "--spaces", "--out-dir"},
       {"--start", "--session"}},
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
TEST(CliUsage, FormsThatMeanTheSame) {
  struct Case {
    Args args, same;
  };
  // An option that needs a value takes the next argument whatever it looks like, so "--start
  // --end" searches for the text "--end". Of repeated values the last counts: --offset 5 and then
  // --offset 1 gives 1, the same as +1. Repeating a flag such as --empty changes nothing.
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
       {"show", "src.txt", "--offset", "5", "--start", "x", "--first", "--start", "#S", "--offset",
        "1"}},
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
  // The rows give "out" as a relative path, so the folder is made inside the one where the tool
  // runs.
  std::filesystem::create_directory(t.dir.path() / "out");
  // The same content as src.txt under a name that looks like an option, for the check after the
  // loop.
  t.dir.write("-s", joinLines(kDigest));
  // The files in out/, each as "NAME:BYTES", taken away: the next run finds
  // the folder empty.
  const auto takeOutputs = [&t] {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(t.dir.path() / "out")) {
      // The name goes in with the bytes, so the right content under a wrong name also counts as a
      // difference.
      all += e.path().filename().string() + ":" + readFile(e.path()) + "\n";
      std::filesystem::remove(e.path());
    }
    return all;
  };
  for (const Case& c : cases) {
    const Result r = t.run(c.args);
    // Taken before the second run, since both runs write to out/: files left there could hide that
    // the second form wrote nothing. For scan and show both sides are empty.
    const std::string written = takeOutputs();
    const Result same = t.run(c.same);
    EXPECT_EQ(r.status, 0) << c.args[1] << " " << r.err;
    // Without this, two runs that both printed nothing would pass as equal.
    EXPECT_NE(r.out, "");
    EXPECT_EQ(same.status, r.status) << c.same[1] << " " << same.err;
    EXPECT_EQ(same.out, r.out) << c.same[1];
    EXPECT_EQ(takeOutputs(), written) << c.same[1];
  }
  // A FILE that looks like an option, after "--".
  const Result dashed = t.run({"scan", "--start", "#S", "--", "-s"});
  // Before the "--" this argument would be the short form of --start and would fail for want of a
  // value.
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  // The scan's output does not name its file, so two files with the same content must give the
  // same text.
  EXPECT_EQ(dashed.out, t.run({"scan", "src.txt", "--start", "#S"}).out);
}

}  // namespace
}  // namespace sieve
