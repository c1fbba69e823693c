// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks: kept in a file of their own for each source, found again by
// their sessions' texts after the source changed, never moved to a session
// of another text.
#include "commands/bookmarks.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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
  bool allRead;   // every session read: they did not all move as the table, nor stay
};

TEST(Bookmarks, FoundAgainByTheirTextsAfterTheSourceChanged) {
  const Change changes[] = {
      {"inserted above", {"x", "y", "a", "b", "c", "d", "e"}, {4, 6}, 2, 0, false, false},
      {"removed above", {"b", "c", "d", "e"}, {1, 3}, 2, 0, false, false},
      {"inserted between", {"a", "b", "x", "c", "d", "e"}, {2, 5}, 1, 0, false, true},
      {"appended below", {"a", "b", "c", "d", "e", "f"}, {2, 4}, 0, 0, false, false},
      // Both repeated below: "d" goes to the twin nearest its number
      // shifted as the count, as when every session is read.
      {"appended below, repeats of both",
       {"a", "b", "c", "d", "e", "b", "d"},
       {2, 7},
       1,
       0,
       false,
       true},
      // A twin of "b" next below it, where the count would look first.
      {"appended below, a twin just below",
       {"a", "b", "b", "d", "e", "f"},
       {2, 4},
       0,
       0,
       false,
       true},
      // As many to read one by one as all the sessions.
      {"many appended below", {"a", "b", "c", "d", "e", "f", "g", "h"}, {2, 4}, 0, 0, false, true},
      {"removed below", {"a", "b", "c", "d"}, {2, 4}, 0, 0, false, true},
      {"inserted above and appended below",
       {"x", "a", "b", "c", "d", "e", "f"},
       {3, 5},
       2,
       0,
       false,
       true},
      {"appended below, a bookmarked one changed",
       {"a", "b", "c", "z", "e", "f"},
       {2},
       0,
       1,
       false,
       true},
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
  f.log = 0x0123456789abcdef;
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

// A record of a bookmarks log, for a log made by hand: its words and their
// check.
std::string record(const std::string& text) {
  char check[9];
  std::snprintf(check, sizeof check, "%08x",
                static_cast<unsigned>(XXH3_64bits(text.data(), text.size()) & 0xffffffffu));
  return text + " " + check + "\n";
}

// A source and its bookmarks saved through `sync`, which counts the syncs.
struct Logged {
  Harness h;
  std::string folder = h.dir.file("state/bookmarks");
  testing::CountingSync sync;
  Bookmarks marks{folder, sync};

  explicit Logged(int sessions) {
    std::vector<std::string> names;
    for (int i = 1; i <= sessions; ++i) names.push_back("s" + std::to_string(i));
    h.source(digest(names));
    h.scan("#S");
    marks.place(h.st, h.win);
  }
  std::string file() const { return bookmarksFileName(folder, h.st.source.srcPath); }
  std::string log() const { return bookmarksLogName(file()); }
  // The bookmarks as a new run finds them, which folds the log.
  std::vector<int64_t> reopened(BookmarksPlaced* placed = nullptr) {
    Bookmarks fresh(folder);
    const BookmarksPlaced p = fresh.place(h.st, h.win);
    if (placed != nullptr) *placed = p;
    return fresh.sessions();
  }
};

TEST(BookmarksLog, AToggleAppendsOneSyncedRecordAndTheOpeningFoldsThem) {
  Logged r(5);
  // No file yet: the first toggle writes it whole, with the number of its log.
  r.marks.toggle(r.h.st, 1);
  EXPECT_EQ(r.sync.calls, (std::vector<std::string>{testing::syncedName("file", r.file()),
                                                    testing::syncedName("folder", r.folder)}));
  EXPECT_FALSE(std::filesystem::exists(r.log()));
  const std::string whole = readFile(r.file());
  // Then each toggle is a record of the log, its data synced; the log's
  // folder once, when the log is made.
  r.sync.calls.clear();
  r.marks.toggle(r.h.st, 4);
  r.marks.toggle(r.h.st, 2);
  r.marks.toggle(r.h.st, 1);  // off
  EXPECT_EQ(r.sync.calls,
            (std::vector<std::string>{
                testing::syncedName("folder", r.folder), testing::syncedName("data", r.log()),
                testing::syncedName("data", r.log()), testing::syncedName("data", r.log())}));
  EXPECT_EQ(r.marks.logged(), 3);
  EXPECT_EQ(readFile(r.file()), whole);  // not written again
  BookmarksPlaced placed;
  EXPECT_EQ(r.reopened(&placed), (std::vector<int64_t>{2, 4}));
  EXPECT_FALSE(placed.read);
  EXPECT_EQ(placed.saveProblem, "");
  // Folded: the whole file holds them, the log is gone.
  EXPECT_FALSE(std::filesystem::exists(r.log()));
  EXPECT_NE(readFile(r.file()), whole);
  EXPECT_EQ(readBookmarks(r.file(), r.h.st.source.srcPath).file.sets.at(0).bookmarks.size(), 2u);
  EXPECT_EQ(r.reopened(), (std::vector<int64_t>{2, 4}));
}

TEST(BookmarksLog, ALogGrownToItsMostIsFoldedByTheNextToggle) {
  Logged r(3);
  r.marks.toggle(r.h.st, 1);  // the whole file
  for (int64_t i = 0; i < kBookmarksLogMost; ++i) r.marks.toggle(r.h.st, 2);
  EXPECT_EQ(r.marks.logged(), kBookmarksLogMost);
  EXPECT_TRUE(std::filesystem::exists(r.log()));
  r.sync.calls.clear();
  r.marks.toggle(r.h.st, 3);
  EXPECT_EQ(r.marks.logged(), 0);
  EXPECT_FALSE(std::filesystem::exists(r.log()));
  EXPECT_EQ(r.sync.calls.front(), testing::syncedName("file", r.file()));
  // kBookmarksLogMost toggles of 2 leave it as it was: off.
  EXPECT_EQ(r.reopened(), (std::vector<int64_t>{1, 3}));
}

TEST(BookmarksLog, TheLastRecordCutShortIsLeftOutAndADamagedLogIsKeptAside) {
  // Sessions 1 (in the whole file), then 2, 3, 4 in records of the log:
  // "log", "set", "at 2" in the first append, "at 3", "at 4".
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> change;
    std::vector<int64_t> sessions;
    const char* problem;  // of the log
  };
  const auto lastLine = [](const std::string& log) { return log.rfind('\n', log.size() - 2) + 1; };
  const Case cases[] = {
      {"as written", [](const std::string& log) { return log; }, {1, 2, 3, 4}, ""},
      {"the last cut short",
       [](const std::string& log) { return log.substr(0, log.size() - 3); },
       {1, 2, 3},
       ""},
      {"the last without its end",
       [](const std::string& log) { return log.substr(0, log.size() - 1); },
       {1, 2, 3},
       ""},
      {"the last, whole, with a wrong check",
       [&](const std::string& log) {
         std::string l = log;
         l[lastLine(l) + 3] = '9';  // "at 4" read as "at 9"
         return l;
       },
       {1, 2, 3},
       ""},
      {"cut within its first record",
       [](const std::string& log) { return log.substr(0, 10); },
       {1},
       ""},
      {"an earlier record damaged",
       [&](const std::string& log) {
         std::string l = log;
         l[lastLine(l) - 2] ^= 1;  // the check of "at 3"
         return l;
       },
       {1},
       "4: a record that does not hold its check"},
      {"another program's",
       [](const std::string&) { return std::string("[x]\ny = 1\n"); },
       {1},
       "1: a record that does not hold its check"},
      {"a record of no kind",
       [&](const std::string& log) { return log + record("x 1") + log; },
       {1},
       "6: not a record of a log of bookmarks"},
      {"no number first",
       [&](const std::string& log) { return record("log zz") + log.substr(lastLine(log)); },
       {1},
       "1: not a log of bookmarks of this program"},
      {"a bookmark before any set",
       [&](const std::string& log) {
         return log.substr(0, log.find('\n') + 1) + log.substr(lastLine(log)) + record("x");
       },
       {1},
       "2: a bookmark before any set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logged r(5);
    for (const int64_t k : {1, 2, 3, 4}) r.marks.toggle(r.h.st, k);
    const std::string log = c.change(readFile(r.log()));
    r.h.dir.write("state/bookmarks/" + std::filesystem::path(r.log()).filename().string(), log);
    BookmarksPlaced placed;
    EXPECT_EQ(r.reopened(&placed), c.sessions);
    EXPECT_EQ(placed.problem, "");
    EXPECT_EQ(placed.logProblem, c.problem);
    if (*c.problem != '\0') {
      EXPECT_EQ(placed.logKeptAs, r.log() + ".damaged");
      EXPECT_EQ(readFile(placed.logKeptAs), log);
      ASSERT_EQ(placedNotes(placed).size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(r.log()));  // folded or kept aside
    EXPECT_EQ(r.reopened(&placed), c.sessions);
    EXPECT_EQ(placed.logProblem, "");  // told once
  }
}

TEST(BookmarksLog, ALogOfAnEarlierWholeFileIsNotReadOntoALaterOne) {
  Logged r(4);
  r.marks.toggle(r.h.st, 1);
  r.marks.toggle(r.h.st, 2);  // a record: "at 2"
  const std::string earlier = readFile(r.log());
  r.marks.toggle(r.h.st, 2);                           // "off 2"
  EXPECT_EQ(r.reopened(), (std::vector<int64_t>{1}));  // folded
  // A crash after the whole file was written again and before the log was
  // removed left the log, which names the number of the file before.
  r.h.dir.write("state/bookmarks/" + std::filesystem::path(r.log()).filename().string(), earlier);
  BookmarksPlaced placed;
  EXPECT_EQ(r.reopened(&placed), (std::vector<int64_t>{1}));  // its "at 2" left out
  EXPECT_EQ(placed.logProblem, "");
  EXPECT_FALSE(std::filesystem::exists(r.log()));
}

// The syncs of `CountingSync`, those of an append's data failing with
// `failData`, those of a folder with `failFolder`.
struct AppendsFail : testing::CountingSync {
  int failData = 0, failFolder = 0;
  int syncData(int fd) const override {
    testing::CountingSync::syncData(fd);
    return failData;
  }
  int syncFolder(int fd) const override {
    testing::CountingSync::syncFolder(fd);
    return failFolder;
  }
};

TEST(BookmarksLog, AFailedAppendIsToldNamingTheLogAndLosesNothing) {
  struct Case {
    const char* name;
    bool folder;  // the sync of the folder of the log made fails, else that of its data
  };
  for (const Case c :
       {Case{"the sync of its data fails", false}, Case{"the sync of its folder fails", true}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.source(digest({"a", "b", "c", "d"}));
    h.scan("#S");
    const std::string folder = h.dir.file("state/bookmarks");
    AppendsFail sync;
    Bookmarks marks(folder, sync);
    marks.place(h.st, h.win);
    std::string problem;
    marks.toggle(h.st, 1, &problem);  // the whole file
    ASSERT_EQ(problem, "");
    const std::string log = bookmarksLogName(bookmarksFileName(folder, h.st.source.srcPath));
    (c.folder ? sync.failFolder : sync.failData) = EIO;
    EXPECT_TRUE(marks.toggle(h.st, 3, &problem));
    EXPECT_NE(problem.find(log), std::string::npos) << problem;
    EXPECT_TRUE(marks.has(3));  // held
    // The next change writes the whole file, the failed one in it.
    sync.failData = sync.failFolder = 0;
    problem.clear();
    marks.toggle(h.st, 4, &problem);
    EXPECT_EQ(problem, "");
    Bookmarks fresh(folder);
    fresh.place(h.st, h.win);
    EXPECT_EQ(fresh.sessions(), (std::vector<int64_t>{1, 3, 4}));
  }
}

// Two runs of the program on one source's bookmarks (the window and the
// tool): one that placed them folded the other's log, or began a log of its
// own; the other's next change then writes the whole file, as both did at
// every change before the log, and is not lost in a log nobody reads.
TEST(BookmarksLog, AnotherRunsFoldOrLogIsNotWrittenPast) {
  Logged r(5);
  r.marks.toggle(r.h.st, 1);  // the whole file
  r.marks.toggle(r.h.st, 2);  // a record
  Bookmarks other(r.folder);
  other.place(r.h.st, r.h.win);  // folds: the log is gone
  EXPECT_FALSE(std::filesystem::exists(r.log()));
  r.marks.toggle(r.h.st, 3);
  EXPECT_EQ(r.reopened(), (std::vector<int64_t>{1, 2, 3}));
  // Another run wrote the whole file anew (folding a log), then this one
  // begins a log: the file's number is not the one it read.
  Bookmarks again(r.folder);
  again.place(r.h.st, r.h.win);
  r.marks.toggle(r.h.st, 5);     // a log
  other.place(r.h.st, r.h.win);  // folded: the whole file, of a new number
  again.toggle(r.h.st, 4);
  EXPECT_EQ(r.reopened(), (std::vector<int64_t>{1, 2, 3, 4}));
  // A log stands where this run's would go (the other's): not written over.
  Bookmarks first(r.folder), second(r.folder);
  first.place(r.h.st, r.h.win);
  second.place(r.h.st, r.h.win);
  first.toggle(r.h.st, 5);   // a log begun
  second.toggle(r.h.st, 1);  // the whole file instead
  EXPECT_EQ(r.reopened(), (std::vector<int64_t>{2, 3, 4}));
}

}  // namespace
}  // namespace sieve
