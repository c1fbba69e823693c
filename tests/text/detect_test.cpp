// SPDX-License-Identifier: GPL-3.0-or-later
// Detection of a source's encoding from its first bytes.
#include "text/detect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "text/detect_case.h"
#include "text/detectors.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace sieve {
namespace {

using Kind = Detection::Kind;

std::string fixture(const std::string& name) {
  return sieve::testing::readFile(std::string(SIEVELINE_TEXT_FIXTURES) + "/" + name);
}

std::string cp1251(const std::string& utf8) {
  std::optional<std::string> bytes = encode(utf8, Encoding::kWindows1251);
  if (!bytes) throw std::runtime_error("no Windows-1251 form: " + utf8);
  return *bytes;
}

size_t highBytes(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += static_cast<unsigned char>(c) >= 0x80;
  return n;
}

// The detected encoding's name, or "unsupported NAME".
std::string detected(std::string_view sample) {
  const Detection d = detect(sample);
  if (d.kind == Kind::kUnsupported) return "unsupported " + std::string(d.unsupported);
  EXPECT_TRUE(d.unsupported.empty());
  return std::string(encodingName(d.encoding));
}

std::string utf16(std::u16string_view text, bool littleEndian) {
  std::string out;
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF);
    const char hi = static_cast<char>(c >> 8);
    out += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

std::string utf32(std::u32string_view text, bool littleEndian) {
  std::string out;
  for (char32_t c : text) {
    std::string b;
    for (int shift = 0; shift < 32; shift += 8) b += static_cast<char>((c >> shift) & 0xFF);
    out += littleEndian ? b : std::string(b.rbegin(), b.rend());
  }
  return out;
}

// --- Real text in every encoding ------------------------------------------

TEST(Detect, RealTextInEachEncoding) {
  struct Case {
    std::string file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"life.UTF-8.txt", "UTF-8"},
      {"life.windows-1251.txt", "windows-1251"},
      {"life.KOI8-R.txt", "KOI8-R"},
      {"life.IBM866.txt", "IBM866"},
      {"life.ISO-8859-5.txt", "ISO-8859-5"},
      {"life.x-mac-cyrillic.txt", "x-mac-cyrillic"},
      {"life-typeset.windows-1251.txt", "windows-1251"},
      {"life-typeset.x-mac-cyrillic.txt", "x-mac-cyrillic"},
  };
  for (const Case& c : cases) {
    const std::string text = fixture(c.file);
    ASSERT_GE(text.size(), 1000u) << c.file;
    EXPECT_EQ(detected(text), c.expected) << c.file;
  }
  // Russian text reads the same in KOI8-R and KOI8-U: either answer is right.
  const std::string koi8u = detected(fixture("life.KOI8-U.txt"));
  EXPECT_TRUE(koi8u == "KOI8-R" || koi8u == "KOI8-U") << koi8u;
}

TEST(Detect, Utf8WithOrWithoutByteOrderMark) {
  const std::string text = fixture("life.UTF-8.txt");
  EXPECT_EQ(detected(text), "UTF-8");
  EXPECT_EQ(detected(std::string(kUtf8Bom) + text), "UTF-8");
  EXPECT_EQ(detected(std::string(kUtf8Bom) + "plain ASCII after the mark\r\n"), "UTF-8");
  EXPECT_EQ(detected(kUtf8Bom), "UTF-8");
  // The mark says UTF-8 even where a stray byte is not valid UTF-8: the
  // byte shows as U+FFFD and every other letter reads right.
  EXPECT_EQ(detected(std::string(kUtf8Bom) + text.substr(0, 500) + "\xE9" + text.substr(500)),
            "UTF-8");
  EXPECT_NE(detected(text.substr(0, 500) + "\xE9" + text.substr(500)), "UTF-8");
  // One Cyrillic letter in ASCII: valid UTF-8 needs no more evidence.
  EXPECT_EQ(detected(std::string(4000, 'a') + "ж" + std::string(4000, 'b')), "UTF-8");
}

