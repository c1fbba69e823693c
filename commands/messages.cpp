// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/messages.h"

#include "text/paths.h"

namespace sieve {

ShownText fileTitle(const std::string& srcPath) {
  return ShownText(std::string(kFileTitlePrefix)).addFileName(fileNamePart(srcPath));
}

}  // namespace sieve
