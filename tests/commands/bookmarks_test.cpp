// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks: kept in a file of their own for each source, found again by
// their sessions' texts after the source changed, never moved to a session
// of another text.
#include "commands/bookmarks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/error.h"
#include "session/source.h"
#include "tests/fixtures.h"
#include "tests/harness.h"

namespace sieve {
namespace {

using testing::Harness;
using testing::readFile;
using testing::TempDir;

// Sessions "#S name" each followed by a body line that names it too, so
// that sessions of one name have one text.
std::string digest(const std::vector<std::string>& names) {
  std::string text = "preface\n";
  for (const std::string& n : names) text += "#S " + n + "\nbody of " + n + "\n";
  return text;
}

// A source, its scan and its bookmarks in a folder of the test's.
struct Reading {
  Harness h;
  std::string folder = h.dir.file("state/bookmarks");
  Bookmarks marks{folder};

  explicit Reading(const std::vector<std::string>& names) {
    h.source(digest(names));
    h.scan("#S");
  }
  // Scans again and places the bookmarks, as a front end does on opening.
  BookmarksPlaced reopen() {
    Bookmarks fresh(folder);
    h.scan("#S");
    BookmarksPlaced placed = fresh.place(h.st, h.win);
    marks = std::move(fresh);
    return placed;
  }
  // Writes the source anew in place (the same inode), with other sessions.
  void rewriteInPlace(const std::vector<std::string>& names) {
    h.dir.write("src.txt", digest(names));
  }
};

TEST(Bookmarks, ToggledOnAndOffAndKeptInTheirOwnFile) {
  Reading r({"a", "b", "c", "d"});
  r.marks.place(r.h.st, r.h.win);
  EXPECT_TRUE(r.marks.toggle(r.h.st, 3));
  EXPECT_TRUE(r.marks.toggle(r.h.st, 1));
  EXPECT_TRUE(r.marks.has(3));
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(r.marks.after(1), 3);
  EXPECT_EQ(r.marks.after(3), std::nullopt);
  EXPECT_EQ(r.marks.before(3), 1);
  EXPECT_EQ(r.marks.before(1), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(r.marks.filePath()));
  EXPECT_EQ(std::filesystem::path(r.marks.filePath()).parent_path(), r.folder);

  const BookmarksPlaced placed = r.reopen();
  EXPECT_FALSE(placed.read);  // the file is as it was: nothing is read
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{1, 3}));
  EXPECT_FALSE(r.marks.toggle(r.h.st, 1));  // off again
  EXPECT_EQ(r.reopen().relocation.lost, 0);
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{3}));
}

TEST(Bookmarks, AMovedSourceTakesItsBookmarksAlong) {
  Reading r({"a", "b", "c"});
  r.marks.place(r.h.st, r.h.win);
  r.marks.toggle(r.h.st, 2);
  const std::string before = r.marks.filePath();
  const std::string moved = r.h.dir.file("moved.txt");
  std::filesystem::rename(r.h.st.source.srcPath, moved);
  r.h.st.source.srcPath = moved;
  const BookmarksPlaced placed = r.reopen();
  EXPECT_EQ(placed.problem, "");
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{2}));
  EXPECT_NE(r.marks.filePath(), before);
  EXPECT_TRUE(std::filesystem::exists(r.marks.filePath()));
  EXPECT_FALSE(std::filesystem::exists(before));  // one file, under the new path
  // Another file at the old path is not the moved one: it has none.
  r.h.dir.write("src.txt", digest({"a", "b", "c"}));
  r.h.st.source.srcPath = r.h.dir.file("src.txt");
  r.reopen();
  EXPECT_TRUE(r.marks.sessions().empty());
}

TEST(Bookmarks, OtherMarksHaveBookmarksOfTheirOwn) {
  Reading r({"a", "b", "c"});
  r.marks.place(r.h.st, r.h.win);
  r.marks.toggle(r.h.st, 2);
  r.h.scan("body");  // other sessions: the set of "#S" is not theirs
  Bookmarks other(r.folder);
  other.place(r.h.st, r.h.win);
  EXPECT_TRUE(other.sessions().empty());
  other.toggle(r.h.st, 1);
  r.reopen();
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{2}));
}

// How the source changes, and where the bookmarks of "b" and "d" (sessions
// 2 and 4 of a b c d e) are then, or that they are gone.
struct Change {
  const char* name;
  std::vector<std::string> after;
  std::vector<int64_t> sessions;
  int64_t moved, lost;
  bool newInode;  // written as a new file renamed over the old one
  bool allRead;   // every session read: they did not all move as the table
};

