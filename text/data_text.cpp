// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/data_text.h"

#include <array>
#include <mutex>

#include "text/utf8.h"

namespace sieve {
namespace {

// A single-byte encoding's bytes as UTF-8, each decoded once.
struct ByteTable {
  std::array<std::string, 256> text;
  std::array<bool, 256> defined{};
};

// The table for `e` is filled on its first request, under that encoding's own flag: threads asking
// at once wait for the fill, and later calls only read. The reference stays good until the
// program's static objects are destroyed.
const ByteTable& byteTable(Encoding e) {
  static std::array<ByteTable, kEncodings.size()> tables;
  static std::array<std::once_flag, kEncodings.size()> made;
  const auto i = static_cast<size_t>(e);
  std::call_once(made[i], [&] {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    for (unsigned b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      ByteTable& t = tables[i];
      t.text[b] = decode(std::string_view(&c, 1), e);
      // A byte counts as undefined when it decodes to exactly U+FFFD, so this test depends on
      // decode answering such bytes that way.
      t.defined[b] = t.text[b] != kReplacement;
    }
  });
  return tables[i];
}

void appendHex(unsigned char b, std::string& out) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  // High half first: 0x9C gives '9' (0x9C >> 4) and then 'C' (0x9C & 0xF).
  out += kDigits[b >> 4];
  out += kDigits[b & 0xF];
}

}  // namespace

bool decodesWhole(std::string_view bytes, Encoding e) {
  const unsigned char* p = utf8::bytes(bytes);
  if (e == Encoding::kUtf8) return utf8::validPrefix(p, bytes.size()) == bytes.size();
  const size_t ascii = utf8::asciiPrefix(p, bytes.size());
  // Pure ASCII returns here without the table being built.
  if (ascii == bytes.size()) return true;
  const ByteTable& t = byteTable(e);
  for (size_t i = ascii; i < bytes.size(); ++i) {
    if (!t.defined[p[i]]) return false;
  }
  return true;
}

void appendDataText(std::string_view bytes, Encoding e, DataEscapes how, std::string& out) {
  if (how == DataEscapes::kNone) {
    if (e == Encoding::kUtf8) {
      out.append(bytes);
    } else {
      out += decode(bytes, e);
    }
    return;
  }
  const unsigned char* p = utf8::bytes(bytes);
  const size_t n = bytes.size();
  const ByteTable* table = e == Encoding::kUtf8 ? nullptr : &byteTable(e);
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b == '\\') {
      // A source that spells out \x9C comes out as \\x9C, distinct from an escaped byte 0x9C.
      out += "\\\\";
      ++i;
    } else if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (table != nullptr) {
      if (table->defined[b]) {
        out += table->text[b];
      } else {
        appendHex(b, out);
      }
      ++i;
    } else {
      const utf8::Step s = utf8::step(p + i, n - i);
      if (s.kind == utf8::Step::Kind::kChar) {
        out.append(bytes.substr(i, s.length));
      } else {
        // Each byte of the faulty stretch gets its own escape, so two bytes become eight
        // characters.
        for (size_t j = 0; j < s.length; ++j) appendHex(p[i + j], out);
      }
      // The loop ends only because a step covers at least one byte.
      i += s.length;
    }
  }
}

}  // namespace sieve
