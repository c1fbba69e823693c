// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/said.h"

#include "io/error.h"
#include "l10n/translations.h"

namespace sieve::cli {

// Translates the pattern before filling it in, so the lookup key still holds its %1 markers.
std::string said(std::string_view text, const std::vector<std::string>& values) {
  return fillIn(l10n::translateUtf8("Cli", text), values);
}

}  // namespace sieve::cli
