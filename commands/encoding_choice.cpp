// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commands.h"
#include "session/source.h"

namespace sieve {

void chooseEncoding(WorkingState& st, Window& win, EncodingChoice choice) {
  st.settings.encodingChoice = choice;
  // Before any file is chosen there is nothing to detect: with "auto" the
  // encoding in effect stays the one a source without evidence gets.
  if (st.source.srcPath.empty()) {
    st.settings.unsupportedEncoding.clear();
    st.settings.encoding =
        choice.kind == EncodingChoice::Kind::kFixed ? choice.encoding : Encoding::kWindows1251;
  } else {
    settleEncoding(st);
  }
  win.redrawView();
}

}  // namespace sieve
