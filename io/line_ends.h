// SPDX-License-Identifier: GPL-3.0-or-later
// How the outputs end their lines, and the ending a line read from a source
// had. The reading rules drop a line's ending from its text; the writer puts
// one back by the output's choice.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sieve {

// The ending a line had in the source: LF, CR LF, or none (the last line of a
// file that ends without a LF; a line that 0x1A or the end of the file cut
// short; the empty lines read past the end).
enum class LineEnd : std::uint8_t { kNone, kLf, kCrLf };

// What an output's lines end with: CR LF (as the outputs always did), LF, or
// the ending each line has in the source (the lines that have none, and the
// lines a command adds, get the form's fallback ending).
enum class LineEnds : std::uint8_t { kCrLf, kLf, kSource };

// The bytes of an ending; none for kNone.
constexpr std::string_view endingBytes(LineEnd e) {
  return e == LineEnd::kCrLf ? std::string_view("\r\n") : e == LineEnd::kLf ? "\n" : "";
}

// The names a user gives a choice of line ends by: "crlf", "lf", "source"
// (lower case, as the option and the preset key take them).
constexpr std::string_view lineEndsName(LineEnds e) {
  return e == LineEnds::kLf ? "lf" : e == LineEnds::kSource ? "source" : "crlf";
}
constexpr std::optional<LineEnds> parseLineEnds(std::string_view name) {
  for (LineEnds e : {LineEnds::kCrLf, LineEnds::kLf, LineEnds::kSource}) {
    if (name == lineEndsName(e)) return e;
  }
  return std::nullopt;
}

}  // namespace sieve
