// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/detect.h"

#include <algorithm>
#include <optional>

#include "text/detect_case.h"
#include "text/detectors.h"
#include "text/utf8.h"

namespace sieve {
namespace {

struct Bom {
  std::string_view bytes;
  std::string_view name;
};

// UTF-32LE's mark begins with UTF-16LE's, so it comes first.
constexpr Bom kUnicodeBoms[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    {"\xFF\xFE", "UTF-16LE"},
    {"\xFE\xFF", "UTF-16BE"},
};

// A UTF-16 or UTF-32 text of Cyrillic or Latin letters has NUL bytes all
// through; a single-byte text beginning with the same two bytes has none.
constexpr std::size_t kNulWindow = 1024;

std::optional<std::string_view> unicodeFile(std::string_view sample) {
  if (sample.substr(0, kNulWindow).find('\0') == std::string_view::npos) return std::nullopt;
  for (const Bom& b : kUnicodeBoms) {
    if (sample.starts_with(b.bytes)) return b.name;
  }
  return std::nullopt;
}

std::size_t highBytes(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

// Well-formed UTF-8 up to the sample's end, where a character cut by it is
// judged whole with the bytes that follow (`bytes` holds them after the
// sample's, or ends where the file ends: a character cut there is none).
bool wellFormedUtf8(std::string_view sample, std::string_view bytes) {
  const std::size_t valid = utf8::validPrefix(utf8::bytes(sample), sample.size());
  if (valid == sample.size()) return true;
  if (utf8::step(utf8::bytes(sample) + valid, sample.size() - valid).kind !=
      utf8::Step::Kind::kCut) {
    return false;
  }
  return utf8::step(utf8::bytes(bytes) + valid, bytes.size() - valid).kind ==
         utf8::Step::Kind::kChar;
}

// KOI8-U's letters that KOI8-R has not: і ї є ґ and their capitals, where
// KOI8-R has box-drawing characters.
bool koi8uOnlyLetter(unsigned char b) {
  switch (b) {
    case 0xA4:
    case 0xA6:
    case 0xA7:
    case 0xAD:
    case 0xB4:
    case 0xB6:
    case 0xB7:
    case 0xBD: return true;
    default: return false;
  }
}

// The letters both KOI8s have: а-я, А-Я, ё and Ё.
bool koi8Letter(unsigned char b) { return b >= 0xC0 || b == 0xA3 || b == 0xB3; }

// Whether a KOI8 sample holds a letter of KOI8-U's own between two letters,
// inside a word: pseudo-graphics stand among each other or beside spaces and
// ASCII, never inside Cyrillic words.
bool koi8uLettersInWords(std::string_view s) {
  const auto* p = utf8::bytes(s);
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (koi8uOnlyLetter(p[i]) && koi8Letter(p[i - 1]) && koi8Letter(p[i + 1])) return true;
  }
  return false;
}

// A text in capitals alone whose letters lie in 0x80-0x9F: IBM866 and Mac
// Cyrillic both have their capitals there (windows-1251 has punctuation
// there and its capitals at 0xC0-0xDF, KOI8 at 0xE0-0xFF). A byte that is a
// common sign in one and no capital in either tells them apart: Mac
// Cyrillic's Ё, №, «, », …, no-break space, dashes and quotes, IBM866's Ё, №
// and no-break space; without one, IBM866, by far the commoner source of
// such text. Any other byte above 0x7F: not such a text.
std::optional<Encoding> capitalsAlone(std::string_view s) {
  std::size_t capitals = 0, mac = 0, dos = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) continue;
    if (b <= 0x9F) {
      ++capitals;
    } else if (b == 0xDD || b == 0xDC || (b >= 0xC7 && b <= 0xCA) || (b >= 0xD0 && b <= 0xD5)) {
      ++mac;
    } else if (b == 0xF0 || b == 0xFC || b == 0xFF) {
      ++dos;
    } else {
      return std::nullopt;
    }
  }
  // The signs are the few among the letters.
  if (capitals <= mac + dos) return std::nullopt;
  return mac > dos ? Encoding::kMacCyrillic : Encoding::kIbm866;
}

// The single-byte encoding of a sample with strong evidence: enca's answer,
// but windows-1251 when it has none or answers UTF-8 (the sample is not
// UTF-8: that was checked first), and when it answers KOI8 or Mac Cyrillic
// for a sample that does not read better so. On short texts enca takes
// Windows-1251 in capitals for KOI8-R and Windows-1251 with few capitals
// for Mac Cyrillic; bench/README.md has the figures.
Encoding singleByte(std::string_view sample) {
  const std::optional<Encoding> answer = encaOpinion(sample);
  if (!answer || !isSingleByte(*answer)) return Encoding::kWindows1251;
  const bool confusable = *answer == Encoding::kKoi8R || *answer == Encoding::kKoi8U ||
                          *answer == Encoding::kMacCyrillic;
  if (confusable && !readsBetterThanWindows1251(sample, *answer)) return Encoding::kWindows1251;
  // Russian text reads the same in both KOI8s; Ukrainian shows its own
  // letters.
  if (*answer == Encoding::kKoi8R && koi8uLettersInWords(sample)) return Encoding::kKoi8U;
  return *answer;
}

Detection found(Encoding e) { return {Detection::Kind::kEncoding, e, {}}; }

}  // namespace

Detection detect(std::string_view bytes) {
  bytes = bytes.substr(0, kDetectionSampleBytes + kDetectionLookAhead);
  std::string_view sample = bytes.substr(0, kDetectionSampleBytes);
  if (std::optional<std::string_view> name = unicodeFile(sample)) {
    return {Detection::Kind::kUnsupported, Encoding::kWindows1251, *name};
  }
  // The byte order mark of UTF-8 is no likely start of a text in another
  // encoding («пїЅ» in Windows-1251): it decides, whatever follows it.
  if (sample.starts_with(kUtf8Bom)) return found(Encoding::kUtf8);
  const std::size_t high = highBytes(sample);
  if (high > 0 && wellFormedUtf8(sample, bytes)) return found(Encoding::kUtf8);
  if (high < kStrongEvidenceBytes) return found(Encoding::kWindows1251);
  if (const std::optional<Encoding> e = capitalsAlone(sample)) return found(*e);
  return found(singleByte(sample));
}

}  // namespace sieve
