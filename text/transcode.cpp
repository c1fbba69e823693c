// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/transcode.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "text/utf8.h"

namespace sieve {
namespace {

// Converts text from one encoding to another, piece by piece, with the converter that
// conversionBetween picks. Single-byte sources are looked up in tables built once from decode;
// UTF-8 sources are stepped through by character, with an unfinished character and the line state
// kept between pieces. What cannot be converted throws a Failure with an offset, a message and its
// values. A line's end must be told through endLine, which matters only to the UTF-8 source.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr uint32_t kByteOrderMark = 0xFEFF;

// A single-byte encoding both ways: each byte's UTF-8 form (length 0 where
// the encoding leaves the byte undefined) and the byte of each character.
struct SingleByteTable {
  std::array<std::array<char, 4>, 256> form{};
  std::array<uint8_t, 256> length{};
  std::unordered_map<uint32_t, uint8_t> byteOf;  // above U+007F
};

// `n` must be the true length of the sequence, as nothing is checked here. The mask keeps the
// first byte's payload bits: for D0 AF, n is 2, the mask 0x1F leaves 0x10, and adding the six bits
// 0x2F gives U+042F.
uint32_t codePoint(const unsigned char* p, size_t n) {
  if (n == 1) return p[0];
  uint32_t cp = p[0] & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

SingleByteTable buildTable(Encoding e) {
  SingleByteTable t;
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    const std::string u = decode(std::string_view(&in, 1), e);
    // The limit of three bytes is what lets SingleToUtf8 reserve 3 * n bytes; a longer form would
    // count as undefined.
    if (u == kReplacement || u.empty() || u.size() > 3) continue;  // undefined
    std::memcpy(t.form[b].data(), u.data(), u.size());
    t.length[b] = static_cast<uint8_t>(u.size());
    // Bytes below 0x80 are left out because the converters copy them without a lookup. If two
    // bytes decode to one character, emplace keeps the lower byte.
    if (b >= 0x80) t.byteOf.emplace(codePoint(utf8::bytes(u), u.size()), static_cast<uint8_t>(b));
  }
  return t;
}

const SingleByteTable& table(Encoding e) {
  static const std::array<SingleByteTable, kEncodings.size()> tables = [] {
    std::array<SingleByteTable, kEncodings.size()> all{};
    for (Encoding x : kEncodings) {
      // The encoding's value is the index, so it must stay below kEncodings.size(). An encoding
      // that is not single-byte keeps an empty table.
      if (isSingleByte(x)) all[static_cast<size_t>(x)] = buildTable(x);
    }
    return all;
  }();
  return tables[static_cast<size_t>(e)];
}

std::string hexByte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

[[noreturn]] void undefinedByte(size_t at, unsigned char b, Encoding from) {
  throw OutputConversion::Failure{
      at, std::string(kUndefinedByteInSource), {hexByte(b), std::string(encodingName(from))}};
}

[[noreturn]] void noForm(size_t at, std::string_view character, Encoding to) {
  const uint32_t cp = codePoint(utf8::bytes(character), character.size());
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", cp);
  throw OutputConversion::Failure{at,
                                  std::string(kNoFormInOutput),
                                  {std::string(character), hex, std::string(encodingName(to))}};
}

[[noreturn]] void invalidUtf8(size_t at, const unsigned char* p, size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += (i > 0 ? " " : "") + hexByte(p[i]);
  throw OutputConversion::Failure{at, std::string(kInvalidUtf8InSource), {bytes}};
}

// A single-byte source into UTF-8: a table's form for each byte.
class SingleToUtf8 final : public OutputConversion {
 public:
  explicit SingleToUtf8(Encoding from) : from_(from), t_(table(from)) {}
  void convert(std::string_view bytes, std::string& out) override {
    const unsigned char* p = utf8::bytes(bytes);
    const size_t n = bytes.size();
    const size_t start = out.size();
    // The last form starts at most 3 * (n - 1) bytes in, so its four-byte copy ends within 3 * n +
    // 1. The unused rest is dropped after the loop.
    out.resize(start + 3 * n + 1);  // a form is copied four bytes at a time
    char* o = out.data() + start;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        *o++ = static_cast<char>(b);
        continue;
      }
      const uint8_t len = t_.length[b];
      if (len == 0) undefinedByte(i, b, from_);
      std::memcpy(o, t_.form[b].data(), 4);
      o += len;
    }
    out.resize(static_cast<size_t>(o - out.data()));
  }
  void endLine() override {}

 private:
  const Encoding from_;
  const SingleByteTable& t_;
};

// One single-byte encoding into another: a byte for each byte.
class SingleToSingle final : public OutputConversion {
 public:
  // Joins both tables into one map, byte to character to byte, so that convert needs one lookup
  // per byte. Failures are stored as negative numbers, which is why the entries are wider than a
  // byte.
  SingleToSingle(Encoding from, Encoding to) : from_(from), to_(to) {
    const SingleByteTable& a = table(from);
    const SingleByteTable& b = table(to);
    for (unsigned x = 0; x < 256; ++x) {
      if (x < 0x80) {
        map_[x] = static_cast<int16_t>(x);
      } else if (a.length[x] == 0) {
        map_[x] = kUndefined;
      } else {
        const auto it = b.byteOf.find(
            codePoint(utf8::bytes(std::string_view(a.form[x].data(), a.length[x])), a.length[x]));
        map_[x] = it == b.byteOf.end() ? kNoForm : static_cast<int16_t>(it->second);
      }
    }
    // Kept so that a failure can show the character itself, which the map no longer holds.
    fromTable_ = &a;
  }
  void convert(std::string_view bytes, std::string& out) override {
    const size_t start = out.size();
    out.resize(start + bytes.size());
    char* o = out.data() + start;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char x = static_cast<unsigned char>(bytes[i]);
      const int16_t y = map_[x];
      if (y < 0) {
        if (y == kUndefined) undefinedByte(i, x, from_);
        noForm(i, std::string_view(fromTable_->form[x].data(), fromTable_->length[x]), to_);
      }
      o[i] = static_cast<char>(y);
    }
  }
  void endLine() override {}

 private:
  static constexpr int16_t kUndefined = -2, kNoForm = -1;
  const Encoding from_, to_;
  std::array<int16_t, 256> map_{};
  const SingleByteTable* fromTable_ = nullptr;
};

