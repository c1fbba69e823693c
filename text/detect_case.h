// SPDX-License-Identifier: GPL-3.0-or-later
// The case of Russian letters as evidence between windows-1251 and the two
// encodings enca mistakes it for. Inside the library only.
#pragma once

#include <string_view>

#include "text/encoding.h"

namespace sieve {

// Whether `sample` reads better in `e` than in windows-1251. KOI8 swaps the
// two cases of windows-1251 and Mac Cyrillic moves its capitals, so in the
// wrong one of the two a text's capitals land inside words or vanish; the
// evidence, in this order: fewer capitals inside words, more capitals that
// open words, and for KOI8, where a text in capitals alone shows no case at
// all, more of the commonest letters (Mac Cyrillic keeps the small letters
// where windows-1251 has them, so there the count tells nothing).
bool readsBetterThanWindows1251(std::string_view sample, Encoding e);

}  // namespace sieve
