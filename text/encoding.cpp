// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "text/utf8.h"

namespace sieve {
namespace {

struct EncodingInfo {
  Encoding encoding;
  std::string_view name;   // canonical
  std::string_view alias;  // empty: none
  const char* iconvName;   // glibc's name
};

// The one table of the supported encodings, in kEncodings order. glibc's
// MAC-CYRILLIC agrees with what x-mac-cyrillic means elsewhere (Qt, web
// browsers) in every byte but 0xFF: the currency sign here, the euro sign
// there.
constexpr EncodingInfo kInfo[] = {
    {Encoding::kUtf8, "UTF-8", "utf8", "UTF-8"},
    {Encoding::kWindows1251, "windows-1251", "cp1251", "WINDOWS-1251"},
    {Encoding::kKoi8R, "KOI8-R", "koi8r", "KOI8-R"},
    {Encoding::kKoi8U, "KOI8-U", "koi8u", "KOI8-U"},
    {Encoding::kIbm866, "IBM866", "cp866", "IBM866"},
    {Encoding::kIso8859_5, "ISO-8859-5", "", "ISO-8859-5"},
    {Encoding::kMacCyrillic, "x-mac-cyrillic", "maccyrillic", "MAC-CYRILLIC"},
};
static_assert(std::size(kInfo) == kEncodings.size());

constexpr bool tableInOrder() {
  for (std::size_t i = 0; i < kEncodings.size(); ++i) {
    if (kInfo[i].encoding != kEncodings[i] || static_cast<std::size_t>(kEncodings[i]) != i)
      return false;
  }
  return true;
}
static_assert(tableInOrder(), "kInfo, kEncodings and the enum must list the encodings alike");

const EncodingInfo& info(Encoding e) { return kInfo[static_cast<std::size_t>(e)]; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// A descriptor of glibc's iconv, closed when it goes.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts all of `in` into out[0, outSize); the number of bytes written,
  // or nothing when iconv refuses a character or the output does not fit.
  std::optional<std::size_t> convert(std::string_view in, char* out, std::size_t outSize) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out;
    std::size_t outLeft = outSize;
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    return outSize - outLeft;
  }

 private:
  iconv_t cd_;
};

// A single-byte encoding's bytes as UTF-8: each entry's bytes, padded so
// that a decoder may always copy four.
struct ByteTable {
  struct Entry {
    char bytes[4];
    std::uint8_t length;
  };
  Entry entry[256];
};

ByteTable buildTable(const EncodingInfo& e) {
  Iconv cd("UTF-8", e.iconvName);
  ByteTable t{};
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    char out[8];
    std::optional<std::size_t> n = cd.convert(std::string_view(&in, 1), out, sizeof out);
    ByteTable::Entry& en = t.entry[b];
    if (!n || *n == 0 || *n > 3) {  // undefined in the encoding
      std::memcpy(en.bytes, kReplacement.data(), 3);
      en.length = 3;
    } else {
      std::memcpy(en.bytes, out, *n);
      en.length = static_cast<std::uint8_t>(*n);
    }
  }
  return t;
}

// The tables of the single-byte encodings, built from iconv on first use
// (index by the enum; UTF-8's place stays empty).
const ByteTable& table(Encoding e) {
  static const std::array<ByteTable, kEncodings.size()> tables = [] {
    std::array<ByteTable, kEncodings.size()> all{};
    for (Encoding x : kEncodings) {
      if (isSingleByte(x)) all[static_cast<std::size_t>(x)] = buildTable(info(x));
    }
    return all;
  }();
  return tables[static_cast<std::size_t>(e)];
}

void decodeSingleByte(const ByteTable& t, const unsigned char* p, std::size_t n, std::string& out) {
  // In blocks, each written into room for its longest form and trimmed, so
  // that the output grows by little more than it needs.
  constexpr std::size_t kBlock = 16 * 1024;
  for (std::size_t at = 0; at < n; at += kBlock) {
    const std::size_t m = std::min(kBlock, n - at);
    const std::size_t start = out.size();
    out.resize(start + 3 * m + 1);  // the last entry copies four bytes
    char* o = out.data() + start;
    for (std::size_t i = at; i < at + m; ++i) {
      const ByteTable::Entry& en = t.entry[p[i]];
      std::memcpy(o, en.bytes, 4);
      o += en.length;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
  }
}

// Decodes UTF-8 from p[0, n) into `out`, valid runs copied whole. Returns how
// many bytes at the end begin a cut character; they are not decoded.
std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::string& out) {
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = utf8::validPrefix(p + i, n - i);
    out.append(reinterpret_cast<const char*>(p + i), run);
    i += run;
    if (i == n) break;
    const utf8::Step s = utf8::step(p + i, n - i);
    if (s.kind == utf8::Step::Kind::kCut) return n - i;
    out.append(kReplacement);
    i += s.length;
  }
  return 0;
}

}  // namespace

