// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli bookmarks and export --bookmarked: the bookmarks the window
// set, found again by their texts, run as a program.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/bookmarks.h"
#include "tests/cli/cli_support.h"

namespace sieve::cli_testing {
namespace {

// The tool's folder, a state folder of its own, and the bookmarks the
// window would have set there.
struct Marked {
  Tool tool;
  TempDir state;

  std::string folder() const { return (state.path() / "sieveline/bookmarks").string(); }
  // Writes the source and bookmarks `sessions` of it, as the window does.
  void source(const Lines& lines, const std::vector<int64_t>& sessions) {
    tool.source(joinLines(lines), "d.txt");
    Harness h;
    h.st.source.srcPath = tool.dir.file("d.txt");
    h.scan("#S");
    Bookmarks marks(folder());
    marks.place(h.st, h.win);
    for (const int64_t k : sessions) marks.toggle(h.st, k);
  }
  Result run(Args args) {
    args.insert(args.end(), {"-s", "#S", "--no-presets", "--encoding", "cp1251"});
    ToolOptions options;
    options.folder = tool.dir.path().string();
    options.environment = {"XDG_STATE_HOME=" + state.path().string()};
    return testing::runTool(SIEVELINE_CLI, args, options);
  }
};

const Lines kSessions = {"head", "#S one", "a", "#S two", "b", "#S three", "c", "#S four", "d"};

TEST(CliBookmarks, ARowForEachBookmarkFoundAgainAfterTheFileChanged) {
  Marked m;
  m.source(kSessions, {2, 4});
  Result run = m.run({"bookmarks", "d.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2\t4\t#S two\n4\t8\t#S four\n");
  EXPECT_EQ(run.err, "");

  // Two sessions above, and the fourth gone: one moves, one is gone, and
  // both are said.
  m.tool.source(joinLines({"head", "#S new", "x", "#S newer", "y", "#S one", "a", "#S two", "b",
                           "#S three", "c"}),
                "d.txt");
  run = m.run({"bookmarks", "d.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "4\t8\t#S two\ngone\t4\t\n");
  EXPECT_EQ(run.err,
            "sieveline-cli: warning: 1 bookmarks moved with their sessions' texts\n"
            "sieveline-cli: warning: 1 bookmarks are gone: their sessions' texts are no longer "
            "in the file\n");
  // Found again once: the next run says nothing.
  run = m.run({"bookmarks", "d.txt"});
  EXPECT_EQ(run.out, "4\t8\t#S two\ngone\t4\t\n");
  EXPECT_EQ(run.err, "");
  // A file without bookmarks lists none.
  m.tool.source(joinLines(kSessions), "other.txt");
  run = m.run({"bookmarks", "other.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST(CliBookmarks, ExportBookmarkedWritesWhatTheSessionsOptionWrites) {
  Marked m;
  m.source(kSessions, {1, 3});
  Result run = m.run({"export", "d.txt", "--bookmarked"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bookmarked = readFile(m.tool.dir.file("d_fil.txt"));
  run = m.run({"export", "d.txt", "--sessions", "1,3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(bookmarked, readFile(m.tool.dir.file("d_fil.txt")));
  EXPECT_NE(bookmarked.find("#S three"), std::string::npos);
  EXPECT_EQ(bookmarked.find("#S two"), std::string::npos);
  // With a query, the bookmarked sessions that hold it.
  run = m.run({"export", "d.txt", "--bookmarked", "--containing", "c"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = m.run({"export", "d.txt", "--sessions", "3"});
  const std::string three = readFile(m.tool.dir.file("d_fil.txt"));
  run = m.run({"export", "d.txt", "--bookmarked", "--containing", "c"});
  EXPECT_EQ(readFile(m.tool.dir.file("d_fil.txt")), three);

  run = m.run({"export", "d.txt", "--bookmarked", "--sessions", "1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--bookmarked and --sessions: give one of them"), std::string::npos)
      << run.err;
  run = m.run({"list", "d.txt", "--bookmarked"});
  EXPECT_EQ(run.status, 2) << run.err;
}

TEST(CliBookmarks, TheHelpListsTheCommandAndTheOption) {
  Marked m;
  Result run = m.tool.run({"--help"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A name as long as the column: its summary under it.
  EXPECT_NE(run.out.find("\n  bookmarks\n           each bookmarked session, found again by its "
                         "text: its number,\n"),
            std::string::npos)
      << run.out;
  run = m.tool.run({"export", "--help"});
  EXPECT_NE(run.out.find("--bookmarked    export only the sessions bookmarked in the window"),
            std::string::npos)
      << run.out;
}

TEST(CliBookmarks, ADamagedFileIsSaidOnceAndKeptAside) {
  Marked m;
  m.source(kSessions, {2});
  const std::string file = bookmarksFileName(m.folder(), m.tool.dir.file("d.txt"));
  testing::TempDir scratch;
  std::filesystem::copy_file(scratch.write("x", "not bookmarks\n"), file,
                             std::filesystem::copy_options::overwrite_existing);
  Result run = m.run({"bookmarks", "d.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "sieveline-cli: warning: The bookmarks file was damaged (1: not a bookmarks "
            "file of this program); it was kept aside as " +
                file + ".damaged, and the bookmarks start anew\n");
  EXPECT_EQ(readFile(file + ".damaged"), "not bookmarks\n");
  run = m.run({"bookmarks", "d.txt"});
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace sieve::cli_testing
