// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-buffer byte searches the line reader uses to pass over many lines at
// once. Each picks the widest vector instructions the processor has.
#pragma once

#include <cstddef>
#include <string_view>

namespace sieve {

// The bytes that end or change a line. The line rules (io/line_rules.h) say
// what each does; every encoding the tool reads keeps them at these values.
inline constexpr char kLf = '\n';
inline constexpr char kCr = '\r';
inline constexpr char kEndOfText = 0x1A;
inline constexpr std::string_view kCrLf = "\r\n";

// Number of LF bytes in [p, p + n).
size_t countLineFeeds(const char* p, size_t n);

// The first byte in [p, p + n) that stops a run of plain lines: a 0x1A, or
// a CR not directly followed by LF (a CR in the last byte counts). Null when
// there is none.
const char* findRunBreak(const char* p, size_t n);

// The first LF in [p, p + n) that does not directly follow a CR, or null.
// A LF in the first byte counts as not following one.
const char* findBareLf(const char* p, size_t n);

// Just past the k-th LF in [p, p + n) (k >= 1), or null when there are fewer.
const char* afterLineFeeds(const char* p, size_t n, size_t k);

// The k-th LF before `end` in [begin, end), counting back (k >= 1), or null
// when there are fewer.
const char* beforeLineFeeds(const char* begin, const char* end, size_t k);

// The first byte in [p, p + n) that is `a` or `b`, or null.
const char* findEither(const char* p, size_t n, char a, char b);

// The first `c` in [p, p + n), or null; `lineFeeds` gets the number of LFs
// before it (before the end when there is none).
const char* findByteCounting(const char* p, size_t n, char c, size_t& lineFeeds);

// The first LF, CR or 0x1A in [p, p + n), or null: the bytes that end or
// change a line's text.
const char* findLineByte(const char* p, size_t n);

// With true, the searches use only the baseline vector instructions, so
// tests can compare them with the wider ones.
void useBaselineVectorsOnly(bool on);

}  // namespace sieve
