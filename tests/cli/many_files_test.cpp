// SPDX-License-Identifier: GPL-3.0-or-later
// Several FILEs in one run: as many runs of one, a failing one among them,
// outputs that would collide.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/cli/cli_support.h"

namespace sieve {
namespace {

using namespace cli_testing;

// Several FILEs give what as many runs of one FILE each give, byte for byte:
// each its own preset, its own marks over it, its outputs in the one DIR.
// Relative paths everywhere: each file starts from the folder the run
// started in, though the file choice moves into the chosen file's folder.
TEST(CliManyFiles, ManyFilesAsManyRuns) {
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
  // The files in out/, taken away: the next run finds the folder empty.
  const auto takeOutputs = [&root] {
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
    const std::map<std::string, std::string> separately = takeOutputs();

    Args args = c.options;
    args.insert(args.end(), c.files.begin(), c.files.end());
    const Result together = runCli(root.path(), args);
    EXPECT_FALSE(failed) << alone.err;
    EXPECT_EQ(together.status, 0) << together.err;
    EXPECT_EQ(together.out, alone.out);
    EXPECT_EQ(together.err, "");
    EXPECT_EQ(takeOutputs(), separately);
    if (c.options[0] != "scan") {
      EXPECT_EQ(separately.size(), c.files.size());
    }
  }
}

// A file that fails is reported with its path and the others go on; the
// status tells that one failed. A file without a start mark among many is
// that file's failure, not a refusal of the command line.
TEST(CliManyFiles, ManyFilesWithOneFailing) {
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
  EXPECT_EQ(r.err, "sieveline-cli: plain.txt: no start mark: give --start MARK\n");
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
  EXPECT_EQ(r.err, "sieveline-cli: plain.txt: no start mark: give --start MARK\n");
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
TEST(CliManyFiles, FilesWhoseOutputsWouldCollide) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "a");
  std::filesystem::create_directories(root.path() / "b");
  for (const char* name : {"a/x.txt", "b/x.txt", "x.log", "y.txt", "a/y_fil.txt"}) {
    root.write(name, joinLines(markedLines(3, {1})));
  }
  std::filesystem::create_hard_link(root.path() / "a/y_fil.txt", root.path() / "b/twin.txt");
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
      // An output that is another source, by its name or by a hard link.
      {{"export", "-s", "#S", "-d", "a", "y.txt", "a/y_fil.txt"},
       "'y.txt' would be written over 'a/y_fil.txt'"},
      {{"export", "-s", "#S", "-d", "a", "b/twin.txt", "y.txt"},
       "'y.txt' would be written over 'b/twin.txt'"},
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

// A file name with terminal controls in it comes out escaped in the error
// that names it, a failure of the file and a refusal of the command line
// alike.
TEST(CliManyFiles, ControlsInFileNamesAreEscapedInErrors) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "a");
  const std::string name = "x\x1b[2J\x07.txt";
  root.write(name, joinLines(markedLines(3, {1})));
  root.write("a/" + name, joinLines(markedLines(3, {1})));
  const std::string shown = "x\\x1b[2J\\x07.txt";
  struct Case {
    Args args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"scan", "gone" + name, "-s", "#S"},
       1,
       "sieveline-cli: gone" + shown + ": File not found.\n"},
      {{"export", "-s", "#S", name, "a/" + name},
       2,
       "sieveline-cli: '" + shown + "' and 'a/" + shown +
           "' would both be written to x\\x1b[2J\\x07_fil.txt\n"
           "Try 'sieveline-cli export --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    const Result r = runCli(root.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace sieve
