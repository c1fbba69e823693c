// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/finder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/byte_scan.h"

namespace sieve {
namespace {

// How often a byte stands in Russian text of an encoding, roughly: higher is
// commoner. A byte of a single-byte encoding is judged by the character it
// stands for; in UTF-8 the lead bytes of Cyrillic letters (D0, D1) stand in
// nearly every word, the bytes that follow them less often.
int commonness(unsigned char c, Encoding e) {
  if (c == ' ' || c == '\r' || c == '\n') return 255;
  if (c < 0x80) {
    if (std::strchr("etaoinsrhl", c) != nullptr && c != 0) return 200;
    if (c >= 'a' && c <= 'z') return 150;
    if (c >= '0' && c <= '9') return 100;
    if (c >= 'A' && c <= 'Z') return 80;
    if (c >= 0x21 && c <= 0x7E) return 60;  // punctuation
    return 20;
  }
  if (e == Encoding::kUtf8) {
    if (c == 0xD0 || c == 0xD1) return 250;
    if (c >= 0x80 && c <= 0xBF) return 170;  // the second byte of a letter
    return 20;
  }
  const std::string letter = decode(std::string_view(reinterpret_cast<const char*>(&c), 1), e);
  if (letter.size() != 2 || (letter[0] != '\xD0' && letter[0] != '\xD1')) return 20;
  // U+0410 to U+044F, the Russian letters, are D0 90 to D1 8F.
  const unsigned code = (static_cast<unsigned char>(letter[0]) & 0x1F) << 6 |
                        (static_cast<unsigned char>(letter[1]) & 0x3F);
  if (code >= 0x430 && code <= 0x44F) return 180;  // lower case
  if (code >= 0x410 && code <= 0x42F) return 70;   // upper case
  return 20;
}

}  // namespace

Finder::Finder(std::string_view needle, Encoding e) : needle_(needle) {
  // The table of one encoding, made once: a needle is set up per command.
  static const auto tables = [] {
    std::array<std::array<unsigned char, 256>, kEncodings.size()> all{};
    for (size_t k = 0; k < kEncodings.size(); ++k) {
      for (unsigned c = 0; c < 256; ++c) {
        all[k][c] =
            static_cast<unsigned char>(commonness(static_cast<unsigned char>(c), kEncodings[k]));
      }
    }
    return all;
  }();
  const auto& common = tables[static_cast<size_t>(
      std::find(kEncodings.begin(), kEncodings.end(), e) - kEncodings.begin())];
  for (size_t i = 1; i < needle_.size(); ++i) {
    if (common[static_cast<unsigned char>(needle_[i])] <
        common[static_cast<unsigned char>(needle_[rare_])]) {
      rare_ = i;
    }
  }
}

bool Finder::matchesAround(const char* hay, size_t n, size_t at) const {
  const size_t m = needle_.size();
  if (m == 0 || at < rare_ || at - rare_ + m > n) return false;
  return std::memcmp(hay + at - rare_, needle_.data(), m) == 0;
}

size_t Finder::findCounting(const char* hay, size_t n, size_t& lineFeeds) const {
  lineFeeds = 0;
  const size_t m = needle_.size();
  if (m == 0 || n < m) {
    lineFeeds = countLineFeeds(hay, n);
    return npos;
  }
  const char rare = needle_[rare_];
  const char* const end = hay + n;
  for (const char* p = hay; p < end;) {
    size_t before = 0;
    const char* hit = findByteCounting(p, static_cast<size_t>(end - p), rare, before);
    lineFeeds += before;
    if (hit == nullptr) return npos;
    const char* start = hit - rare_;
    if (hit >= hay + rare_ && start + m <= end && std::memcmp(start, needle_.data(), m) == 0) {
      return static_cast<size_t>(start - hay);
    }
    lineFeeds += *hit == '\n';
    p = hit + 1;
  }
  return npos;
}

size_t Finder::find(const char* hay, size_t n) const {
  const size_t m = needle_.size();
  if (m == 0 || n < m) return npos;
  const char rare = needle_[rare_];
  const char* p = hay + rare_;
  const char* const last = hay + (n - m) + rare_;  // last place the rare byte can be
  while (p <= last) {
    const void* hit = std::memchr(p, rare, static_cast<size_t>(last - p) + 1);
    if (hit == nullptr) return npos;
    const char* start = static_cast<const char*>(hit) - rare_;
    // The ends differ for most false hits; compare them before the rest.
    if (start[0] == needle_[0] && start[m - 1] == needle_[m - 1] &&
        std::memcmp(start, needle_.data(), m) == 0) {
      return static_cast<size_t>(start - hay);
    }
    p = static_cast<const char*>(hit) + 1;
  }
  return npos;
}

void PieceScan::feed(std::string_view piece) {
  const size_t keep = test_.longest() > 0 ? test_.longest() - 1 : 0;
  if (found_ || piece.empty()) return;
  if (test_.in(piece)) {
    found_ = true;
    return;
  }
  // A text that stands across the edge starts in the carried bytes and ends
  // within the first keep bytes of the piece.
  std::string seam = carry_;
  seam.append(piece.substr(0, keep));
  if (!carry_.empty() && test_.in(seam)) {
    found_ = true;
    return;
  }
  if (piece.size() >= keep) {
    carry_.assign(piece.substr(piece.size() - keep));
  } else {
    carry_ = seam.substr(seam.size() - std::min(seam.size(), keep));
  }
}

}  // namespace sieve
