/*
 * Converts text between the locale's encoding and Windows-1251 by way of Qt's UTF-16 strings,
 * refusing on the way in what has no exact form there.
 */
#include "cli/codec.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace sieve::cli {
namespace {

constexpr const char* kCodePage = "windows-1251";

QByteArrayView view(std::string_view s) {
  return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

std::string bytes(const QByteArray& a) { return std::string(a.constData(), static_cast<size_t>(a.size())); }

}  // namespace

std::optional<std::string> toWindows1251(std::string_view text) {
  // Stateless makes a character cut off at the end of the text an error; otherwise the decoder
  // would hold it for a next call.
  QStringDecoder fromLocal(QStringDecoder::System, QStringDecoder::Flag::Stateless);
  // The decoder's call returns a proxy and the work is done when that becomes a QString, so
  // hasError() has to be asked after this line.
  const QString unicode = fromLocal(view(text));
  if (fromLocal.hasError()) return std::nullopt;
  QStringEncoder to1251(kCodePage, QStringEncoder::Flag::Stateless);
  const QByteArray encoded = to1251(unicode);
  if (to1251.hasError()) return std::nullopt;
  return bytes(encoded);
}

std::string fromWindows1251(std::string_view bytes1251) {
  QStringDecoder from1251(kCodePage, QStringDecoder::Flag::Stateless);
  QStringEncoder toLocal(QStringEncoder::System, QStringEncoder::Flag::Stateless);
  return bytes(toLocal(QString(from1251(view(bytes1251)))));
}

std::string toLocal(const ShownText& text) {
  std::string out;
  for (const ShownText::Piece& p : text.pieces()) {
    out += p.isFileName ? p.bytes : fromWindows1251(p.bytes);
  }
  return out;
}

}  // namespace sieve::cli
