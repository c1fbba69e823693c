// SPDX-License-Identifier: GPL-3.0-or-later
// The output encodings against the conversions to and from UTF-8 the tool
// reads and encodes texts with: every byte of every single-byte encoding,
// and every character they hold in UTF-8, into every other encoding, going
// through exactly when it has a form there.
#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"
#include "text/transcode.h"

namespace sieve {
namespace {

// The conversion of `pieces` fed one after another, each line's end told;
// or the failure's wording filled in with "N" for the line.
struct Converted {
  std::string bytes;
  std::string failure;
  size_t at = 0;
};

Converted convertPieces(Encoding from, Encoding to, const std::vector<std::string>& pieces,
                        bool endLine = true) {
  Converted r;
  const ConversionMaker make = conversionBetween(from, to);
  if (!make) {
    for (const std::string& p : pieces) r.bytes += p;
    return r;
  }
  const std::unique_ptr<OutputConversion> c = make();
  try {
    for (const std::string& p : pieces) c->convert(p, r.bytes);
    if (endLine) c->endLine();
  } catch (const OutputConversion::Failure& f) {
    std::vector<std::string> values{"N"};
    values.insert(values.end(), f.values.begin(), f.values.end());
    r.failure = fillIn(f.wording, values);
    r.at = f.at;
  }
  return r;
}

TEST(Transcode, EveryCharacterGoesIntoEveryEncodingThatHasIt) {
  for (const Encoding from : kEncodings) {
    for (const Encoding to : kEncodings) {
      if (!isSingleByte(from)) continue;  // UTF-8 sources below
      const std::string where =
          std::string(encodingName(from)) + " to " + std::string(encodingName(to));
      EXPECT_EQ(static_cast<bool>(conversionBetween(from, to)), from != to) << where;
      for (unsigned b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = decode(byte, from);
        const Converted got = convertPieces(from, to, {byte});
        if (from == to) {  // the source's bytes, whatever they are
          EXPECT_EQ(got.bytes, byte) << where << " byte " << b;
          continue;
        }
        if (utf8 == "\xEF\xBF\xBD") {  // the byte is no character of `from`
          EXPECT_NE(
              got.failure.find("stands for no character in " + std::string(encodingName(from))),
              std::string::npos)
              << where << " byte " << b;
          continue;
        }
        const std::optional<std::string> want = encode(utf8, to);
        if (want) {
          EXPECT_EQ(got.bytes, *want) << where << " byte " << b;
          EXPECT_EQ(got.failure, "") << where << " byte " << b;
        } else {
          EXPECT_NE(got.failure.find("has no form in " + std::string(encodingName(to))),
                    std::string::npos)
              << where << " byte " << b << ": " << got.failure;
        }
        // The same character from a UTF-8 source.
        if (to != Encoding::kUtf8) {
          const Converted fromUtf8 = convertPieces(Encoding::kUtf8, to, {utf8});
          if (want) {
            EXPECT_EQ(fromUtf8.bytes, *want) << "UTF-8 to " << encodingName(to) << " of byte " << b;
          } else {
            EXPECT_FALSE(fromUtf8.failure.empty())
                << "UTF-8 to " << encodingName(to) << " byte " << b;
          }
        }
      }
    }
  }
}

TEST(Transcode, TheFailuresSayWhatAndWhere) {
  const struct {
    const char* name;
    Encoding from, to;
    std::vector<std::string> pieces;
    std::string failure;
    size_t at;
  } cases[] = {
      {"a character KOI8-R lacks",
       Encoding::kUtf8,
       Encoding::kKoi8R,
       {"ab\xE2\x82\xAC"},
       "Line N: the character \"\xE2\x82\xAC\" (U+20AC) has no form in KOI8-R",
       2},
      {"the same from windows-1251",
       Encoding::kWindows1251,
       Encoding::kKoi8R,
       {"x\n\x88"},
       "Line N: the character \"\xE2\x82\xAC\" (U+20AC) has no form in KOI8-R",
       2},
      {"an ill-formed sequence",
       Encoding::kUtf8,
       Encoding::kWindows1251,
       {"ok\xC3("},
       "Line N: invalid UTF-8 (bytes 0xC3)",
       2},
      {"a stray continuation byte",
       Encoding::kUtf8,
       Encoding::kIbm866,
       {"\x80"},
       "Line N: invalid UTF-8 (bytes 0x80)",
       0},
      {"a surrogate",
       Encoding::kUtf8,
       Encoding::kIbm866,
       {"\xED\xA0\x80"},
       "Line N: invalid UTF-8 (bytes 0xED)",
       0},
      {"a character cut at the line's end",
       Encoding::kUtf8,
       Encoding::kKoi8U,
       {"a", "\xD0"},
       "Line N: invalid UTF-8 (bytes 0xD0)",
       0},
      {"a byte windows-1251 leaves undefined",
       Encoding::kWindows1251,
       Encoding::kUtf8,
       {"ab\x98"},
       "Line N: the byte 0x98 stands for no character in windows-1251",
       2},
  };
  for (const auto& c : cases) {
    const Converted got = convertPieces(c.from, c.to, c.pieces);
    EXPECT_EQ(got.failure, c.failure) << c.name;
    EXPECT_EQ(got.at, c.at) << c.name;
  }
}

TEST(Transcode, AUtf8CharacterCutBetweenPiecesIsWhole) {
  const std::string word = "\xD0\x9F\xD1\x80\xD0\xB8\xE2\x84\x96";  // "При№"
  const std::string want = *encode(word, Encoding::kWindows1251);
  for (size_t cut1 = 0; cut1 <= word.size(); ++cut1) {
    for (size_t cut2 = cut1; cut2 <= word.size(); ++cut2) {
      const Converted got =
          convertPieces(Encoding::kUtf8, Encoding::kWindows1251,
                        {word.substr(0, cut1), word.substr(cut1, cut2 - cut1), word.substr(cut2)});
      EXPECT_EQ(got.bytes, want) << cut1 << " " << cut2;
      EXPECT_EQ(got.failure, "") << cut1 << " " << cut2;
    }
  }
}

TEST(Transcode, AByteOrderMarkStartingALineStaysOutOfASingleByteOutput) {
  const std::string bom = std::string(kUtf8Bom);
  const struct {
    std::vector<std::string> pieces;
    std::string want;  // in windows-1251; empty: fails
  } cases[] = {
      {{bom + "a\r\n"}, "a\r\n"},
      {{"x\n" + bom + "y\n"}, "x\ny\n"},               // a file joined on
      {{bom.substr(0, 1), bom.substr(1) + "a"}, "a"},  // cut between pieces
      {{"a" + bom}, ""},                               // inside a line: no form
  };
  for (const auto& c : cases) {
    const Converted got = convertPieces(Encoding::kUtf8, Encoding::kWindows1251, c.pieces);
    if (c.want.empty()) {
      EXPECT_NE(got.failure.find("U+FEFF"), std::string::npos) << got.failure;
    } else {
      EXPECT_EQ(got.bytes, c.want);
      EXPECT_EQ(got.failure, "");
    }
  }
  // After a line's end the next text starts a line again.
  const std::unique_ptr<OutputConversion> c =
      conversionBetween(Encoding::kUtf8, Encoding::kKoi8R)();
  std::string out;
  c->convert("a", out);
  c->endLine();
  c->convert(bom + "b", out);
  EXPECT_EQ(out, "ab");
  // None is added to a UTF-8 output.
  EXPECT_EQ(convertPieces(Encoding::kWindows1251, Encoding::kUtf8, {"a"}).bytes, "a");
}

}  // namespace
}  // namespace sieve
