// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/detect.h"

#include <algorithm>
#include <optional>

#include "text/detectors.h"
#include "text/letter_case.h"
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
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

// Well-formed UTF-8 up to its end, where a character may be cut.
bool wellFormedUtf8(std::string_view s) {
  const std::size_t valid = utf8::validPrefix(utf8::bytes(s), s.size());
  return valid == s.size() ||
         utf8::step(utf8::bytes(s) + valid, s.size() - valid).kind == utf8::Step::Kind::kCut;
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
  const bool confusable =
      *answer == Encoding::kKoi8R || *answer == Encoding::kKoi8U || *answer == Encoding::kMacCyrillic;
  if (confusable && !readsBetterThanWindows1251(sample, *answer)) return Encoding::kWindows1251;
  return *answer;
}

Detection found(Encoding e) { return {Detection::Kind::kEncoding, e, {}}; }

}  // namespace

Detection detect(std::string_view sample) {
  sample = sample.substr(0, kDetectionSampleBytes);
  if (std::optional<std::string_view> name = unicodeFile(sample)) {
    return {Detection::Kind::kUnsupported, Encoding::kWindows1251, *name};
  }
  // The byte order mark of UTF-8 is no likely start of a text in another
  // encoding («пїЅ» in Windows-1251): it decides, whatever follows it.
  if (sample.starts_with(kUtf8Bom)) return found(Encoding::kUtf8);
  const std::size_t high = highBytes(sample);
  if (high > 0 && wellFormedUtf8(sample)) return found(Encoding::kUtf8);
  if (high < kStrongEvidenceBytes) return found(Encoding::kWindows1251);
  return found(singleByte(sample));
}

}  // namespace sieve
