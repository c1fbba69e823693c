// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_errors.h"

namespace sieve {

// Both constructors pass Error a message pattern and its values, in the order of %1 and %2.
UnencodableText::UnencodableText(const std::string& text, std::string_view encoding)
    : Error(std::string(kUnencodableText), {text, std::string(encoding)}) {}

ConversionError::ConversionError(const std::string& text)
    : Error(std::string(kNotAnInteger), {text}) {}

}  // namespace sieve
