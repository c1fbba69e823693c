// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/encoded_text.h"

#include <memory>
#include <optional>

#include "text/encoding.h"
#include "text/matcher.h"
#include "text/text_errors.h"

namespace sieve {

std::string encoded(const WorkingState& st, const std::string& text) {
  std::optional<std::string> bytes = encode(text, st.settings.encoding);
  if (!bytes) throw UnencodableText(text, encodingName(st.settings.encoding));
  // Returning `*bytes` without the move would copy the string out of the optional.
  return std::move(*bytes);
}

StopTest stopTestFor(const WorkingState& st) {
  // An empty mark takes the literal path even when marks are patterns, since an empty regular
  // expression matches every line.
  if (st.settings.marksAreRegex && !st.settings.endMark.empty()) {
    // The mark is handed over as typed, along with the encoding; encoded() is only called for
    // literal marks.
    return StopTest({}, st.settings.encoding,
                    std::make_shared<TermTest>(
                        TermTest::markPattern(st.settings.endMark, st.settings.encoding)));
  }
  return StopTest(encoded(st, st.settings.endMark), st.settings.encoding);
}

}  // namespace sieve
