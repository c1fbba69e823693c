// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "commands/commands.h"
#include "presets/precedence.h"
#include "session/source.h"
#include "text/paths.h"

namespace sieve {

std::optional<RememberedPreset> presetToRemember(const WorkingState& st, Window& win) {
  if (st.srcPath.empty()) return std::nullopt;
  RememberedPreset preset;
  preset.fileName = fileNamePart(sourceName(st));
  preset.startMark = st.startMark;
  preset.endMark = st.endMark;
  preset.offset = win.offsetValue();
  preset.regex = st.marksAreRegex;
  if (st.encodingChoice.kind == EncodingChoice::Kind::kFixed) {
    preset.encoding = st.encodingChoice.encoding;
  }
  return preset;
}

void rememberMarks(WorkingState& st, const RememberedPreset& preset) {
  rememberPreset(userPresetFile(), preset);
  // The next choice applies the file as it is now. Its problems were told
  // when it was first read.
  st.presets = std::make_shared<const PresetBook>(loadPresets(PresetSources{}));
}

}  // namespace sieve
