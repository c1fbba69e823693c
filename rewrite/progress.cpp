/*
 * Sets window titles built from a prefix and a file name, and touches the progress title only when
 * the percentage differs from the one last shown.
 */
#include "rewrite/progress.h"

#include "session/paths.h"
#include "session/text_ops.h"
#include "session/texts.h"

namespace sieve {

void ProgressCaption::show(int64_t percent) {
  if (percent == shown_) return;
  shown_ = percent;
  win_.setTitle(ShownText(std::string(kProgressPrefix))
                    .addFileName(fileName_)
                    .add(std::string(kProgressSeparator) + decimal(percent) + "%"));
}

ShownText fileTitle(const std::string& srcPath) {
  return ShownText(std::string(kFileTitlePrefix)).addFileName(fileNamePart(srcPath));
}

}  // namespace sieve
