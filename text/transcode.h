// SPDX-License-Identifier: GPL-3.0-or-later
// The change of encoding an output may ask for: the source's bytes put into
// another supported encoding as the writer writes them (io/line_writer.h,
// OutputConversion). Nothing is replaced or left out but one thing: a UTF-8
// byte order mark at the start of a line (a source's first line, or the
// first line of a file joined into it) is dropped on the way into a
// single-byte encoding, which has no form for it. No mark is ever added.
#pragma once

#include <string_view>

#include "io/line_writer.h"
#include "text/encoding.h"

namespace sieve {

// What fails a conversion, with %1 for the output's line number.
inline constexpr std::string_view kNoFormInOutput =
    "Line %1: the character \"%2\" (U+%3) has no form in %4";
inline constexpr std::string_view kInvalidUtf8InSource = "Line %1: invalid UTF-8 (bytes %2)";
inline constexpr std::string_view kUndefinedByteInSource =
    "Line %1: the byte %2 stands for no character in %3";

// The conversion from `from` to `to`; empty (the source's bytes) when they
// are the same. A conversion made from it is used by one thread at a time.
ConversionMaker conversionBetween(Encoding from, Encoding to);

}  // namespace sieve