TEST(Bookmarks, FoundAgainByTheirTextsAfterTheSourceChanged) {
  const Change changes[] = {
      {"inserted above", {"x", "y", "a", "b", "c", "d", "e"}, {4, 6}, 2, 0, false, false},
      {"removed above", {"b", "c", "d", "e"}, {1, 3}, 2, 0, false, false},
      {"inserted between", {"a", "b", "x", "c", "d", "e"}, {2, 5}, 1, 0, false, true},
      {"appended below", {"a", "b", "c", "d", "e", "f"}, {2, 4}, 0, 0, false, true},
      {"a bookmarked one removed", {"a", "b", "c", "e"}, {2}, 0, 1, false, true},
      {"both removed", {"a", "c", "e"}, {}, 0, 2, false, true},
      {"rewritten as another file", {"x", "a", "b", "c", "d", "e"}, {3, 5}, 2, 0, true, false},
      {"rewritten, the same", {"a", "b", "c", "d", "e"}, {2, 4}, 0, 0, true, false},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    Reading r({"a", "b", "c", "d", "e"});
    r.marks.place(r.h.st, r.h.win);
    r.marks.toggle(r.h.st, 2);
    r.marks.toggle(r.h.st, 4);
    if (c.newInode) {
      const std::string path = r.h.st.source.srcPath;
      r.h.dir.write("new.txt", digest(c.after));
      std::filesystem::rename(r.h.dir.file("new.txt"), path);
    } else {
      r.rewriteInPlace(c.after);
    }
    const BookmarksPlaced placed = r.reopen();
    EXPECT_TRUE(placed.read);
    EXPECT_EQ(placed.allRead, c.allRead);
    EXPECT_EQ(r.marks.sessions(), c.sessions);
    EXPECT_EQ(placed.relocation.moved, c.moved);
    EXPECT_EQ(placed.relocation.lost, c.lost);
    EXPECT_EQ(r.marks.gone().size(), static_cast<size_t>(c.lost));
    // Once found again, the next opening reads nothing.
    EXPECT_FALSE(r.reopen().read);
    EXPECT_EQ(r.marks.sessions(), c.sessions);
  }
}

TEST(Bookmarks, AGoneBookmarkKeepsItsNumberAndComesBackWithItsText) {
  Reading r({"a", "b", "c"});
  r.marks.place(r.h.st, r.h.win);
  r.marks.toggle(r.h.st, 2);
  r.rewriteInPlace({"a", "c"});
  EXPECT_EQ(r.reopen().relocation.lost, 1);
  ASSERT_EQ(r.marks.gone().size(), 1u);
  EXPECT_EQ(r.marks.gone()[0].session, 2);
  EXPECT_FALSE(r.marks.has(2));  // never moved onto "c"
  r.rewriteInPlace({"z", "a", "b", "c"});
  const BookmarksPlaced placed = r.reopen();
  EXPECT_EQ(placed.relocation.back, 1);
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{3}));
}

TEST(Bookmarks, RepeatedSessionsGoToTheNearestOfTheirText) {
  // "r" three times; the bookmark on the middle one, and one on "u".
  Reading r({"r", "u", "r", "v", "r"});
  r.marks.place(r.h.st, r.h.win);
  r.marks.toggle(r.h.st, 2);
  r.marks.toggle(r.h.st, 3);
  // Two sessions above: "u" says the sessions moved by 2, so the middle "r"
  // is 5, not the "r" at 3 nearer its old number.
  r.rewriteInPlace({"x", "y", "r", "u", "r", "v", "r"});
  EXPECT_EQ(r.reopen().relocation.moved, 2);
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{4, 5}));
  // Without a neighbour of a text of its own, the sessions are taken to
  // have moved as their number changed; two bookmarks of one text never
  // share a session.
  Reading same({"r", "r", "r", "r"});
  same.marks.place(same.h.st, same.h.win);
  same.marks.toggle(same.h.st, 2);
  same.marks.toggle(same.h.st, 3);
  same.rewriteInPlace({"r", "r", "r"});
  EXPECT_EQ(same.reopen().relocation.lost, 0);
  EXPECT_EQ(same.marks.sessions(), (std::vector<int64_t>{1, 2}));
  same.rewriteInPlace({"r"});
  const BookmarksPlaced placed = same.reopen();
  EXPECT_EQ(placed.relocation.lost, 1);
  EXPECT_EQ(same.marks.sessions(), (std::vector<int64_t>{1}));
}

TEST(Bookmarks, TheTextIsTheSessionsWithoutItsStopAndWithoutTheOffset) {
  Harness h;
  h.source("#S a\nx\nEND y\n#S a\nx\nEND z\n#S a\ny\n");
  h.scan("#S", "END");
  openSource(h.st);
  const std::vector<SessionHash> hashes = sessionHashes(h.st, h.win);
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0], hashes[1]);  // the end mark's lines differ, the texts do not
  EXPECT_NE(hashes[0], hashes[2]);
  EXPECT_EQ(sessionHash(h.st, 2), hashes[1]);
  h.st.source.srcFile.close();
  h.scan("#S", "END", 2);  // an offset reads another window, not another text
  openSource(h.st);
  EXPECT_EQ(sessionHashes(h.st, h.win), hashes);
  h.st.source.srcFile.close();
}

