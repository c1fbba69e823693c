#include "cli/batch_window.h"

#include "commands/texts.h"

namespace sieve::cli {
namespace {

constexpr NoticeRule kNotices[] = {
    {notice::kNoStartMark, NoticeKind::kNoMark},
    {notice::kNothingToDelete, NoticeKind::kUsage},
    {notice::kNoSuchSession, NoticeKind::kFailure},
    {notice::kFirstSession, NoticeKind::kFailure},
    {notice::kLastSession, NoticeKind::kFailure},
};

void writeLine(std::FILE* f, std::string_view bytes) {
  // An empty view may hold no pointer at all, which fwrite must not get.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fputc('\n', f);
}

}  // namespace

const NoticeRule* findNotice(std::string_view message) {
  for (const NoticeRule& n : kNotices) {
    if (n.text == message) return &n;
  }
  return nullptr;
}

void BatchWindow::appendViewLine(std::string_view line) {
  if (!printing_) return;
  if (!decoder_) {
    writeLine(out_, line);
    return;
  }
  std::string utf8;
  decoder_->feed(line, utf8);
  decoder_->finish(utf8);
  writeLine(out_, utf8);
}

void BatchWindow::appendViewPiece(std::string_view piece) {
  if (!printing_) return;
  if (!decoder_) {
    std::fwrite(piece.data(), 1, piece.size(), out_);
    return;
  }
  std::string utf8;
  decoder_->feed(piece, utf8);
  std::fwrite(utf8.data(), 1, utf8.size(), out_);
}

void BatchWindow::showMessage(const ShownText& message) {
  endProgress();
  if (const NoticeRule* n = findNotice(message.raw())) {
    if (notice_ == nullptr) notice_ = n;
    printing_ = false;  // what the view gains after a notice is no result
    return;
  }
  writeLine(out_, message.raw());  // text and file names alike in UTF-8
}

}  // namespace sieve::cli
