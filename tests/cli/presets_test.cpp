// SPDX-License-Identifier: GPL-3.0-or-later
// Presets through the tool: the built-in ones by the file's name, the presets
// files, the options over them, and the listing of the presets command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

TEST(CliPresets, PresetOfTheFileNameApplies) {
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
  EXPECT_NE(r.err.find("no start mark: give --start MARK"), std::string::npos);
}

TEST(CliPresets, OptionsOverrideThePreset) {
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

// Presets files read by the tool: what a file gets from them is what the
// same marks given as options give, and what is wrong in them is a warning
// on standard error that leaves the command to go on.
TEST(CliPresets, PresetFilesAgainstTheMarksInEffect) {
  struct Case {
    const char* what;
    std::string user, system;  // empty: no such file
    std::string name;
    Args same;            // the options that give the same marks
    std::string warning;  // on standard error; {user} is the user's file
  };
  const Case cases[] = {
      {"a pattern",
       "[[preset]]\nfile = \"digest-*.txt\"\nstart = \"A\"\nend = \"B\"\noffset = 1\n",
       "",
       "digest-01.txt",
       {"-s", "A", "-e", "B", "--offset", "1"},
       ""},
      {"the user's before the system's",
       "[[preset]]\nfile = \"x-*.txt\"\nstart = \"A\"\n",
       "[[preset]]\nfile = \"x-1.txt\"\nstart = \"a\"\nend = \"B\"\n",
       "x-1.txt",
       {"-s", "A"},
       ""},
      {"the system's before the built-in one",
       "",
       "[[preset]]\nfile = \"CCat_Anek.txt\"\nstart = \"A\"\n",
       "CCat_Anek.txt",
       {"-s", "A"},
       ""},
      {"absent keys, and end = \"\"",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\nend = \"\"\n",
       "",
       "a.txt",
       {"-s", "A"},
       ""},
      {"a file that does not parse",
       "[[preset]]\n[preset\n",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"A\"\n",
       "a.txt",
       {"-s", "A"},
       "sieveline-cli: warning: {user}:2: "},
      {"a bad value",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"B\"\noffset = 8\n\n"
       "[[preset]]\nfile = \"*.txt\"\nstart = \"A\"\n",
       "",
       "a.txt",
       {"-s", "A"},
       "sieveline-cli: warning: {user}:4: 'offset' must be a whole number from -7 to 7; the "
       "preset is skipped\n"},
      {"a mark with no form in the file's encoding",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"€\"\nencoding = \"KOI8-R\"\n",
       "[[preset]]\nfile = \"*.txt\"\nstart = \"A\"\n",
       "a.txt",
       {"-s", "A"},
       "sieveline-cli: warning: {user}:1: the start mark \"€\" has no form in KOI8-R; the preset "
       "is skipped for a.txt\n"},
      // Terminal controls in a key (ESC, BEL, the C1 CSI) come out escaped,
      // the Cyrillic letters beside them as they are.
      {"a key of terminal controls",
       "[[preset]]\nfile = \"a.txt\"\nstart = \"B\"\n"
       "\"\\u001b]0;PWNED\\u0007\\u001b[2J\\u009bщ\" = 1\n\n"
       "[[preset]]\nfile = \"*.txt\"\nstart = \"A\"\n",
       "",
       "a.txt",
       {"-s", "A"},
       "sieveline-cli: warning: {user}:4: unknown key '\\x1b]0;PWNED\\x07\\x1b[2J\\u009bщ'"},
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
    EXPECT_EQ(preset.err.find_first_of("\x1b\x07"), std::string::npos) << "a raw control";
    if (warning.empty()) {
      EXPECT_EQ(preset.err, "");
    }
  }
}

// A preset's encoding stands for detection; --encoding wins over it.
TEST(CliPresets, PresetEncodingUnlessTheOptionNamesOne) {
  testing::PresetFolders folders;
  folders.writeUser("[[preset]]\nfile = \"koi-*.txt\"\nstart = \"A\"\nencoding = \"KOI8-R\"\n");
  Tool t;
  const std::string utf8 = joinLines({"Привет", "A one", "Мир"});
  t.source(utf8, "koi-1.txt");
  t.source(utf8, "plain.txt");
  Result r = t.run({"scan", "koi-1.txt", "plain.txt", "-s", "A"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "==> koi-1.txt <==\nsessions: 1\nlines: 3\nencoding: KOI8-R\n1\t2\n\n"
            "==> plain.txt <==\nsessions: 1\nlines: 3\nencoding: UTF-8\n1\t2\n");
  r = t.run({"scan", "koi-1.txt", "--encoding", "cp866"});
  EXPECT_EQ(r.out, "sessions: 1\nlines: 3\nencoding: IBM866\n1\t2\n");
}

// sieveline-cli export *.txt: each file with its own preset, the problems
// of the presets file told once for all.
TEST(CliPresets, ManyFilesExportedWithTheirPresets) {
  testing::PresetFolders folders;
  folders.writeUser(
      "[[preset]]\nfile = \"digest-*.txt\"\nstart = \"A\"\nend = \"B\"\n\n"
      "[[preset]]\nfile = \"special.txt\"\nstart = \"a\"\noffset = 1\n\n"
      "[[preset]]\nfile = \"other.txt\"\nshape = \"round\"\n");
  Tool t;
  const std::string text = joinLines({"head", "A one", "a1", "B stop", "a2", "A two", "a3"});
  for (const char* name : {"digest-01.txt", "digest-02.txt", "special.txt"}) t.source(text, name);
  std::filesystem::create_directory(t.dir.path() / "out");
  const Result r = t.run({"export", "digest-01.txt", "digest-02.txt", "special.txt", "-d", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "sieveline-cli: warning: " + folders.userFile() +
                       ":13: unknown key 'shape' (a preset has file, start, end, offset, "
                       "encoding, regex, line_ends, output_encoding); the preset is skipped\n");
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

TEST(CliPresets, PresetsListsThemInTheOrderTheyAreTried) {
  testing::PresetFolders folders;
  folders.writeUser(
      "# mine\n[[preset]]\nfile = \"digest-*.txt\"\nstart = \"Told \\\"by\\\"\\t\"\n"
      "end = \"\"\n\n[[preset]]\nfile = \"a.txt\"\noffset = -2\nencoding = \"koi8r\"\n");
  folders.writeSystem("[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\n");
  Tool t;
  const Result all = t.run({"presets"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, "");
  const std::string mine =
      "# " + folders.userFile() +
      ":2\n[[preset]]\nfile = \"digest-*.txt\"\nstart = \"Told \\\"by\\\"\\t\"\n"
      "end = \"\"\n\n# " +
      folders.userFile() +
      ":7\n[[preset]]\nfile = \"a.txt\"\noffset = -2\nencoding = \"KOI8-R\"\n\n"
      "# " +
      folders.systemFile(0) + ":1\n[[preset]]\nfile = \"a.txt\"\nstart = \"S\"\n\n";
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
