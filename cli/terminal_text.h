// SPDX-License-Identifier: GPL-3.0-or-later
// Text for a terminal: the lines of a source written where a person reads
// them go in the character set of the user's locale, so that a
// Windows-1251 digest reads on a UTF-8 terminal; a pipe or a file gets the
// source's bytes, for the next program.
#pragma once

#include <cstdio>
#include <optional>

#include "text/encoding.h"

namespace sieve::cli {

// The locale's character set (nl_langinfo(CODESET) of LC_CTYPE as the
// environment sets it) when it is one of the supported encodings; nothing
// under C or POSIX, whose set is ASCII, or for another set: the source's
// bytes then, as the tool always wrote them.
std::optional<Encoding> localeEncoding();

// The encoding the source's lines go to `out` in: UTF-8 with `utf8`, the
// source's bytes (nothing) with `raw`, else the locale's set when `out` is a
// terminal, else the source's bytes.
std::optional<Encoding> viewEncoding(std::FILE* out, bool utf8, bool raw);

// Whether `out` writes to a terminal: by its descriptor, or for a stream of
// none (the tool's standard output, which keeps the error of its writes:
// cli/main.cpp), by standard output's.
bool writesToTerminal(std::FILE* out);

// Whether standard output takes writes: not when the tool was started
// without one (cli/main.cpp opens /dev/null for reading in its place), nor
// when it is open for reading only.
bool standardOutputWritable();

}  // namespace sieve::cli
