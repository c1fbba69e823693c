// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/escaped.h"

#include "text/utf8.h"

namespace sieve {

// Walks the text once, copying what can be shown and writing the rest as hex. A byte that
// utf8::step takes for no character is escaped alone, and the scan resumes at the very next byte.
std::string withControlsEscaped(std::string_view text, bool keepLineFeeds) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto hex = [](std::string& out, std::string_view prefix, unsigned value, int digits) {
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
  };
  std::string out;
  out.reserve(text.size());
  const auto* p = utf8::bytes(text);
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if ((b < 0x20 && !(keepLineFeeds && b == '\n')) || b == 0x7F) {
        hex(out, "\\x", b, 2);
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    const utf8::Step s = utf8::step(p + i, text.size() - i);
    if (s.kind != utf8::Step::Kind::kChar) {
      hex(out, "\\x", b, 2);
      ++i;
      continue;
    }
    if (b == 0xC2 && p[i + 1] < 0xA0) {
      hex(out, "\\u", p[i + 1], 4);  // U+0080..U+009F
    } else {
      out.append(text.substr(i, s.length));
    }
    i += s.length;
  }
  return out;
}

}  // namespace sieve
