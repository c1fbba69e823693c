// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_window.h"

#include "commands/messages.h"
#include "l10n/translations.h"
#include "text/escaped.h"

namespace sieve::cli {
namespace {

// An empty view may come as a view of no bytes at all, whose data() is null,
// which fwrite must never be given.
void writeBytes(std::FILE* f, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
}

void writeLine(std::FILE* f, std::string_view bytes) {
  writeBytes(f, bytes);
  std::fputc('\n', f);
}

}  // namespace

NoticeKind kindOf(Notice notice) {
  switch (notice) {
    case Notice::noStartMark: return NoticeKind::kNoMark;
    case Notice::nothingToDelete: return NoticeKind::kUsage;
    default: return NoticeKind::kFailure;
  }
}

void BatchWindow::appendViewLine(std::string_view line) {
  if (!printing_) return;
  appendViewPiece(line);
  if (decoder_) {
    // A character cut by the line's end is no character: U+FFFD.
    std::string tail;
    decoder_->finish(tail);
    writeBytes(out_, tail);
  }
  std::fputc('\n', out_);
}

void BatchWindow::appendViewPiece(std::string_view piece) {
  if (!printing_) return;
  if (!decoder_) {
    writeBytes(out_, piece);
    return;
  }
  std::string utf8;
  decoder_->feed(piece, utf8);
  writeBytes(out_, utf8);
}

void BatchWindow::showMessage(const ShownText& message) {
  endProgress();
  if (message.notice() != Notice::none) {
    if (notice_ == Notice::none) notice_ = message.notice();
    printing_ = false;  // what the view gains after a notice is no result
    return;
  }
  writeLine(out_, l10n::shownBytes(message));  // text and file names alike in UTF-8
}

void BatchWindow::showWarning(const ShownText& warning) {
  endProgress();
  std::fflush(out_);  // in order with the results on a shared terminal
  writeWarning(err_, l10n::shownBytes(warning));
}

void writeWarning(std::FILE* err, std::string_view text) {
  std::fputs("sieveline-cli: warning: ", err);
  writeLine(err, withControlsEscaped(text));
}

}  // namespace sieve::cli