// A character cut by the sample's end is judged whole with the bytes read
// past it; one cut by the file's own end is no character.
TEST(Detect, CharactersAtTheEndOfTheSampleAndOfTheFile) {
  const std::string text = fixture("life.UTF-8.txt");
  const std::string ascii(kDetectionSampleBytes - 1, 'x');
  const std::string letters = cp1251("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a letter cut at 64 KiB, whole with the bytes after", ascii + "ж" + "\xFF\xFF", "UTF-8"},
      {"a four-byte character cut at 64 KiB", ascii.substr(1) + "😀", "UTF-8"},
      {"UTF-8 text whose letter 64 KiB cuts",
       [&] {
         std::string t;
         while (t.size() < kDetectionSampleBytes + 8) t += text;
         return t;
       }(),
       "UTF-8"},
      {"a lone lead byte at a file's end", "Total: 5 \xD0", "windows-1251"},
      {"a character cut by a file's end", "abc \xF0\x9F\x98", "windows-1251"},
      {"ASCII to 64 KiB less one, then Windows-1251", ascii + letters + letters, "windows-1251"},
      {"ASCII to 64 KiB, then Windows-1251", ascii + "x" + letters + letters, "windows-1251"},
  };
  for (const Case& c : cases) EXPECT_EQ(detected(c.bytes), c.expected) << c.what;
  // Every cut of the file's text inside its first lines: valid only where
  // no letter is cut.
  for (size_t n = 400; n < 420; ++n) {
    const std::string cut = text.substr(0, n);
    const bool whole = utf8::validPrefix(utf8::bytes(cut), cut.size()) == cut.size();
    EXPECT_EQ(detected(cut) == "UTF-8", whole) << n;
  }
}

// Ukrainian text in KOI8-U has letters KOI8-R has not (its box-drawing
// characters there) inside words; a KOI8-R text with pseudo-graphics beside
// its words stays KOI8-R.
TEST(Detect, Koi8uByItsOwnLetters) {
  const std::string ukrainian =
      "Пісня про рідний край. Її співали всі: і діти, і дорослі. Він їхав додому через поле, "
      "де росла пшениця, і згадував, як ґазда казав йому: \"Є в нас земля, є і воля\". Зранку "
      "вітер приніс запах дощу, і він зрозумів, що осінь уже близько. Їжак бігав між яблунями, "
      "а на ґанку сиділа кішка й дивилася на небо.\r\n";
  const std::optional<std::string> koi8u = encode(ukrainian, Encoding::kKoi8U);
  ASSERT_TRUE(koi8u);
  EXPECT_EQ(detected(*koi8u + *koi8u), "KOI8-U");
  // Russian text with a table drawn around it: the same bytes are
  // pseudo-graphics beside spaces, never inside a word.
  const std::string russian = fixture("life.KOI8-R.txt").substr(0, 4000);
  const std::string box = "\xA4\xA6\xA7 \xB4\xB6 \xAD\xBD\xB7\r\n";
  EXPECT_EQ(detected(box + russian + box + russian + box), "KOI8-R");
}

// Capitals alone in IBM866 or Mac Cyrillic lie in 0x80-0x9F, where
// windows-1251 has punctuation: IBM866, unless a sign of Mac Cyrillic's own
// says otherwise.
TEST(Detect, CapitalsAloneInIbm866OrMacCyrillic) {
  const std::string notice =
      "ВНИМАНИЕ! ЗАВТРА В ДЕВЯТЬ ЧАСОВ УТРА СОСТОИТСЯ ОБЩЕЕ СОБРАНИЕ ВСЕХ СОТРУДНИКОВ ОТДЕЛА. "
      "ПРОСИМ НЕ ОПАЗДЫВАТЬ. ПОВЕСТКА ДНЯ: ОТЧЕТ О РАБОТЕ ЗА ГОД, ПЛАНЫ НА СЛЕДУЮЩИЙ КВАРТАЛ.\r\n";
  const std::string quoted = "ПРИКАЗ «О ПЕРЕНОСЕ СОБРАНИЯ» — ВСЕМ ОТДЕЛАМ.\r\n";
  const auto in = [](const std::string& utf8, Encoding e) {
    const std::optional<std::string> b = encode(utf8, e);
    if (!b) throw std::runtime_error("no form: " + utf8);
    return *b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"IBM866", in(notice + notice, Encoding::kIbm866), "IBM866"},
      {"IBM866 with Ё", in(notice + "ЁЛКА.\r\n" + notice, Encoding::kIbm866), "IBM866"},
      {"Mac Cyrillic with its quotes and dash",
       in(notice + quoted + notice, Encoding::kMacCyrillic), "x-mac-cyrillic"},
      {"Mac Cyrillic with nothing of its own: the bytes of IBM866",
       in(notice + notice, Encoding::kMacCyrillic), "IBM866"},
      {"windows-1251 capitals", cp1251(notice + notice), "windows-1251"},
  };
  for (const Case& c : cases) EXPECT_EQ(detected(c.bytes), c.expected) << c.what;
}

