// SPDX-License-Identifier: GPL-3.0-or-later
// A source's bytes as the text of a data row (JSON Lines, CSV, TSV), which
// must be UTF-8: decoded, and where a byte has no character (ill-formed
// UTF-8, a byte a single-byte encoding leaves undefined) written as \xHH,
// the row then saying that its texts are escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace sieve {

// Whether every byte of `bytes` is part of a character of `e`.
bool decodesWhole(std::string_view bytes, Encoding e);

// How appendDataText writes the bytes that have no character.
enum class DataEscapes : std::uint8_t {
  kNone,   // the text decodes whole (decodesWhole): as decode gives it
  kBytes,  // such a byte as \xHH, and each backslash as \\ so none is read as one
};

// Appends `bytes` of `e` as UTF-8 to `out`.
void appendDataText(std::string_view bytes, Encoding e, DataEscapes how, std::string& out);

}  // namespace sieve
