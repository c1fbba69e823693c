// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-number conversion of typed text.
#pragma once

#include <cstdint>
#include <string_view>

namespace sieve {

// Reads `text` as a whole number: optional leading spaces, at most one sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X". Nothing may follow. Decimal values must fit 32 signed bits; a
// hexadecimal value may use all 32 bits and is read as a signed pattern.
// Throws ConversionError for anything else.
int32_t textToInt(std::string_view text);

}  // namespace sieve