TEST(Detect, IllFormedUtf8IsNotUtf8) {
  const std::string text = fixture("life.UTF-8.txt");
  const std::string broken = text + "\xFF" + text;
  // enca still calls it UTF-8; the rule takes only well-formed UTF-8, and an
  // answer outside the single-byte encodings is no answer.
  ASSERT_EQ(encaOpinion(broken), Encoding::kUtf8);
  EXPECT_EQ(detected(broken), "windows-1251");
}

TEST(Detect, AsciiIsWindows1251) {
  EXPECT_EQ(detected(""), "windows-1251");
  EXPECT_EQ(detected("plain text\r\nsecond line\r\n"), "windows-1251");
  std::string ascii;
  for (int i = 0; i < 5000; ++i) ascii += "line " + std::to_string(i) + ": nothing above 0x7F\r\n";
  EXPECT_EQ(detected(ascii), "windows-1251");
  // enca's own name for it, 7-bit ASCII, is none of the supported ones.
  EXPECT_EQ(encaOpinion(ascii), std::nullopt);
}

// Below 64 bytes above 0x7F the answer is windows-1251 whatever the text;
// from 64 on, the analysis decides.
TEST(Detect, WeakEvidenceStaysWindows1251) {
  const std::string koi8 = fixture("life.KOI8-R.txt");
  auto prefixWithHighBytes = [&](size_t k) {
    size_t n = 0;
    size_t i = 0;
    while (n < k) n += static_cast<unsigned char>(koi8[i++]) >= 0x80;
    return koi8.substr(0, i);
  };
  const std::string weak = prefixWithHighBytes(kStrongEvidenceBytes - 1);
  const std::string strong = prefixWithHighBytes(kStrongEvidenceBytes);
  ASSERT_EQ(encaOpinion(weak), Encoding::kKoi8R);
  EXPECT_EQ(detected(weak), "windows-1251");
  EXPECT_EQ(detected(strong), "KOI8-R");
}

TEST(Detect, Utf16AndUtf32WithByteOrderMarkAreUnsupported) {
  const std::u16string text16 = u"Привет, мир! Hello, world!\r\n";
  const std::u32string text32 = U"Привет, мир! Hello, world!\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const std::string w = cp1251("юя — так начинается этот текст, а дальше идут другие слова\r\n");
  const std::string lateNul = "\xFF\xFE" + std::string(1021, 'a');  // a NUL next is byte 1023
  const std::vector<Case> cases = {
      {"UTF-16LE", "\xFF\xFE" + utf16(text16, true), "unsupported UTF-16LE"},
      {"UTF-16BE", "\xFE\xFF" + utf16(text16, false), "unsupported UTF-16BE"},
      {"UTF-32LE", std::string("\xFF\xFE\0\0", 4) + utf32(text32, true), "unsupported UTF-32LE"},
      {"UTF-32BE", std::string("\0\0\xFE\xFF", 4) + utf32(text32, false), "unsupported UTF-32BE"},
      {"UTF-16LE, Latin only", "\xFF\xFE" + utf16(u"Hello", true), "unsupported UTF-16LE"},
      {"NUL at the last byte of the first KiB", lateNul + std::string(1, '\0'),
       "unsupported UTF-16LE"},
      {"NUL just past the first KiB", lateNul + "a" + std::string(1, '\0'), "windows-1251"},
      {"FE FF, no NUL: «юя» in Windows-1251", "\xFE\xFF" + w, "windows-1251"},
      {"UTF-16LE without a mark", utf16(text16 + text16 + text16, true), "windows-1251"},
      {"NUL without a mark", std::string("a\0b", 3), "windows-1251"},
  };
  for (const Case& c : cases) EXPECT_EQ(detected(c.bytes), c.expected) << c.what;
}

