// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "commands/commands.h"
#include "presets/precedence.h"
#include "session/source.h"
#include "text/paths.h"

namespace sieve {

std::optional<RememberedPreset> presetToRemember(const WorkingState& st) {
  if (st.source.srcPath.empty()) return std::nullopt;
  RememberedPreset preset;
  preset.fileName = fileNamePart(sourceName(st));
  preset.startMark = st.settings.startMark;
  preset.endMark = st.settings.endMark;
  preset.offset = st.settings.offsetField.now();
  preset.regex = st.settings.marksAreRegex;
  if (st.settings.encodingChoice.kind == EncodingChoice::Kind::kFixed) {
    preset.encoding = st.settings.encodingChoice.encoding;
  }
  return preset;
}

void rememberMarks(WorkingState& st, const RememberedPreset& preset) {
  rememberPreset(userPresetFile(), preset);
  // The next choice applies the file as it is now. Its problems were told
  // when it was first read.
  st.settings.presets = std::make_shared<const PresetBook>(loadPresets(PresetSources{}));
}

}  // namespace sieve
