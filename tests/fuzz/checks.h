// SPDX-License-Identifier: GPL-3.0-or-later
// The comparisons the fuzz targets make and the corpus replay repeats: each
// takes one input, runs the engine and its model on it, and returns a
// description of the first difference, or an empty text when they agree.
#pragma once

#include <string>
#include <string_view>

namespace sieve::fuzz {

// Input: two bytes choosing the reader's buffer size, one byte choosing the
// workers and the parts the commands share the file in, one byte n, n bytes
// of operations, then the file's bytes. After the operations, the scan and
// the cleaned copy read the file shared among those workers.
std::string checkReader(std::string_view input);

// Input: the text to convert.
std::string checkNumber(std::string_view input);

// Input: one byte n, the end mark from the next n bytes, then the line (its
// LFs, if any, make it a run of lines for the search of runs). In
// both, 0x01 k stands for month token k % 12, 0x02 k for that token without
// its colon and 0x03 k for the byte k.
std::string checkStops(std::string_view input);

}  // namespace sieve::fuzz
