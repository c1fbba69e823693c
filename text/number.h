// SPDX-License-Identifier: GPL-3.0-or-later
// Whole numbers: typed text to a number, and a number to text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sieve {

// Reads `text` as a whole number: optional leading spaces, at most one sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X". Nothing may follow. Decimal values must fit 32 signed bits; a
// hexadecimal value may use all 32 bits and is read as a signed pattern.
// Throws ConversionError for anything else.
int32_t textToInt(std::string_view text);

// Number to text: decimal digits, with "-" before a negative number.
inline std::string decimal(long long n) { return std::to_string(n); }

}  // namespace sieve