TEST(Detect, UnsupportedMessageNamesTheEncoding) {
  EXPECT_EQ(fillIn(kUnsupportedEncodingText, {"UTF-16LE"}),
            "The file is in UTF-16LE, which is not supported; convert it to UTF-8 first");
}

// --- Windows-1251 is never read as another encoding -----------------------

TEST(DetectWindows1251, ProjectFilesAndFixtures) {
  std::vector<std::filesystem::path> files = {std::filesystem::path(SIEVELINE_EXAMPLES) /
                                              "CCat_Anek.txt"};
  for (const auto& entry : std::filesystem::directory_iterator(SIEVELINE_TEXT_FIXTURES)) {
    if (entry.path().filename().string().ends_with(".windows-1251.txt"))
      files.push_back(entry.path());
  }
  ASSERT_GE(files.size(), 6u);
  for (const auto& f : files) {
    const std::string bytes = sieve::testing::readFile(f.string());
    EXPECT_EQ(detected(bytes.substr(0, kDetectionSampleBytes)), "windows-1251") << f;
  }
}

// Texts on which enca alone gives another answer: the case of the letters
// decides for windows-1251.
TEST(DetectWindows1251, WhereTheAnalysisAloneErrs) {
  const std::string capitals = fixture("murphy-capitals.windows-1251.txt");
  ASSERT_EQ(encaOpinion(capitals), Encoding::kKoi8R);
  EXPECT_EQ(detected(capitals), "windows-1251");

  const std::string fewCapitals = fixture("book-short.windows-1251.txt");
  ASSERT_EQ(encaOpinion(fewCapitals), Encoding::kMacCyrillic);
  EXPECT_EQ(detected(fewCapitals), "windows-1251");

  const std::string noAnswer = fixture("murphy-short.windows-1251.txt");
  ASSERT_GE(highBytes(noAnswer), kStrongEvidenceBytes);
  ASSERT_EQ(encaOpinion(noAnswer), std::nullopt);
  EXPECT_EQ(detected(noAnswer), "windows-1251");
}

// Small Windows-1251 sources like the ones the tests and the presets make.
TEST(DetectWindows1251, SmallSources) {
  std::string mostlyAscii;
  std::string asciiWithWords;
  for (int i = 0; i < 200; ++i) {
    mostlyAscii += "log line " + std::to_string(i) + (i % 70 == 0 ? ": ошибка\r\n" : ": ok\r\n");
    asciiWithWords +=
        "entry " + std::to_string(i) + (i % 10 == 0 ? ": Привет из Москвы\r\n" : "\r\n");
  }
  const std::vector<std::string> sources = {
      "Реклама",
      "   Реклама     ",
      "Как вам этот выпуск",
      "{Словарь ударений}\r\n{Пользовательское соглашение}\r\n",
      "Рассказал(а) Ольга:\r\n",
      "января: февраля: марта: апреля: мая: июня: июля: августа: сентября: октября: ноября: "
      "декабря:",
      "intro\r\n   Реклама     \r\njoke 1\r\n12 марта: Ann\r\n   Реклама     #S\r\njoke 2\r\n"
      "Как вам этот выпуск?\r\n#S\r\njoke 3\r\n",
      "Курсы вождения «Тормоз» - учим останавливаться.\r\nВстречаются два программиста:\r\n"
      "- Как жизнь?\r\n- Вчера работала, сегодня не знаю.\r\n\r\n13 марта\r\n",
      "«Спартак» — чемпион! № 1… „Ура“ — кричали фанаты на трибунах, а потом пошли домой.\r\n",
      "ПРОДАЮ ГАРАЖ НА УЛИЦЕ ЛЕНИНА. ЗВОНИТЬ ВЕЧЕРОМ ПОСЛЕ ШЕСТИ, СПРОСИТЬ НИКОЛАЯ ПЕТРОВИЧА.\r\n",
      "ВНИМАНИЕ\r\nСОБРАНИЕ ЖИЛЬЦОВ СОСТОИТСЯ В СУББОТУ В ДВЕНАДЦАТЬ ЧАСОВ ВО ДВОРЕ ДОМА\r\n",
      "а вот и мы, пришли домой с работы и сели ужинать, потом смотрели кино и спать легли "
      "рано\r\n",
      "яю — так начинается этот текст\r\n",
      "яюшки, сказала бабушка, и пошла ставить самовар: гости приедут к обеду, а пирогов ещё "
      "нет.\r\n",
      mostlyAscii,
      asciiWithWords,
  };
  for (const std::string& s : sources) {
    EXPECT_EQ(detected(cp1251(s)), "windows-1251") << s.substr(0, 60);
  }
}

