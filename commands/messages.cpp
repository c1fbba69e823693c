// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/messages.h"

#include "text/paths.h"

namespace sieve {

ShownText fileTitle(const std::string& srcPath) {
  return ShownText(std::string(kFileTitlePrefix)).addFileName(fileNamePart(srcPath));
}

std::string errorBoxText(const std::string& message) {
  // The cast keeps a last byte of 0x80 or more, as UTF-8 text can end in, above 0x2E where char is
  // signed; "done!" ends in 0x21 and stays as it is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) {
    return message + ".";
  }
  return message;
}

ShownText noticeText(Notice which) {
  struct Row {
    Notice notice;
    std::string_view text;
  };
  static constexpr Row kTexts[] = {
      {Notice::kNoStartMark, notice::kNoStartMark},
      {Notice::kFirstSession, notice::kFirstSession},
      {Notice::kLastSession, notice::kLastSession},
      {Notice::kNoSuchSession, notice::kNoSuchSession},
      {Notice::kNothingToDelete, notice::kNothingToDelete},
  };
  for (const Row& r : kTexts) {
    if (r.notice == which) return ShownText(std::string(r.text)).asNotice(which);
  }
  // Reached by kNone and by a notice with no row in kTexts: a new one needs its row there, or its
  // text is a default ShownText.
  return ShownText();
}

}  // namespace sieve
