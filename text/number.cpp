// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/number.h"

#include <string>

#include "io/error.h"
#include "text/text_errors.h"

namespace sieve {
namespace {

// Turns typed text into a 32-bit number in one pass from the left: spaces, a sign, then a prefix
// that picks the hexadecimal or the decimal loop. Both loops test the range after each digit, so
// the 64-bit value cannot overflow however long the text is.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the hexadecimal prefix at the start of `s`, or 0.
size_t hexPrefix(std::string_view s) {
  if (s.starts_with("0x") || s.starts_with("0X")) return 2;
  if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) return 1;
  return 0;
}

}  // namespace

int32_t textToInt(std::string_view text) {
  const auto fail = [&]() -> int32_t { throw ConversionError(std::string(text)); };
  std::string_view s = text;
  while (s.starts_with(' ')) s.remove_prefix(1);
  bool negative = false;
  if (s.starts_with('-') || s.starts_with('+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (const size_t prefix = hexPrefix(s)) {
    s.remove_prefix(prefix);
    if (s.empty()) return fail();
    uint64_t value = 0;
    for (char c : s) {
      const int d = hexDigit(c);
      if (d < 0) return fail();
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFull) return fail();
    }
    // Negation wraps within 32 bits: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
    const uint32_t pattern = static_cast<uint32_t>(value);
    return static_cast<int32_t>(negative ? 0u - pattern : pattern);
  }
  if (s.empty()) return fail();
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    // 2147483648 passes here because "-2147483648" is the lowest value allowed; without the minus,
    // the INT32_MAX test below rejects it.
    if (value > 2147483648LL) return fail();
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return fail();
  return static_cast<int32_t>(value);
}

}  // namespace sieve
