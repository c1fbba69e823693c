// SPDX-License-Identifier: GPL-3.0-or-later
// The detection library's answer, limited to the supported encodings.
// detect() weighs it; the measurement tool and the tests look at it alone.
//
// Thread safety: each call makes its own analyser.
#pragma once

#include <optional>
#include <string_view>

#include "text/encoding.h"

namespace sieve {

// enca's answer for Russian text: one of KOI8-R, windows-1251, ISO-8859-5,
// IBM866 and x-mac-cyrillic, or UTF-8. Nothing when it finds no winner or
// answers anything else (7-bit ASCII, UTF-7, UCS-2 and the like).
std::optional<Encoding> encaOpinion(std::string_view sample);

}  // namespace sieve
