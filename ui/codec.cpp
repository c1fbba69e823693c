#include "ui/codec.h"

#include <QApplication>
#include <QFile>

namespace sieve::ui {

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text) { return text.toStdString(); }

QString sourceText(std::string_view bytes, Encoding e) { return fromUtf8(decode(bytes, e)); }

QString shownText(const ShownText& text) {
  QString shown;
  for (const ShownText::Piece& piece : text.pieces()) {
    if (piece.isFileName) {
      shown += QFile::decodeName(QByteArray(piece.bytes.data(), static_cast<qsizetype>(piece.bytes.size())));
    } else {
      shown += fromUtf8(piece.bytes);
    }
  }
  return shown;
}

QValidator::State EncodableValidator::validate(QString& input, int&) const {
  if (encode(toUtf8(input), encoding_())) return Acceptable;
  QApplication::beep();
  return Invalid;
}

}  // namespace sieve::ui
