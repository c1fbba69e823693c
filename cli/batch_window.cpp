#include "cli/batch_window.h"

#include "cli/codec.h"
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

const NoticeRule* findNotice(std::string_view message) {
  for (const NoticeRule& n : kNotices) {
    if (n.text == message) return &n;
  }
  return nullptr;
}

void BatchWindow::appendViewLine(std::string_view line) {
  if (printing_) writeLine(out_, line);
}

void BatchWindow::appendViewPiece(std::string_view piece) {
  if (printing_) writeBytes(out_, piece);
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
