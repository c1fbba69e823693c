// SPDX-License-Identifier: GPL-3.0-or-later
// The normal text the repeats compare: letters small, ё as е, a run of
// spaces and tabs one space, in every encoding, whatever pieces a line
// comes in.
#include "text/normal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/encoding.h"

namespace sieve {
namespace {

// The normal form of `lines` (UTF-8 text, put into `e`), each fed in pieces
// of `piece` bytes, back in UTF-8.
std::string normal(const std::vector<std::string>& lines, Encoding e, size_t piece) {
  NormalText n(e);
  std::string out;
  for (const std::string& line : lines) {
    const std::string bytes = encode(line, e).value();
    for (size_t at = 0; at < bytes.size(); at += piece) n.feed(bytes.substr(at, piece), out);
    n.endLine(out);
  }
  return decode(out, e);
}

TEST(NormalText, LettersSmallYoAsYeAndSpacesAsOneInEveryEncoding) {
  struct Case {
    std::vector<std::string> lines;
    std::string normal;
  };
  const Case cases[] = {
      {{"Жена  ПОШЛА\t \tдомой"}, "жена пошла домой\n"},
      {{"Ёлка зелёная", "ЕЛКА"}, "елка зеленая\nелка\n"},
      {{"  Told By ANN  "}, " told by ann \n"},
      {{"a", "", "\t"}, "a\n\n \n"},  // spaces do not run on into the next line
      {{" ", " x"}, " \n x\n"},
  };
  for (const Encoding e : kEncodings) {
    for (const Case& c : cases) {
      for (const size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE(std::string(encodingName(e)) + ", pieces of " + std::to_string(piece));
        EXPECT_EQ(normal(c.lines, e, piece), c.normal);
      }
    }
  }
}

TEST(NormalText, BytesThatAreNoCharacterStandAndRunsAreLinesFedOneByOne) {
  NormalText n(Encoding::kUtf8);
  std::string out;
  n.feed("A\xff\xd0", out);  // a character cut by the piece's end, held back
  n.feed("\x81Z", out);      // Ё, as е
  n.feed("\xd0", out);       // cut at the line's end: as it stands
  n.endLine(out);
  EXPECT_EQ(out, "a\xff\xd0\xb5z\xd0\n");
  for (const Encoding e : {Encoding::kUtf8, Encoding::kWindows1251}) {
    const std::string run = encode("Жена  X \t\r\nёж\n\r\n", e).value();
    std::string byLines, byFeeds;
    NormalText a(e), b(e);
    a.lines(run, byLines);
    for (const char* line : {"Жена  X \t", "ёж", ""}) {
      b.feed(encode(line, e).value(), byFeeds);
      b.endLine(byFeeds);
    }
    EXPECT_EQ(byLines, byFeeds);
    EXPECT_EQ(decode(byLines, e), "жена x \nеж\n\n");
  }
}

}  // namespace
}  // namespace sieve
