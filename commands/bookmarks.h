// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks: sessions the reader marked to come back to, kept between runs
// in a file of their own for each source, apart from the places. A bookmark
// holds a hash of its session's text and the session's number as a hint, so
// that after the source changed (sessions inserted or removed above it, the
// file rewritten) it is found again on the session with the same text, and
// a bookmark whose text is no longer there is said to be gone instead of
// being moved to another session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/part_work.h"
#include "io/line_reader.h"
#include "io/replacing_file.h"
#include "session/state.h"
#include "session/window.h"

namespace sieve {

// A session's text as a bookmark knows it: the lines from its start-mark
// line through the line before the next session's start-mark line, or
// before the line that stops it (a date line, the end mark), as they stand
// in the source, endings included. The first line offset plays no part, so
// that a bookmark holds whichever offset the session is read with.
using SessionHash = uint64_t;

struct Bookmark {
  int64_t session = 0;  // where it was last found (1-based)
  SessionHash hash = 0;
  bool gone = false;  // its text was not found when the table last changed

  bool operator==(const Bookmark&) const = default;
};

// The marks a table was scanned with: a bookmark belongs to the sessions
// these make.
struct BookmarkMarks {
  std::string startMark, endMark;  // as text (UTF-8)
  bool regex = false;

  bool operator==(const BookmarkMarks&) const = default;
};
BookmarkMarks bookmarkMarksOf(const WorkingState& st);

// The bookmarks of one source under one pair of marks, and the source as it
// was when they were last placed: while it is the same (device, inode,
// size, times) and the table has as many sessions, they are where they were
// and no session is read to find them.
struct BookmarkSet {
  BookmarkMarks marks;
  uint64_t size = 0;
  int64_t mtimeNs = 0, ctimeNs = 0;
  int64_t sessions = 0;
  std::vector<Bookmark> bookmarks;  // ascending by session, the gone ones last

  bool operator==(const BookmarkSet&) const = default;
};

// One source's bookmarks file: the source's absolute path, its device and
// inode, and a set for each pair of marks it was read with.
struct BookmarkFile {
  std::string path;
  uint64_t device = 0, inode = 0;
  std::vector<BookmarkSet> sets;
  // The log of changes that goes on from this file: the one whose first
  // record names this number (made anew at each write of the whole file, so
  // that a log written before it is never read onto it); 0: none.
  uint64_t log = 0;

  bool operator==(const BookmarkFile&) const = default;
};

// The folder of the bookmarks files: $XDG_STATE_HOME/sieveline/bookmarks,
// by default ~/.local/state/sieveline/bookmarks; empty when neither
// variable names an absolute folder.
std::string bookmarksFolder();
// The file of the source `path` (absolute) in `folder`: named by a hash of
// the path, which the file itself holds as well.
std::string bookmarksFileName(const std::string& folder, const std::string& path);

// The log of changes beside the bookmarks file `file` (NAME.log): a toggle
// appends a record to it and syncs it, instead of writing the whole file
// again; the log is folded into the file (the file written whole, the log
// removed) when the bookmarks are placed and when it holds kLogMost records.
std::string bookmarksLogName(const std::string& file);
inline constexpr int64_t kBookmarksLogMost = 1000;

// What reading a bookmarks file gave, its log's records applied. A file that
// does not exist gives no bookmarks and no problem. A damaged one
// (unreadable, not of this form, or of another source) gives none and a
// problem ("LINE: what"), and is moved aside to `keptAs` (NAME.damaged,
// NAME.damaged.1, ...) so that the next save does not write over it and it
// is told only once; `keptAs` is empty when it could not be moved. Its log is
// not read. A log whose records do not read (but the last: a record a crash
// cut short is left out) is damaged too: the file's bookmarks are kept as
// written whole, and the log is moved aside to `logKeptAs` with
// `logProblem`. A log of another write of the file (its first record names
// another number) is left out.
struct BookmarksRead {
  BookmarkFile file;
  std::string problem;
  std::string keptAs;
  bool logFound = false;   // a log stood beside the file
  int64_t logRecords = 0;  // the changes of it applied
  std::string logProblem, logKeptAs;
};
BookmarksRead readBookmarks(const std::string& file, const std::string& sourcePath);

// Writes the file whole or not at all, synced to the disk (the file, then
// its folder) before it returns, making its folder when missing. Throws
// IoError.
void writeBookmarks(const std::string& file, const BookmarkFile& bookmarks,
                    const DiskSync& sync = DiskSync::system());

// One change of a set of bookmarks, as the log records it.
struct BookmarkChange {
  enum class Kind { kOn, kOff };
  Kind kind = Kind::kOn;
  int64_t session = 0;
  SessionHash hash = 0;  // kOn
};

// The hash of the text of every session of st's table, session 1 first,
// read through the open source by st's workers when there are several.
// Tells the window how far the source is read.
std::vector<SessionHash> sessionHashes(WorkingState& st, Window& win);
// "Proceed filtering !!!" with the hash of every session made in its pass
// (commands/part_work.h) where the scan is shared: then `hashes` holds what
// sessionHashes gives, else nothing.
ScanRun scanHashing(WorkingState& st, Window& win, const StartMarkField& field,
                    std::vector<SessionHash>& hashes);
// The hash of session k (1 .. sessTotal) alone, read from its resume point.
SessionHash sessionHash(WorkingState& st, int64_t k);

// How the bookmarks went when they were found again.
struct Relocation {
  int64_t moved = 0;  // on another session number than before
  int64_t lost = 0;   // newly gone
  int64_t back = 0;   // gone before, found again
};
// Finds each bookmark of `bookmarks` again among the sessions whose hashes
// are `hashes` (session k at k - 1), of a table that had `sessionsBefore`
// sessions when they were placed: on a session of the same text, the one
// nearest its old number once the numbers are shifted as the nearest
// bookmark found on a text of its own was (when none is, as the number of
// sessions changed); never two on one session. One not found is gone, with
// its number kept; a gone one whose text is back is found again.
Relocation relocate(std::vector<Bookmark>& bookmarks, const std::vector<SessionHash>& hashes,
                    int64_t sessionsBefore);

// What the window tells after bookmarks were placed on a table.
struct BookmarksPlaced {
  Relocation relocation;
  bool read = false;                  // sessions were read to find them
  bool allRead = false;               // every session was: they had not all moved as the table
  std::string problem, keptAs;        // a damaged file, as readBookmarks says
  std::string logProblem, logKeptAs;  // a damaged log, as readBookmarks says
  std::string saveProblem;            // the file could not be written (what)
};

// What a front end tells of `placed`, each a line: a damaged file or log kept
// aside, bookmarks that moved with their sessions, bookmarks gone, a file
// that could not be written. None when there is nothing to tell.
std::vector<ShownText> placedNotes(const BookmarksPlaced& placed);

// The bookmarks of the source a front end has scanned: read from the
// file, placed on the table and kept there while it holds, every change on
// the disk before it is told. Placing them writes the file whole when they
// were found again or its log held changes; a toggle appends a record to the
// log and syncs it (once the file is written whole with this log's number,
// and while the log holds fewer than kBookmarksLogMost records; else it
// writes the file whole; so too when another run of the program wrote the
// whole file or began a log since). A failed save is told and changes
// nothing held: the next change writes the whole file.
class Bookmarks {
 public:
  // `folder`: where the files are (bookmarksFolder(); empty: none is kept,
  // the bookmarks last as long as the program). `sync` syncs the writes.
  explicit Bookmarks(std::string folder, const DiskSync& sync = DiskSync::system())
      : folder_(std::move(folder)), sync_(&sync), log_(sync) {}

