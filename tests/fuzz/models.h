// SPDX-License-Identifier: GPL-3.0-or-later
// Reference models for the fuzz targets: each written as plainly as the line
// rules, the number rules and the date-line rules read, a byte at a time, with
// no buffers and no shortcuts, so that the engine's fast paths have something
// slow and obvious to be compared with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sieve::model {

// Reads lines from bytes held in memory, one byte at a time.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

  // True when no byte remains or the next byte is 0x1A.
  bool atEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == kEndOfText; }
  // The next line's text; empty when nothing remains.
  std::string readLine();

  size_t pos() const { return pos_; }
  void seek(size_t pos) { pos_ = pos; }

  static constexpr char kEndOfText = 0x1A;

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The start offset of every line counted reads from the first byte meet, and
// the size of the input last: the places a reader can be at.
std::vector<size_t> lineStarts(std::string_view bytes);

// The whole-number conversion: the value, or nothing when the text does not
// convert.
std::optional<int32_t> textToInt(std::string_view text);

// The twelve month tokens in calendar order, in Windows-1251 bytes.
const std::vector<std::string>& monthTokens();

// Whether a month token or the (non-empty) end mark occurs in `line`.
bool stopTest(std::string_view line, std::string_view endMark);

// The trailer line made from `line`.
std::string trailerLine(std::string line, std::string_view endMark);

// Index of the first occurrence of `needle` in `hay`, compared byte by byte;
// npos for an empty needle or none.
size_t naiveFind(std::string_view hay, std::string_view needle);

}  // namespace sieve::model
