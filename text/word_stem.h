// SPDX-License-Identifier: GPL-3.0-or-later
// The stem of a word the Russian dictionary does not know: Snowball's
// Russian stemmer for a Cyrillic word, its English one for a Latin word
// (libstemmer).
#pragma once

#include <string>
#include <string_view>

namespace sieve {

// `word` in UTF-8, lower case, ё as е. Safe to use from many threads.
std::string snowballStem(std::string_view word);

}  // namespace sieve
