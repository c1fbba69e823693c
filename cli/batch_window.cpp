// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_window.h"

#include "cli/said.h"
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
    case Notice::kNoStartMark: return NoticeKind::kNoMark;
    case Notice::kNothingToDelete: return NoticeKind::kUsage;
    default: return NoticeKind::kFailure;
  }
}

std::string toolNoticeText(Notice notice) {
  switch (notice) {
    case Notice::kNoStartMark:
      return said(QT_TRANSLATE_NOOP("Cli", "no start mark: give --start MARK"));
    case Notice::kNothingToDelete:
      return said(QT_TRANSLATE_NOOP("Cli", "nothing to delete: give --text, --empty or --spaces"));
    default: return l10n::engineWording(sieve::noticeText(notice).raw());
  }
}

namespace {

// The values and file names of `message`, in order.
std::vector<std::string> valuesOf(const ShownText& message) {
  std::vector<std::string> values;
  for (const ShownText::Piece& p : message.pieces()) {
    if (p.kind != ShownText::Kind::kWording) values.push_back(p.bytes);
  }
  return values;
}

}  // namespace

std::string BatchWindow::closingMessage(const ShownText& message) {
  const std::vector<std::string> values = valuesOf(message);
  switch (message.closing()) {
    case Closing::kCleanedCopy: return cleanedMessage(message);
    case Closing::kExported:
      if (!onStandardOutput_) break;
      return said(
          QT_TRANSLATE_NOOP(
              "Cli", "File \"%1\" was successfully filtered and written to standard output !!!"),
          {values[0]});
    case Closing::kExportedSome:
      if (!onStandardOutput_) break;
      return said(QT_TRANSLATE_NOOP(
                      "Cli", "File \"%1\": %2 of %3 sessions were written to standard output !!!"),
                  {values[0], values[1], values[2]});
    case Closing::kNone: break;
  }
  return l10n::shownBytes(message);  // text and file names alike in UTF-8
}

std::string BatchWindow::cleanedMessage(const ShownText& message) {
  const std::vector<std::string> values = valuesOf(message);
  std::vector<std::string> what;
  if (!values[1].empty()) {
    what.push_back(said(QT_TRANSLATE_NOOP("Cli", "the lines containing \"%1\""), {values[1]}));
  }
  if (criteria_.dropEmpty) what.push_back(said(QT_TRANSLATE_NOOP("Cli", "the empty lines")));
  if (criteria_.dropBlank) {
    what.push_back(said(QT_TRANSLATE_NOOP("Cli", "the lines of spaces")));
  }
  std::string list;
  for (size_t i = 0; i < what.size(); ++i) {
    if (i > 0) list += i + 1 == what.size() ? said(QT_TRANSLATE_NOOP("Cli", " and ")) : ", ";
    list += what[i];
  }
  if (onStandardOutput_) {
    return said(QT_TRANSLATE_NOOP("Cli", "Left out of the copy of \"%1\" on standard output: %2."),
                {values[0], list});
  }
  return said(QT_TRANSLATE_NOOP("Cli", "Left out of \"%1\", a copy of \"%2\": %3."),
              {values[2], values[0], list});
}

void BatchWindow::appendViewLine(std::string_view line) {
  if (!printing_) return;
  appendViewPiece(line);
  if (decoder_) {
    // A character cut by the line's end is no character: U+FFFD.
    std::string tail;
    decoder_->finish(tail);
    putConverted(tail);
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
  putConverted(utf8);
}

void BatchWindow::putConverted(const std::string& utf8) {
  if (viewEncoding_ == Encoding::kUtf8 || utf8.empty()) {
    writeBytes(out_, utf8);
    return;
  }
  if (const std::optional<std::string> whole = encode(utf8, viewEncoding_)) {
    writeBytes(out_, *whole);
    return;
  }
  // A character at a time, "?" for one the terminal's set lacks.
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    const std::optional<std::string> c = encode(utf8.substr(i, n), viewEncoding_);
    writeBytes(out_, c ? *c : std::string("?"));
    i += n;
  }
}

void BatchWindow::showMessage(const ShownText& message) {
  endProgress();
  if (message.notice() != Notice::kNone) {
    if (notice_ == Notice::kNone) notice_ = message.notice();
    printing_ = false;  // what the view gains after a notice is no result
    return;
  }
  // The cleaned copy's closing message, whose values are the source's
  // name, the delete text and the copy's name: the window's words, which
  // the tool puts in its own; so are the export's to standard output.
  // A file name or a template may hold terminal controls: escaped as in the
  // errors.
  writeLine(out_, withControlsEscaped(closingMessage(message)));
}

void BatchWindow::showWarning(const ShownText& warning) {
  endProgress();
  std::fflush(out_);  // in order with the results on a shared terminal
  writeWarning(err_, l10n::shownBytes(warning));
}

void writeWarning(std::FILE* err, std::string_view text) { sayWarning(err, text); }

}  // namespace sieve::cli
