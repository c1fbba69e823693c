#include "cli/batch_window.h"

#include "cli/codec.h"
#include "commands/texts.h"

namespace sieve::cli {
namespace {

constexpr NoticeRule kNotices[] = {
    {notice::kNoStartMark, NoticeKind::kUsage},
    {notice::kNothingToDelete, NoticeKind::kUsage},
    {notice::kNoSuchSession, NoticeKind::kFailure},
    {notice::kFirstSession, NoticeKind::kFailure},
    {notice::kLastSession, NoticeKind::kFailure},
};

bool isProgressCaption(const ShownText& title) {
  const auto& pieces = title.pieces();
  return !pieces.empty() && !pieces.front().isFileName && pieces.front().bytes == kProgressPrefix;
}

void writeLine(std::FILE* f, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fputc('\n', f);
}

}  // namespace

const NoticeRule* findNotice(std::string_view message) {
  for (const NoticeRule& n : kNotices) {
    if (n.text == message) return &n;
  }
  return nullptr;
}

void BatchWindow::endProgress() {
  if (!progressShown_) return;
  std::fputc('\n', err_);
  std::fflush(err_);
  progressShown_ = false;
}

void BatchWindow::appendViewLine(std::string_view line) {
  if (printing_) writeLine(out_, line);
}

void BatchWindow::appendViewPiece(std::string_view piece) {
  if (printing_) std::fwrite(piece.data(), 1, piece.size(), out_);
}

void BatchWindow::setTitle(const ShownText& title) {
  if (!isProgressCaption(title)) {
    endProgress();
    return;
  }
  if (!drawProgress_) return;
  // Each caption is at least as long as the one before, so it covers it.
  std::fputc('\r', err_);
  std::fputs(toLocal(title).c_str(), err_);
  std::fflush(err_);
  progressShown_ = true;
}

void BatchWindow::showMessage(const ShownText& message) {
  endProgress();
  if (const NoticeRule* n = findNotice(message.raw())) {
    if (notice_ == nullptr) notice_ = n;
    printing_ = false;  // what the view gains after a notice is no result
    return;
  }
  writeLine(out_, toLocal(message));
}

}  // namespace sieve::cli
