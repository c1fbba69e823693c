// SPDX-License-Identifier: GPL-3.0-or-later
// Failures of the text rules: a typed text that cannot be looked for in the
// source's encoding, and one that is no whole number.
#pragma once

#include <string>
#include <string_view>

#include "io/error.h"

namespace sieve {

// A text the user gave (a mark, the delete text) that has no form in the
// source's encoding, so it cannot be looked for.
class UnencodableText : public Error {
 public:
  UnencodableText(const std::string& text, std::string_view encoding);
};

// A text that is no whole number ("'%s' is not a valid integer value").
class ConversionError : public Error {
 public:
  explicit ConversionError(const std::string& text);
};

inline constexpr std::string_view kUnencodableText = "The text \"%1\" has no form in %2";
inline constexpr std::string_view kNotAnInteger = "'%1' is not a valid integer value";

}  // namespace sieve