std::string_view encodingName(Encoding e) { return info(e).name; }

std::optional<Encoding> findEncoding(std::string_view name) {
  for (const EncodingInfo& e : kInfo) {
    if (sameIgnoringCase(name, e.name) || (!e.alias.empty() && sameIgnoringCase(name, e.alias))) {
      return e.encoding;
    }
  }
  return std::nullopt;
}

EncodingChoice parseEncodingChoice(std::string_view text) {
  using Kind = EncodingChoice::Kind;
  if (sameIgnoringCase(text, "auto")) return {Kind::kAuto, Encoding::kWindows1251};
  if (std::optional<Encoding> e = findEncoding(text)) return {Kind::kFixed, *e};
  return {Kind::kUnknown, Encoding::kWindows1251};
}

std::string supportedNames() {
  std::string list;
  for (const EncodingInfo& e : kInfo) {
    if (!list.empty()) list += ", ";
    list += e.name;
  }
  return list;
}

bool isSingleByte(Encoding e) { return e != Encoding::kUtf8; }

std::optional<std::string> encode(std::string_view utf8, Encoding e) {
  if (utf8::validPrefix(utf8::bytes(utf8), utf8.size()) != utf8.size()) return std::nullopt;
  if (!isSingleByte(e)) return std::string(utf8);
  // A single-byte encoding never needs more bytes than UTF-8 does.
  std::string out(utf8.size(), '\0');
  Iconv cd(info(e).iconvName, "UTF-8");
  std::optional<std::size_t> n = cd.convert(utf8, out.data(), out.size());
  if (!n) return std::nullopt;
  out.resize(*n);
  // iconv drops some characters without a word (the tag characters
  // U+E0000 to U+E007F); a text that does not come back whole has no form.
  if (decode(out, e) != utf8) return std::nullopt;
  return out;
}

std::string decode(std::string_view bytes, Encoding e) {
  std::string out;
  Decoder d(e);
  d.feed(bytes, out);
  d.finish(out);
  return out;
}

Decoder::Decoder(Encoding e) : encoding_(e) {
  if (isSingleByte(e)) table(e);  // built here rather than inside the first feed
}

void Decoder::feed(std::string_view piece, std::string& out) {
  if (piece.empty()) return;  // nothing to add, and no bytes to point at
  const unsigned char* p = utf8::bytes(piece);
  std::size_t n = piece.size();
  if (isSingleByte(encoding_)) {
    decodeSingleByte(table(encoding_), p, n, out);
    return;
  }
  if (held_ > 0) {
    // Complete the held start of a character with the piece's first bytes.
    unsigned char seq[4];
    std::memcpy(seq, pending_.data(), held_);
    const std::size_t more = std::min<std::size_t>(n, 4 - held_);
    std::memcpy(seq + held_, p, more);
    const utf8::Step s = utf8::step(seq, held_ + more);
    if (s.kind == utf8::Step::Kind::kCut) {  // the piece ended first
      std::memcpy(pending_.data() + held_, p, more);
      held_ = static_cast<std::uint8_t>(held_ + more);
      return;
    }
    if (s.kind == utf8::Step::Kind::kChar) {
      out.append(reinterpret_cast<const char*>(seq), s.length);
    } else {
      out.append(kReplacement);
    }
    // The part taken from the piece; a byte that broke the sequence stays.
    const std::size_t used = s.length - held_;
    held_ = 0;
    p += used;
    n -= used;
  }
  const std::size_t cut = decodeUtf8(p, n, out);
  std::memcpy(pending_.data(), p + n - cut, cut);
  held_ = static_cast<std::uint8_t>(cut);
}

void Decoder::finish(std::string& out) {
  if (held_ > 0) out.append(kReplacement);
  held_ = 0;
}

}  // namespace sieve
