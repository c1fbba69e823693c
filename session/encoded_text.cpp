// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/encoded_text.h"

#include <memory>
#include <optional>

#include "text/encoding.h"
#include "text/matcher.h"
#include "text/text_errors.h"

namespace sieve {

std::string encoded(const WorkingState& st, const std::string& text) {
  std::optional<std::string> bytes = encode(text, st.encoding);
  if (!bytes) throw UnencodableText(text, encodingName(st.encoding));
  return std::move(*bytes);
}

StopTest stopTestFor(const WorkingState& st) {
  if (st.marksAreRegex && !st.endMark.empty()) {
    return StopTest({}, st.encoding,
                    std::make_shared<TermTest>(TermTest::markPattern(st.endMark, st.encoding)));
  }
  return StopTest(encoded(st, st.endMark), st.encoding);
}

}  // namespace sieve