// The benchmark's generated digests, large and small.
TEST(DetectWindows1251, GeneratedDigests) {
  struct Case {
    const char* size;
    int seed;
    int sessionBytes;  // 0: the generator's default
  };
  const std::vector<Case> cases = {
      {"4K", 1, 0}, {"64K", 2, 0}, {"1M", 3, 0}, {"256K", 4, 150}, {"1M", 5, 4000}};
  sieve::testing::TempDir dir;
  for (const Case& c : cases) {
    const std::string out = dir.file("digest.txt");
    std::string command = std::string("'") + SIEVELINE_GEN_DIGEST + "' '" + out + "' " + c.size +
                          " --seed " + std::to_string(c.seed);
    if (c.sessionBytes > 0) command += " --session-bytes " + std::to_string(c.sessionBytes);
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    const std::string bytes = sieve::testing::readFile(out);
    ASSERT_GE(highBytes(bytes.substr(0, kDetectionSampleBytes)), kStrongEvidenceBytes);
    EXPECT_EQ(detected(bytes.substr(0, kDetectionSampleBytes)), "windows-1251") << command;
  }
}

// --- The case evidence alone -----------------------------------------------

TEST(LetterCase, ReadsBetterThanWindows1251) {
  struct Case {
    const char* text;
    Encoding written;  // the bytes of the text in this encoding
    Encoding asked;    // read in this encoding or in windows-1251
    bool better;
  };
  const std::vector<Case> cases = {
      // Capitals inside words in the windows-1251 reading: «сЛОВО».
      {"Слово за слово, Петя и Маша", Encoding::kKoi8R, Encoding::kKoi8R, true},
      {"Слово за слово, Петя и Маша", Encoding::kWindows1251, Encoding::kKoi8R, false},
      {"Слово за слово, Петя и Маша", Encoding::kKoi8U, Encoding::kKoi8U, true},
      // Capitals alone: the commonest letters decide.
      {"ОДИН ЗАКОН ДЛЯ ТУРИСТОВ", Encoding::kKoi8R, Encoding::kKoi8R, true},
      {"ОДИН ЗАКОН ДЛЯ ТУРИСТОВ", Encoding::kWindows1251, Encoding::kKoi8R, false},
      // Mac Cyrillic: я inside a word reads as a capital in windows-1251.
      {"моя новая книга", Encoding::kMacCyrillic, Encoding::kMacCyrillic, true},
      // Capitals that open words: Mac's are no letters in windows-1251.
      {"Книги это корабли", Encoding::kMacCyrillic, Encoding::kMacCyrillic, true},
      {"Книги это корабли", Encoding::kWindows1251, Encoding::kMacCyrillic, false},
      // Small letters only, the same bytes in both: no evidence, and the
      // commonest letters count for KOI8 alone.
      {"кот и пес", Encoding::kMacCyrillic, Encoding::kMacCyrillic, false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> bytes = encode(c.text, c.written);
    ASSERT_TRUE(bytes.has_value()) << c.text;
    EXPECT_EQ(readsBetterThanWindows1251(*bytes, c.asked), c.better)
        << c.text << " written in " << encodingName(c.written) << ", asked about "
        << encodingName(c.asked);
  }
}

}  // namespace
}  // namespace sieve
