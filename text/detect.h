// SPDX-License-Identifier: GPL-3.0-or-later
// Which encoding a source is in, judged from its first bytes.
//
// Thread safety: detect may be called from any thread at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/error.h"
#include "text/encoding.h"

namespace sieve {

// How many bytes from the start of a file detect looks at, and how many
// after them it may read to see whole a character the sample's end cuts.
// The caller passes the file's first kDetectionSampleBytes +
// kDetectionLookAhead bytes, or fewer only when the file ends there.
inline constexpr std::size_t kDetectionSampleBytes = 64 * 1024;
inline constexpr std::size_t kDetectionLookAhead = 3;

struct Detection {
  enum class Kind : std::uint8_t {
    kEncoding,     // read the source as `encoding`
    kUnsupported,  // a UTF-16 or UTF-32 file, named by `unsupported`
  };
  Kind kind;
  Encoding encoding;  // when kEncoding, else kWindows1251
  std::string_view
      unsupported;  // when kUnsupported: "UTF-16LE", "UTF-16BE", "UTF-32LE" or "UTF-32BE"
};

// The encoding of a file that begins with `sample`, in this order:
// - a UTF-16 or UTF-32 byte order mark with a NUL byte in the first KiB:
//   unsupported (FF FE alone is «яю» in Windows-1251, a text like any other);
// - a UTF-8 byte order mark: UTF-8;
// - well-formed UTF-8 holding a byte above 0x7F: UTF-8; a character cut by
//   the end of the sample is judged with the look-ahead bytes, and one cut
//   by the file's own end is invalid;
// - fewer than kStrongEvidenceBytes bytes above 0x7F (pure ASCII included):
//   windows-1251;
// - a text in capitals alone whose letters lie in 0x80-0x9F: IBM866, or Mac
//   Cyrillic when its own signs say so;
// - else enca's answer among the single-byte encodings, windows-1251 when it
//   has none; a KOI8 or Mac Cyrillic answer stands only when the sample
//   reads better in it than in windows-1251, judged by the case of its
//   letters (text/detect_case.h says how; bench/README.md has the figures),
//   and KOI8-R is KOI8-U when KOI8-U's own letters stand inside words.
// Bytes past kDetectionSampleBytes + kDetectionLookAhead are not looked at.
// Fails only as encoding.h says (an iconv without the encodings).
Detection detect(std::string_view bytes);

// Below this many bytes above 0x7F a sample that is not UTF-8 stays
// windows-1251: too little text to trust another answer.
inline constexpr std::size_t kStrongEvidenceBytes = 64;

// The wording with which a command refuses an unsupported file, in the
// style of the engine's messages (no full stop: the error box adds it),
// with the name of the file's encoding for %1.
inline constexpr std::string_view kUnsupportedEncodingText =
    "The file is in %1, which is not supported; convert it to UTF-8 first";

}  // namespace sieve
