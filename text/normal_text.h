// SPDX-License-Identifier: GPL-3.0-or-later
// A session's text as the search for repeated sessions compares it: each
// letter small (Latin and Cyrillic, in every encoding), ё as е, and every
// run of spaces and tabs one space; the lines' endings left out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace sieve {

class NormalText {
 public:
  explicit NormalText(Encoding e);

  // A piece of a line's text, in the source's encoding: its normal form is
  // appended to `out`. A line may come in any number of pieces, cut
  // anywhere (inside a UTF-8 character too).
  void feed(std::string_view piece, std::string& out);
  // The line ends: what is held back is appended, then a line feed.
  void endLine(std::string& out);
  // Whole lines at once, each ended by LF or CR LF and holding no other CR:
  // as feed() and endLine() for each.
  void lines(std::string_view run, std::string& out);

 private:
  // A character of two bytes or more, or bytes that make none.
  void character(std::string_view bytes, std::string& out);

  Encoding encoding_;
  // Single-byte: the byte each becomes, with kSpace for a space or a tab and
  // kCr for a CR (which a run of lines leaves out).
  static constexpr uint16_t kSpace = 0x100, kCr = 0x200;
  std::array<uint16_t, 256> byteOf_{};
  bool inSpaces_ = false;
  std::string held_;  // UTF-8: the start of a character cut by a piece's end
};

}  // namespace sieve
