// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of scan, list and find for programs (--format): tab-separated
// values with a header, CSV (RFC 4180, a header row), or JSON Lines, each
// object with its "type". Every text is UTF-8: the source's bytes decoded,
// and where a row's texts hold a byte with no character, they are written
// escaped (text/data_text.h) and its "escaped" field is true.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "session/session_rows.h"
#include "text/encoding.h"

namespace sieve::cli {

// The version the JSON Lines "begin" object gives: a field added keeps it,
// a field changed or taken away raises it.
inline constexpr int kRowFormatVersion = 1;

// Whose rows: their columns.
enum class RowKind : std::uint8_t { kScan, kList, kFind };

// A range of the source's bytes the rows were read for (--range), or none.
struct RowRange {
  bool given = false;
  uint64_t start = 0, end = 0;
};

// The sessions whose rows are written, and how they are numbered: all of
// the table's as they stand, or a range's (--range), from its first
// session and its first line, with offsets of the source's bytes.
struct RowSpan {
  int64_t first = 1, last = 0;
  int64_t sessionsBefore = 0;  // subtracted from a session's number
  int64_t linesBefore = 0;     // subtracted from a line number
  uint64_t base = 0;           // added to a byte offset
  // When given, only these sessions of [first, last] (ascending).
  const std::vector<int64_t>* only = nullptr;
};

// The counts a file's rows end with: its table's sessions and the lines of
// the source (of the range, with a range), and find's sessions found.
struct RowCounts {
  int64_t sessions = 0;
  int64_t lines = 0;
  int64_t found = 0;
  int64_t leftOut = -1;  // --unique: the repeated sessions left out
};

class RowOutput {
 public:
  RowOutput(RowFormat format, RowKind kind, std::FILE* out);

  RowFormat format() const { return format_; }

  // The header row of CSV and TSV, once before every file's rows.
  void header();
  // JSON Lines: a file's "begin" object.
  void begin(const std::string& file, Encoding encoding, const RowRange& range);
  // One session's row, appended to `into` (to be written in order): the
  // list's and find's from the row (and for find the terms it must contain
  // with the line number of each one's first match), scan's from its
  // start-mark line. May be called from any thread.
  void appendSession(std::string& into, const std::string& file, const SessionRow& row,
                     Encoding encoding, const std::vector<std::string>* terms = nullptr,
                     const std::vector<int64_t>* termLines = nullptr) const;
  void appendScanRow(std::string& into, const std::string& file, int64_t session,
                     int64_t line) const;
  // JSON Lines: a file's "end" object.
  void end(const std::string& file, const RowCounts& counts, const RowRange& range);
  // JSON Lines: an "error" object for a file that failed (`file` empty for
  // none).
  void error(const std::string& file, const std::string& message);

 private:
  void write(const std::string& text);

  RowFormat format_;
  RowKind kind_;
  std::FILE* out_;
};

}  // namespace sieve::cli