TEST(BookmarksFile, WhatIsWrittenIsReadBack) {
  TempDir dir;
  BookmarkFile f;
  f.path = "/a dir/100% «имя»-1.txt";
  f.device = 2049;
  f.inode = 77;
  f.sets.push_back(
      {{"#S «x»", "", false}, 123, 456, 789, 3, {{1, 0xabc, false}, {3, ~0ull, false}}});
  f.sets.push_back({{"^-\\d+ %", "end mark", true}, 0, 0, 0, 0, {{9, 5, true}}});
  const std::string file = bookmarksFileName(dir.file("state/bm"), f.path);
  writeBookmarks(file, f);
  const BookmarksRead read = readBookmarks(file, f.path);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.file, f);
  EXPECT_NE(bookmarksFileName("/s", "/a"), bookmarksFileName("/s", "/b"));
}

TEST(BookmarksFile, TheFileAndItsFolderAreSyncedBeforeTheWriteReturns) {
  TempDir dir;
  const std::string file = dir.file("b.txt");
  testing::CountingSync sync;
  writeBookmarks(file, BookmarkFile{"/f.txt", 1, 2, {}}, sync);
  EXPECT_EQ(sync.calls,
            (std::vector<std::string>{testing::syncedName("file", file),
                                      testing::syncedName("folder", dir.path().string())}));
  // A failed sync leaves the file as it was.
  testing::CountingSync failing;
  failing.fail = EIO;
  EXPECT_THROW(writeBookmarks(file, BookmarkFile{"/g.txt", 1, 2, {}}, failing), IoError);
  EXPECT_EQ(readBookmarks(file, "/f.txt").problem, "");
}

TEST(BookmarksFile, ADamagedFileIsToldOnceAndKeptAside) {
  const std::string good =
      "sieveline bookmarks 1\nsource /f.txt\nfile 1 2\nset %23S - 0 1 2 3 4\nat 2 "
      "00000000000000aa\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"another program's", "[window]\nx = 1\n", "1: not a bookmarks file of this program"},
      {"cut short", good.substr(0, good.size() - 5), "5: the last line is not ended"},
      {"a hash that does not read", good.substr(0, good.size() - 3) + "zz\n",
       "5: a bookmark that does not read"},
      {"out of order", good + "at 1 00000000000000ab\n", "6: the bookmarks out of order"},
      {"another file's", "sieveline bookmarks 1\nsource /g.txt\nfile 1 2\n",
       "the bookmarks of another file"},
      {"empty", "", "1: not a bookmarks file of this program"},
      {"binary", std::string("\0\xff\n", 3), "1: not a bookmarks file of this program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.write("b.txt", c.bytes);
    const BookmarksRead read = readBookmarks(file, "/f.txt");
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_TRUE(read.file.sets.empty());
    EXPECT_EQ(read.keptAs, file + ".damaged");
    EXPECT_EQ(readFile(read.keptAs), c.bytes);
    // Told once: the next read finds no file, and a second damaged one is
    // kept beside the first.
    EXPECT_EQ(readBookmarks(file, "/f.txt").problem, "");
    dir.write("b.txt", c.bytes);
    EXPECT_EQ(readBookmarks(file, "/f.txt").keptAs, file + ".damaged.1");
  }
  TempDir dir;
  EXPECT_EQ(readBookmarks(dir.write("ok.txt", good), "/f.txt").problem, "");
}

TEST(BookmarksFile, ADamagedFileIsNotWrittenOverByTheNextToggle) {
  Reading r({"a", "b"});
  std::filesystem::create_directories(r.folder);
  const std::string file = bookmarksFileName(r.folder, r.h.st.source.srcPath);
  std::filesystem::copy_file(r.h.dir.write("junk.txt", "garbage\n"), file);
  const BookmarksPlaced placed = r.marks.place(r.h.st, r.h.win);
  EXPECT_EQ(placed.problem, "1: not a bookmarks file of this program");
  EXPECT_EQ(placed.keptAs, file + ".damaged");
  r.marks.toggle(r.h.st, 1);
  EXPECT_EQ(readFile(file + ".damaged"), "garbage\n");
  EXPECT_EQ(r.reopen().problem, "");
  EXPECT_EQ(r.marks.sessions(), (std::vector<int64_t>{1}));
}

TEST(BookmarksFile, AFolderThatCannotBeWrittenLosesNothingButTheSave) {
  Reading r({"a", "b"});
  // The state folder is a file: nothing can be made in it, by root either.
  std::filesystem::create_directories(std::filesystem::path(r.folder).parent_path());
  r.h.dir.write("state/bookmarks", "a file\n");
  r.marks.place(r.h.st, r.h.win);
  std::string problem;
  EXPECT_TRUE(r.marks.toggle(r.h.st, 2, &problem));
  EXPECT_NE(problem, "");
  EXPECT_TRUE(r.marks.has(2));  // held while the program runs
  EXPECT_EQ(readFile(r.folder), "a file\n");
}

}  // namespace
}  // namespace sieve