// A UTF-8 source into a single-byte encoding: each character's byte. The
// start of a character cut at the end of a piece waits for the next piece.
class Utf8ToSingle final : public OutputConversion {
 public:
  explicit Utf8ToSingle(Encoding to) : to_(to), t_(table(to)) {}

  void convert(std::string_view bytes, std::string& out) override {
    const unsigned char* p = utf8::bytes(bytes);
    size_t n = bytes.size();
    size_t i = 0;
    // Finishes the character begun in an earlier piece. Up to four bytes are joined, and some may
    // belong to the next character: with D0 held and AF 41 arriving, the length is 2, so the main
    // loop starts at index 1.
    if (held_ > 0) {
      unsigned char seq[4];
      std::memcpy(seq, held_bytes_.data(), held_);
      const size_t more = std::min<size_t>(n, 4 - held_);
      std::memcpy(seq + held_, p, more);
      const utf8::Step s = utf8::step(seq, held_ + more);
      // Even the joined bytes are unfinished, so this short piece is held as well.
      if (s.kind == utf8::Step::Kind::kCut) {
        std::memcpy(held_bytes_.data() + held_, p, more);
        held_ = static_cast<uint8_t>(held_ + more);
        return;
      }
      if (s.kind == utf8::Step::Kind::kInvalid) invalidUtf8(0, seq, s.length);
      put(seq, s.length, heldAtLineStart_, 0, out);
      // The held bytes alone were no whole character, so the length exceeds held_ and the
      // subtraction cannot wrap.
      i = s.length - held_;
      held_ = 0;
    }
    while (i < n) {
      const size_t ascii = utf8::asciiPrefix(p + i, n - i);
      out.append(reinterpret_cast<const char*>(p + i), ascii);
      i += ascii;
      if (i == n) break;
      const utf8::Step s = utf8::step(p + i, n - i);
      if (s.kind == utf8::Step::Kind::kCut) {
        std::memcpy(held_bytes_.data(), p + i, n - i);
        held_ = static_cast<uint8_t>(n - i);
        // Must be read before lineStart_ is cleared: when the cut character is all of the piece,
        // the answer comes from lineStart_.
        heldAtLineStart_ = startsLine(p, i);
        lineStart_ = false;
        return;
      }
      if (s.kind == utf8::Step::Kind::kInvalid) invalidUtf8(i, p + i, s.length);
      put(p + i, s.length, startsLine(p, i), i, out);
      i += s.length;
    }
    // An empty piece leaves the line state as it was.
    if (n > 0) lineStart_ = p[n - 1] == '\n';
  }

  void endLine() override {
    lineStart_ = true;
    if (held_ == 0) return;
    const uint8_t n = held_;
    // Reset before the throw, so these bytes are not joined to the next line.
    held_ = 0;
    invalidUtf8(0, held_bytes_.data(), n);
  }

 private:
  // Whether the character at p[i] starts a line.
  bool startsLine(const unsigned char* p, size_t i) const {
    return i == 0 ? lineStart_ : p[i - 1] == '\n';
  }
  void put(const unsigned char* c, size_t len, bool atLineStart, size_t at, std::string& out) {
    const uint32_t cp = codePoint(c, len);
    // A byte order mark is dropped at the start of any line, not just the first; elsewhere it
    // needs a form like other characters.
    if (cp == kByteOrderMark && atLineStart) return;
    // Callers pass only characters above U+007F, the only ones byteOf holds.
    const auto it = t_.byteOf.find(cp);
    if (it == t_.byteOf.end()) {
      noForm(at, std::string_view(reinterpret_cast<const char*>(c), len), to_);
    }
    out.push_back(static_cast<char>(it->second));
  }

  const Encoding to_;
  const SingleByteTable& t_;
  bool lineStart_ = true;
  uint8_t held_ = 0;
  bool heldAtLineStart_ = false;
  std::array<unsigned char, 4> held_bytes_{};
};

}  // namespace

// Equal encodings give an empty maker, which must be tested for before it is called. Otherwise
// each call of the maker gives a new converter with its own held bytes and line state, so one
// text's pieces must all go to the same converter, in order.
ConversionMaker conversionBetween(Encoding from, Encoding to) {
  if (from == to) return {};
  table(Encoding::kWindows1251);  // the tables built once, on this thread
  if (from == Encoding::kUtf8) return [to] { return std::make_unique<Utf8ToSingle>(to); };
  if (to == Encoding::kUtf8) return [from] { return std::make_unique<SingleToUtf8>(from); };
  return [from, to] { return std::make_unique<SingleToSingle>(from, to); };
}

}  // namespace sieve
