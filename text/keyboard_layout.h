// SPDX-License-Identifier: GPL-3.0-or-later
// A text typed in the other keyboard layout: the Russian ЙЦУКЕН and the
// English QWERTY layouts, key for key, both ways («ghbdtn» is «привет»).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/matcher.h"

namespace sieve {

// The text the same keys give in the other layout: a text with Cyrillic
// letters in the English layout, else one with Latin letters in the
// Russian. Nothing when it has neither or comes out the same.
std::optional<std::string> otherLayout(std::string_view utf8);

// The query with each TERM it must hold typed in the other layout, for the
// offer of a find that found nothing; nothing when no term changes, or
// the query already takes both layouts or is of patterns.
std::optional<Query> otherLayoutQuery(const Query& q);

}  // namespace sieve
