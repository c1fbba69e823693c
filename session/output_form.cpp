// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/output_form.h"

#include <cstring>

#include "session/source.h"
#include "text/transcode.h"

namespace sieve {

// Settles the form of the outputs by asking three layers in turn and taking the first that holds a
// value: the explicit choice, the applied preset, then the defaults. outputFormFor joins both
// answers, and only when the source's line ends are kept does it open the source, with a reader of
// its own, to find the fallback ending.
LineEnds lineEndsInEffect(const WorkingState& st) {
  if (st.settings.outputGiven.lineEnds) return *st.settings.outputGiven.lineEnds;
  if (st.settings.appliedPreset && st.settings.appliedPreset->lineEnds)
    return *st.settings.appliedPreset->lineEnds;
  return st.settings.outputDefaults.lineEnds.value_or(LineEnds::kCrLf);
}

Encoding outputEncodingInEffect(const WorkingState& st) {
  if (st.settings.outputGiven.encoding) return *st.settings.outputGiven.encoding;
  if (st.settings.appliedPreset && st.settings.appliedPreset->outputEncoding)
    return *st.settings.appliedPreset->outputEncoding;
  // With no default encoding either, the source's own is used, and conversionBetween is then given
  // the same encoding twice.
  return st.settings.outputDefaults.encoding.value_or(st.settings.encoding);
}

LineEnd firstLineEnding(LineReader& in) {
  char before = 0;  // the last byte of the blocks passed
  for (;;) {
    std::string_view b = in.buffered();
    if (b.empty()) {
      if (in.fill() == 0) return LineEnd::kNone;
      b = in.buffered();
    }
    if (const void* lf = std::memchr(b.data(), '\n', b.size())) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - b.data());
      // An LF at index 0 keeps the `before` of the previous block, so a CR LF split across two
      // blocks is still seen as CR LF.
      if (at > 0) before = b[at - 1];
      return before == '\r' ? LineEnd::kCrLf : LineEnd::kLf;
    }
    before = b.back();
    in.consume(b.size());
  }
}

OutputForm outputFormFor(WorkingState& st) {
  OutputForm form;
  form.ends = lineEndsInEffect(st);
  form.conversion = conversionBetween(st.settings.encoding, outputEncodingInEffect(st));
  if (form.ends == LineEnds::kSource) {
    LineReader in;
    in.open(st.source.srcPath);
    const LineEnd first = firstLineEnding(in);
    form.fallback = first == LineEnd::kNone ? LineEnd::kCrLf : first;
  }
  return form;
}

}  // namespace sieve
