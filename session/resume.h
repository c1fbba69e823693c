// SPDX-License-Identifier: GPL-3.0-or-later
// Resume points: where a display or the export may start reading a session
// without reading the source from its first line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "parallel/chunked_vector.h"
#include "text/encoding.h"

namespace sieve {

// Whether a look at a file that was scanned may read on from where the scan
// ended, or why it must read the file again from its start.
enum class ReadAgain : std::uint8_t {
  kNo,           // the same file, with no fewer bytes, by the same marks
  kUnfinished,   // the table is not of a scan that read the file to its end
  kReplaced,     // another file at the path (a log rotated), or another path
  kShrank,       // fewer bytes than when it was read
  kWrittenOver,  // bytes already read are no longer the same
  kOtherMarks,   // the table was scanned by other marks than those taken now
};

// Recorded by the scan for the file it read: for session k, the start offset
// and number of a line the scan read, no later than kLinesBefore lines
// before the session's start-mark line (or line 1). The points are trusted
// only while the same path names the same, unchanged file.
class ResumeIndex {
 public:
  // How many lines before a start-mark line reading resumes at least: more
  // than the largest negative first line offset reaches back, so the last
  // line passed over before a window is read as it would be from the start.
  static constexpr int64_t kLinesBefore = 8;

  struct Point {
    uint64_t offset = 0;
    int64_t line = 1;
  };

  // A scan of `path` begins; the old points are dropped.
  void begin(const std::string& path, const FileIdentity& identity);
  void add(Point point) { points_.push_back(point); }
  // The scan read the file to its end: the points may be used.
  void complete() { complete_ = true; }

  // Whether the points describe the file open on `reader` (opened as
  // `path`).
  bool describes(const std::string& path, const LineReader& reader) const;
  // The point of session k, if the scan recorded one.
  bool pointFor(int64_t k, Point& point) const;
  // The point recorded last, or the start of the file.
  Point lastPoint() const { return points_.empty() ? Point{} : points_.back(); }

  // Where a scan of the bytes the file gains later goes on: the line it
  // reads next (the last line read, again, when no line break ended it yet:
  // more of its bytes may come), and whether the text ended at a 0x1A
  // before the file did, so that nothing the file gains is text.
  // What the table was scanned by: a look at more bytes finds their
  // sessions by the same.
  struct Basis {
    std::string startMark;
    bool regex = false;
    Encoding encoding = Encoding::kWindows1251;
    bool operator==(const Basis&) const = default;
  };
  // The bytes a look checks for a rewrite in place: a hash of the edges of
  // the first `size` bytes of the file as the scan or look read them (the
  // hash of the follow, commands/follow.h).
  struct Edges {
    uint64_t size = 0;
    uint64_t hash = 0;
  };
  struct End {
    Point next;
    bool textEnded = false;
    Basis basis;
    Edges edges;
  };
  void setEnd(const End& end) { end_ = end; }
  const End& end() const { return end_; }
  // Drops the points of the sessions after the first `n`: their start-mark
  // lines are read again.
  void keepFirst(size_t n) { points_.shrinkTo(n); }
  // Whether `path` names the file these points were recorded for, as a
  // whole scan by `basis` left them, now `now`: no fewer bytes, the same
  // file (device, inode, birth), so that a scan of the bytes it gained may
  // go on from end() (kNo); else why the file must be read from its start.
  // (Bytes written over in place are for the caller to find: kWrittenOver
  // is never the answer.)
  ReadAgain fitOf(const std::string& path, const FileIdentity& now, const Basis& basis) const;
  // The file the points describe gained bytes and is now `identity`: the
  // points recorded still hold.
  void grew(const FileIdentity& identity) { identity_ = identity; }

 private:
  bool complete_ = false;
  End end_;
  std::string path_;
  FileIdentity identity_;
  ChunkedVector<Point> points_;
};

}  // namespace sieve
