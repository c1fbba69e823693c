// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the encodings, and the conversions between them and UTF-8.
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sieve {
namespace {

using Kind = EncodingChoice::Kind;

// --- Names ---------------------------------------------------------------

TEST(EncodingNames, CanonicalNamesInSelectorOrder) {
  std::vector<std::string> names;
  for (Encoding e : kEncodings) names.emplace_back(encodingName(e));
  EXPECT_EQ(names, (std::vector<std::string>{"UTF-8", "windows-1251", "KOI8-R", "KOI8-U", "IBM866",
                                             "ISO-8859-5", "x-mac-cyrillic"}));
  EXPECT_EQ(supportedNames(),
            "UTF-8, windows-1251, KOI8-R, KOI8-U, IBM866, ISO-8859-5, x-mac-cyrillic");
  for (Encoding e : kEncodings) EXPECT_EQ(findEncoding(encodingName(e)), e) << encodingName(e);
}

TEST(EncodingNames, ParseTellsAutoFixedAndUnknownApart) {
  struct Case {
    std::string text;
    Kind kind;
    Encoding encoding;
  };
  const Encoding kNone = Encoding::kWindows1251;  // what parse gives when there is no encoding
  const std::vector<Case> cases = {
      {"auto", Kind::kAuto, kNone},
      {"AUTO", Kind::kAuto, kNone},
      {"Auto", Kind::kAuto, kNone},
      {"UTF-8", Kind::kFixed, Encoding::kUtf8},
      {"utf-8", Kind::kFixed, Encoding::kUtf8},
      {"utf8", Kind::kFixed, Encoding::kUtf8},
      {"UTF8", Kind::kFixed, Encoding::kUtf8},
      {"windows-1251", Kind::kFixed, Encoding::kWindows1251},
      {"WINDOWS-1251", Kind::kFixed, Encoding::kWindows1251},
      {"cp1251", Kind::kFixed, Encoding::kWindows1251},
      {"CP1251", Kind::kFixed, Encoding::kWindows1251},
      {"koi8-r", Kind::kFixed, Encoding::kKoi8R},
      {"koi8r", Kind::kFixed, Encoding::kKoi8R},
      {"KOI8R", Kind::kFixed, Encoding::kKoi8R},
      {"Koi8-U", Kind::kFixed, Encoding::kKoi8U},
      {"koi8u", Kind::kFixed, Encoding::kKoi8U},
      {"ibm866", Kind::kFixed, Encoding::kIbm866},
      {"cp866", Kind::kFixed, Encoding::kIbm866},
      {"Cp866", Kind::kFixed, Encoding::kIbm866},
      {"iso-8859-5", Kind::kFixed, Encoding::kIso8859_5},
      {"X-Mac-Cyrillic", Kind::kFixed, Encoding::kMacCyrillic},
      {"maccyrillic", Kind::kFixed, Encoding::kMacCyrillic},
      {"MacCyrillic", Kind::kFixed, Encoding::kMacCyrillic},
      {"", Kind::kUnknown, kNone},
      {"latin1", Kind::kUnknown, kNone},
      {"UTF-16", Kind::kUnknown, kNone},
      {"koi8", Kind::kUnknown, kNone},
      {"windows1251", Kind::kUnknown, kNone},
      {"iso88595", Kind::kUnknown, kNone},
      {"mac-cyrillic", Kind::kUnknown, kNone},
      {"cp1251 ", Kind::kUnknown, kNone},
      {" auto", Kind::kUnknown, kNone},
      {"autox", Kind::kUnknown, kNone},
      {std::string("utf8\0", 5), Kind::kUnknown, kNone},
  };
  for (const Case& c : cases) {
    const EncodingChoice got = parseEncodingChoice(c.text);
    EXPECT_EQ(got.kind, c.kind) << "'" << c.text << "'";
    EXPECT_EQ(got.encoding, c.encoding) << "'" << c.text << "'";
    const std::optional<Encoding> found = findEncoding(c.text);
    if (c.kind == Kind::kFixed) {
      EXPECT_EQ(found, c.encoding) << "'" << c.text << "'";
    } else {
      EXPECT_EQ(found, std::nullopt) << "'" << c.text << "'";
    }
  }
}

// --- Bytes every encoding shares ----------------------------------------

// The line rules stay on bytes because the ASCII bytes mean the same in
// every encoding and no other character is written with one of them.
TEST(EncodingBytes, AsciiIsTheSameEverywhereAndNothingElseUsesIt) {
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  for (Encoding e : kEncodings) {
    EXPECT_EQ(decode(ascii, e), ascii) << encodingName(e);
    EXPECT_EQ(encode(ascii, e), ascii) << encodingName(e);
    EXPECT_EQ(encode("\r\n\x1a :", e), "\r\n\x1a :") << encodingName(e);
  }
  // Every character of the single-byte tables, written in any encoding that
  // has a form for it, uses bytes 0x80 and above only.
  std::set<std::string> nonAscii;
  for (Encoding e : kEncodings) {
    if (!isSingleByte(e)) continue;
    for (int b = 0x80; b < 0x100; ++b)
      nonAscii.insert(decode(std::string(1, static_cast<char>(b)), e));
  }
  for (const std::string& c : nonAscii) {
    for (Encoding e : kEncodings) {
      const std::optional<std::string> bytes = encode(c, e);
      if (!bytes) continue;
      EXPECT_EQ(bytes->size(), isSingleByte(e) ? 1u : c.size()) << c << " in " << encodingName(e);
      for (char b : *bytes)
        EXPECT_GE(static_cast<unsigned char>(b), 0x80) << c << " in " << encodingName(e);
    }
  }
}

// --- Encode and decode ----------------------------------------------------

// One word whose bytes are known in every encoding: the tables agree with
// the published ones, in both directions.
TEST(EncodingConvert, KnownBytesOfAWord) {
  struct Case {
    Encoding e;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {Encoding::kUtf8, "\xD0\x96\xD1\x83\xD0\xBA"},
      {Encoding::kWindows1251, "\xC6\xF3\xEA"},
      {Encoding::kKoi8R, "\xF6\xD5\xCB"},
      {Encoding::kKoi8U, "\xF6\xD5\xCB"},
      {Encoding::kIbm866, "\x86\xE3\xAA"},
      {Encoding::kIso8859_5, "\xB6\xE3\xDA"},
      {Encoding::kMacCyrillic, "\x86\xF3\xEA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode("Жук", c.e), c.bytes) << encodingName(c.e);
    EXPECT_EQ(decode(c.bytes, c.e), "Жук") << encodingName(c.e);
  }
}

TEST(EncodingConvert, CyrillicTextRoundTripsInEveryEncoding) {
  const std::vector<std::string> texts = {
      "Съешь же ещё этих мягких французских булок, да выпей чаю. ЁЖИК, Ёлка: 12 марта!", "",
      std::string("a\0b\r\n", 5),  // a NUL survives, as in every engine text
  };
  for (Encoding e : kEncodings) {
    for (const std::string& t : texts) {
      const std::optional<std::string> bytes = encode(t, e);
      ASSERT_TRUE(bytes.has_value()) << encodingName(e);
      EXPECT_EQ(decode(*bytes, e), t) << encodingName(e);
      if (!isSingleByte(e)) {
        EXPECT_EQ(*bytes, t);  // UTF-8 is the text itself
      }
    }
  }
}

TEST(EncodingConvert, CharacterWithNoFormIsRefused) {
  struct Case {
    std::string text;
    Encoding e;
  };
  const std::vector<Case> cases = {
      {"слово «в кавычках»", Encoding::kKoi8R},
      {"«", Encoding::kIbm866},
      {"»", Encoding::kIso8859_5},
      {"Європа", Encoding::kKoi8R},  // є is in KOI8-U, not in KOI8-R
      {"ї", Encoding::kKoi8R},
      {"€", Encoding::kIbm866},
      {"—", Encoding::kIso8859_5},
      {"日本", Encoding::kWindows1251},
      {"smile \xF0\x9F\x98\x80", Encoding::kMacCyrillic},
      {"\xEF\xBB\xBFtext", Encoding::kWindows1251},  // a byte order mark
      // iconv drops the tag characters without a word; the text would come
      // back short, so it has no form.
      {"a\xF3\xA0\x81\x81"
       "b",
       Encoding::kWindows1251},
      {"a\xF3\xA0\x81\x81"
       "b",
       Encoding::kKoi8R},
  };
  for (const Case& c : cases)
    EXPECT_EQ(encode(c.text, c.e), std::nullopt) << c.text << " in " << encodingName(c.e);
  // The same characters where they do have a form.
  EXPECT_EQ(encode("Європа", Encoding::kKoi8U), "\xB4\xD7\xD2\xCF\xD0\xC1");
  EXPECT_EQ(encode("«»", Encoding::kWindows1251), "\xAB\xBB");
  EXPECT_EQ(encode("ёЁ", Encoding::kIbm866), "\xF1\xF0");
  EXPECT_EQ(encode("a\xF3\xA0\x81\x81"
                   "b",
                   Encoding::kUtf8),
            "a\xF3\xA0\x81\x81"
            "b");
}

TEST(EncodingConvert, InvalidUtf8IsRefusedInEveryEncoding) {
  const std::vector<std::string> invalid = {
      "\xFF",              // never in UTF-8
      "abc\x80",           // a continuation byte alone
      "abc\xD0",           // cut before its end
      "\xE2\x82",          // cut three-byte sequence
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\xAF",      // overlong '/'
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80\x80",
      "\xD0\x96\xD1",  // «Ж» and half a letter
  };
  for (Encoding e : kEncodings) {
    for (const std::string& s : invalid) EXPECT_EQ(encode(s, e), std::nullopt) << encodingName(e);
  }
}

TEST(EncodingDecode, EveryByteIsOneCharacterAndOnlyTheUndefinedOneIsReplaced) {
  for (Encoding e : kEncodings) {
    if (!isSingleByte(e)) continue;
    std::vector<int> replaced;
    for (int b = 0; b < 0x100; ++b) {
      const std::string c = decode(std::string(1, static_cast<char>(b)), e);
      ASSERT_FALSE(c.empty()) << encodingName(e) << " byte " << b;
      // Exactly one character: a lead byte and its continuation bytes.
      const auto lead = static_cast<unsigned char>(c[0]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      EXPECT_EQ(c.size(), length) << encodingName(e) << " byte " << b;
      if (c == "\xEF\xBF\xBD") replaced.push_back(b);
    }
    // Windows-1251 leaves 0x98 undefined; the others define all 256 bytes.
    EXPECT_EQ(replaced, e == Encoding::kWindows1251 ? std::vector<int>{0x98} : std::vector<int>{})
        << encodingName(e);
  }
  EXPECT_EQ(decode("\x97\x98\x99", Encoding::kWindows1251), "—\xEF\xBF\xBD™");
}

TEST(EncodingDecode, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"\xFF", R},
      {"a\x80"
       "b",
       "a" + R + "b"},
      {"\xD0", R},  // cut by the end
      {"\xE2\x82"
       "x",
       R + "x"},  // a cut sequence is one ill-formed part
      {"\xF0\x9F\x98"
       "A",
       R + "A"},
      {"\xE0\x80\x80", R + R + R},  // E0 cannot take 80: three parts
      {"\xED\xA0\x80", R + R + R},  // surrogate
      {"\xC0\xAF", R + R},          // overlong
      {"\xF4\x90\x80\x80", R + R + R + R},
      {"\xD0\xD0\x96", R + "Ж"},  // the byte that breaks a sequence starts the next
      {"\xEF\xBB\xBF"
       "abc",
       "\xEF\xBB\xBF"
       "abc"},  // a byte order mark stays
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, Encoding::kUtf8), c.shown);
}

// A text mixing long ASCII runs (past the eight-byte steps of the fast
// path), Cyrillic, three- and four-byte characters and ill-formed parts,
// fed in pieces cut at every place.
TEST(EncodingDecode, PiecesDecodeAsTheWhole) {
  std::string text = "The quick brown fox jumps over the lazy dog; Жук € \xF0\x9F\x98\x80 ";
  text +=
      "\xE2\x82 \xFF\xD0\xD0\x96 \xED\xA0\x80 \xF0\x9F\x98 tail of ASCII bytes, long enough\xD1";
  const std::string whole = decode(text, Encoding::kUtf8);
  ASSERT_NE(whole.find("Жук € \xF0\x9F\x98\x80"), std::string::npos);
  for (size_t a = 0; a <= text.size(); ++a) {
    for (size_t b = a; b <= text.size(); b += 3) {
      Decoder d(Encoding::kUtf8);
      std::string out;
      d.feed(std::string_view(text).substr(0, a), out);
      d.feed(std::string_view(text).substr(a, b - a), out);
      d.feed(std::string_view(text).substr(b), out);
      d.finish(out);
      ASSERT_EQ(out, whole) << "cut at " << a << " and " << b;
    }
  }
  // Byte by byte, with empty pieces between.
  Decoder d(Encoding::kUtf8);
  std::string out;
  for (char c : text) {
    d.feed(std::string_view(&c, 1), out);
    d.feed({}, out);
  }
  d.finish(out);
  EXPECT_EQ(out, whole);
}

// Long enough to be decoded in several blocks and several pieces.
TEST(EncodingDecode, LongTextInEveryEncoding) {
  std::string text;
  while (text.size() < 200 * 1024)
    text += "Съешь же ещё этих мягких французских булок, да выпей чаю. 0123456789\r\n";
  for (Encoding e : kEncodings) {
    const std::string bytes = *encode(text, e);
    EXPECT_EQ(decode(bytes, e), text) << encodingName(e);
    Decoder d(e);
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 65536)
      d.feed(std::string_view(bytes).substr(at, 65536), out);
    d.finish(out);
    EXPECT_EQ(out, text) << encodingName(e);
  }
}

TEST(EncodingDecode, FinishEndsTheTextAndTheNextStartsAfresh) {
  Decoder d(Encoding::kUtf8);
  std::string out;
  d.feed("ab\xD0", out);
  EXPECT_EQ(out, "ab");  // the cut letter is held
  d.finish(out);
  EXPECT_EQ(out, "ab\xEF\xBF\xBD");
  out.clear();
  d.feed(
      "\x96"
      "c",
      out);  // not the rest of the letter held before
  d.finish(out);
  EXPECT_EQ(out,
            "\xEF\xBF\xBD"
            "c");

  Decoder single(Encoding::kKoi8R);
  out.clear();
  single.feed("\xF6", out);
  single.feed("\xD5\xCB", out);
  single.finish(out);
  EXPECT_EQ(out, "Жук");
}

}  // namespace
}  // namespace sieve
