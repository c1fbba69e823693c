// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's English texts as the translation files know them.
#pragma once

#include <span>

namespace sieve::l10n {

std::span<const char* const> engineTexts();

}  // namespace sieve::l10n