  // Whether the bookmarks are of st's table as it stands (the source
  // scanned, its marks, its sessions).
  bool areOf(const WorkingState& st) const;
  // Reads the bookmarks of st's source and places them on st's table: as
  // they were while the source is unchanged, else found again by their
  // sessions' texts (read through the open source: `st` is opened and
  // closed). A source moved to another path is found by its device and
  // inode, and its bookmarks go with it. When none is gone and the bookmarks' own sessions, shifted
  // as the number of sessions changed or left where they were (sessions appended below, when no
  // twin nearby could win them), still hold their texts, only those are read; else every
  // session is (a gone bookmark is looked for again). The file is written again. Needs a table of
  // the chosen file.
  BookmarksPlaced place(WorkingState& st, Window& win);
  // "Proceed filtering !!!" before place(): where every session's text
  // will be read to find the bookmarks of st's source again (the file is
  // not the one they were placed on, and a bookmark is gone, which the
  // shift of the table alone never finds) and the scan is shared, every
  // session's hash is made in its pass (commands/part_work.h), and place()
  // reads the file no more.
  void scan(WorkingState& st, Window& win, const StartMarkField& field);

  // Whether session k is bookmarked.
  bool has(int64_t k) const;
  // Bookmarks session k, or takes its bookmark off; returns whether it is
  // bookmarked now. Writes the file (a problem goes into `saveProblem`).
  bool toggle(WorkingState& st, int64_t k, std::string* saveProblem = nullptr);
  // The records in the log since the file was last written whole.
  int64_t logged() const { return logged_; }
  // The bookmark after session k, before it; none at the end.
  std::optional<int64_t> after(int64_t k) const;
  std::optional<int64_t> before(int64_t k) const;
  // The bookmarked sessions, ascending; the gone ones apart.
  std::vector<int64_t> sessions() const;
  std::vector<Bookmark> gone() const;
  const std::string& filePath() const { return file_; }

 private:
  BookmarkSet& set();
  const BookmarkSet* setOrNull() const;
  // Writes the whole file, with a log of a new number to follow it.
  void saveWhole(std::string* problem);
  // Saves `change` of the set placed last: a record of the log, or the
  // whole file when the log cannot take it.
  void saveChange(const BookmarkChange& change, std::string* problem);
  // Whether place() will hash every session of st's source after a scan:
  // the bookmarks file holds bookmarks of st's marks placed on a file other
  // than the source as it stands, one of them gone (read before the scan).
  bool hashesEverySession(const WorkingState& st) const;

  std::string folder_;
  const DiskSync* sync_;
  AppendingFile log_;   // open once this run began the log
  int64_t logged_ = 0;  // its records
  // The log's last set record (the set its next records change), as it
  // stands in it; none when the log has none.
  std::optional<BookmarkSet> loggedSet_;
  // Whether the file at file_ was written whole with book_.log's number,
  // so that its log may take the next change.
  bool logFollows_ = false;
  std::string file_;  // the file of the source placed last
  // The file the bookmarks were read from, of the path the source had
  // before it was moved; removed once they are written under file_.
  std::string movedFrom_;
  BookmarkFile book_;
  size_t set_ = SIZE_MAX;  // the set in book_ of the marks placed last
  // What the bookmarks are placed on.
  std::string source_;
  FileIdentity scanned_;  // the file the table was scanned from
  FileIdentity lasting_;  // the file the source is named by
  BookmarkMarks marks_;
  int64_t sessions_ = -1;
  // The hashes of every session made in the scan's pass, of that file.
  std::vector<SessionHash> prehashed_;
  FileIdentity prehashedOf_;
};

}  // namespace sieve
