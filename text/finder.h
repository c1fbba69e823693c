// SPDX-License-Identifier: GPL-3.0-or-later
// A text looked for in many lines: the search is set up once per text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace sieve {

class YoAsE;

// The text of a line too long to hold, given whole to a test that must see
// it so (LineTest::wholeLines). It comes from a copy of the caller's own.
class WholeLine {
 public:
  virtual ~WholeLine() = default;
  // The text as it stands.
  virtual std::string_view text() = 0;
  // The text with ё and Ё read as е and Е (in `yo`'s encoding), as a term
  // in any case reads a line; the lengths stay. A later text() gives the
  // text as it stands again.
  virtual std::string_view yoAsE(const YoAsE& yo) = 0;
};

// What a pass over lines looks for, in one line's text or in a run of lines
// at once. A run is the raw bytes of whole lines, each ended by LF or CR LF,
// whose texts hold no CR and no 0x1A.
class LineTest {
 public:
  static constexpr size_t npos = std::string_view::npos;

  virtual ~LineTest() = default;
  // Whether `line`'s text holds it.
  virtual bool in(std::string_view line) const = 0;
  // The index of a byte of the first line of the run that holds it, or
  // npos.
  virtual size_t firstIn(const char* run, size_t n) const = 0;
  // The length of the longest text it looks for: what a search of a line
  // that comes in pieces must carry over from one piece to the next, plus
  // one.
  virtual size_t longest() const = 0;
  // Whether a line that comes in pieces must be looked at whole, through
  // inWhole: a pattern's anchor, look-around or \b at a piece's edge would
  // see an end of the line there, and a match may be longer than any carry.
  virtual bool wholeLines() const { return false; }
  // Whether the whole text of a long line holds it.
  virtual bool inWhole(WholeLine& line) const { return in(line.text()); }
};

// A LineTest on a line that comes in pieces (a line longer than the buffer):
// a text may stand across the pieces' edges.
class PieceScan {
 public:
  explicit PieceScan(const LineTest& test) : test_(test) {}
  // Takes the line's next piece.
  void feed(std::string_view piece);
  // Whether the pieces so far hold the test's text.
  bool found() const { return found_; }

 private:
  const LineTest& test_;
  std::string carry_;  // the last longest() - 1 bytes fed
  bool found_ = false;
};

// One text, byte for byte. In runs it is only looked for when it holds no
// CR, LF or 0x1A, which no line's text holds.
class Finder : public LineTest {
 public:
  // `needle` is in the bytes of `e`, whose text decides which of its bytes
  // the search looks for first.
  explicit Finder(std::string_view needle, Encoding e = Encoding::kWindows1251);

  // Index of the first occurrence in [hay, hay + n), or npos. An empty
  // needle is found nowhere.
  size_t find(const char* hay, size_t n) const;

  // As find; `lineFeeds` gets the number of LFs before the occurrence, or
  // in the whole range when there is none. For counting the lines of a run
  // in the same pass as the search.
  size_t findCounting(const char* hay, size_t n, size_t& lineFeeds) const;

  bool in(std::string_view line) const override { return find(line.data(), line.size()) != npos; }
  size_t firstIn(const char* run, size_t n) const override { return find(run, n); }
  size_t longest() const override { return needle_.size(); }

  const std::string& needle() const { return needle_; }
  // Whether the needle may be searched across runs of raw lines: it holds
  // no CR, LF or 0x1A, which no line's text holds.
  bool plainInRuns() const { return needle_.find_first_of("\r\n\x1A") == std::string::npos; }
  // The byte the search looks for first.
  char rareByte() const { return needle_.empty() ? '\0' : needle_[rare_]; }
  // Whether the needle stands in [hay, hay + n) with its rare byte at
  // index `at`.
  bool matchesAround(const char* hay, size_t n, size_t at) const;

 private:
  std::string needle_;
  // The needle's byte that ordinary text holds least often: memchr runs on
  // it, and each hit is checked whole.
  size_t rare_ = 0;
};

}  // namespace sieve
