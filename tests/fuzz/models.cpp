// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/models.h"

namespace sieve::model {
namespace {

constexpr char kLf = '\n';
constexpr char kCr = '\r';

}  // namespace

std::string LineReader::readLine() {
  std::string text;
  while (pos_ < bytes_.size()) {
    const char c = bytes_[pos_++];
    if (c == kLf) return text;
    if (c == kCr) {
      if (pos_ < bytes_.size() && bytes_[pos_] == kLf) {
        ++pos_;
        return text;
      }
      continue;  // a lone CR is dropped
    }
    if (c == kEndOfText) {
      // Pass over the rest of the line: through its LF, or up to a further
      // 0x1A, which stays for the next read.
      while (pos_ < bytes_.size()) {
        if (bytes_[pos_] == kEndOfText) return text;
        if (bytes_[pos_++] == kLf) return text;
      }
      return text;
    }
    text.push_back(c);
  }
  return text;
}

std::vector<size_t> lineStarts(std::string_view bytes) {
  LineReader r(bytes);
  std::vector<size_t> starts;
  while (r.pos() < bytes.size()) {
    starts.push_back(r.pos());
    r.readLine();
  }
  starts.push_back(bytes.size());
  return starts;
}

std::optional<int32_t> textToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);

  int base = 10;
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.substr(0, prefix.size()) == prefix) {
      base = 16;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (rest.empty()) return std::nullopt;

  // The digits' values, with the leading zeros gone.
  std::vector<int> digits;
  for (char c : rest) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    if (!digits.empty() || d != 0) digits.push_back(d);
  }

  if (base == 16) {
    if (digits.size() > 8) return std::nullopt;
    uint32_t pattern = 0;
    for (int d : digits) pattern = pattern * 16 + static_cast<uint32_t>(d);
    // The pattern is a signed value; a sign before it negates that value,
    // modulo 2^32.
    if (negative) pattern = ~pattern + 1;
    return static_cast<int32_t>(pattern);
  }
  // Decimal: compare the digits with the range's bound as text.
  const std::string bound = negative ? "2147483648" : "2147483647";
  std::string shown;
  for (int d : digits) shown.push_back(static_cast<char>('0' + d));
  if (shown.size() > bound.size() || (shown.size() == bound.size() && shown > bound)) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (int d : digits) value = value * 10 + d;
  return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// Windows-1251 bytes of a text of lower-case Russian letters and ASCII,
// given in UTF-8: а..я are the bytes 0xE0..0xFF in order.
std::string cp1251(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    out.push_back(static_cast<char>(0xE0 + (cp - 0x430)));
  }
  return out;
}

}  // namespace

const std::vector<std::string>& monthTokens() {
  static const std::vector<std::string> tokens = [] {
    std::vector<std::string> t;
    for (const char* m : {"января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа",
                          "сентября", "октября", "ноября", "декабря"}) {
      t.push_back(cp1251(m) + ":");
    }
    return t;
  }();
  return tokens;
}

size_t naiveFind(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return std::string_view::npos;
  for (size_t at = 0; at + needle.size() <= hay.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && hay[at + k] == needle[k]) ++k;
    if (k == needle.size()) return at;
  }
  return std::string_view::npos;
}

bool stopTest(std::string_view line, std::string_view endMark) {
  for (const std::string& token : monthTokens()) {
    if (naiveFind(line, token) != std::string_view::npos) return true;
  }
  return naiveFind(line, endMark) != std::string_view::npos;
}

std::string trailerLine(std::string line, std::string_view endMark) {
  for (const std::string& token : monthTokens()) {
    const size_t at = naiveFind(line, token);
    // Keep the month name, drop its colon and everything after it.
    if (at != std::string_view::npos) line.resize(at + token.size() - 1);
  }
  if (naiveFind(line, endMark) != std::string_view::npos) line.clear();
  return line;
}

}  // namespace sieve::model
