// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings a source may be in, and the conversions between them and
// UTF-8, the encoding of everything the user types and reads.
//
// Every supported encoding is ASCII-compatible: the bytes 0x00 to 0x7F are
// the ASCII characters, and no other character holds one of them (in UTF-8
// every byte of a character above U+007F is 0x80 or above). So LF, CR, 0x1A,
// the space and ':' are the same bytes in every source, and the line rules,
// the blank test and every byte search stay on bytes whatever the encoding.
//
// The tables and the conversions come from glibc's iconv. Where iconv lacks
// one of the encodings (a C library without its conversion modules), the
// first call that needs it throws std::runtime_error; nothing else fails.
//
// Thread safety: every function may be called from any thread at any time;
// a Decoder is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sieve {

enum class Encoding : std::uint8_t {
  kUtf8,
  kWindows1251,
  kKoi8R,
  kKoi8U,
  kIbm866,
  kIso8859_5,
  kMacCyrillic,
};

// Every supported encoding, in the order a selector lists them.
inline constexpr std::array<Encoding, 7> kEncodings = {
    Encoding::kUtf8,   Encoding::kWindows1251, Encoding::kKoi8R,       Encoding::kKoi8U,
    Encoding::kIbm866, Encoding::kIso8859_5,   Encoding::kMacCyrillic,
};

// The canonical name: "UTF-8", "windows-1251", "KOI8-R", "KOI8-U", "IBM866",
// "ISO-8859-5" or "x-mac-cyrillic".
std::string_view encodingName(Encoding e);

// The encoding a name stands for: a canonical name or one of the aliases
// utf8, cp1251, cp866, koi8r, koi8u and maccyrillic, in any case. Nothing for
// any other name, "auto" included.
std::optional<Encoding> findEncoding(std::string_view name);

// What an encoding option says: "auto" (in any case) asks for detection,
// a name findEncoding knows fixes the encoding, anything else is unknown.
struct EncodingChoice {
  enum class Kind : std::uint8_t { kAuto, kFixed, kUnknown };
  Kind kind;
  Encoding encoding;  // meaningful when kind is kFixed, else kWindows1251
};
EncodingChoice parseEncodingChoice(std::string_view text);

// The canonical names in kEncodings order, joined by ", ", for a usage
// message that lists them.
std::string supportedNames();

// True for the six single-byte encodings, where a byte is a character.
// False for UTF-8, where a character above U+007F takes 2 to 4 bytes.
bool isSingleByte(Encoding e);

// The byte order mark of UTF-8. In a UTF-8 source it is part of line 1's
// bytes; decoding keeps it as U+FEFF, so a view that hides it drops it.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `utf8` in the encoding `e`. Nothing when `utf8` is not valid UTF-8 (an
// ill-formed or cut sequence, a surrogate, an overlong form) or holds a
// character with no form in `e`; the caller's error names the text and the
// encoding. For UTF-8 the result is `utf8` itself. The empty text encodes as
// empty.
std::optional<std::string> encode(std::string_view utf8, Encoding e);

// Bytes of `e` as UTF-8, for reading. Refuses no input: a byte that `e` leaves
// undefined, and every maximal ill-formed part of a UTF-8 text (a cut
// sequence at the end included), become U+FFFD. A UTF-8 source's bytes pass
// through unchanged where they are valid.
std::string decode(std::string_view bytes, Encoding e);

// decode for a text that arrives in pieces, such as a long line read in
// blocks. Feeding the pieces and then finishing appends exactly what decode
// gives for the pieces joined, wherever they were cut, even inside a UTF-8
// sequence.
class Decoder {
 public:
  explicit Decoder(Encoding e);

  // Appends the UTF-8 of `piece` to `out`. The start of a UTF-8 sequence cut
  // by the end of `piece` is held back until the next piece completes it.
  void feed(std::string_view piece, std::string& out);

  // Ends the text: a sequence still held back becomes U+FFFD. The decoder is
  // then ready for the next text.
  void finish(std::string& out);

 private:
  Encoding encoding_;
  std::uint8_t held_ = 0;  // bytes of a cut UTF-8 sequence held in pending_
  std::array<unsigned char, 3> pending_{};
};

}  // namespace sieve
