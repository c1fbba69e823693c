// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/codec.h"

#include <QApplication>
#include <QFile>

#include "l10n/translations.h"

namespace sieve::ui {

QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text) { return text.toStdString(); }

QString sourceText(std::string_view bytes, Encoding e) { return fromUtf8(decode(bytes, e)); }

QString shownText(const ShownText& text) {
  // The wording in the user's language, the values set into it as they are.
  std::vector<std::string> values;
  for (const ShownText::Piece& piece : text.pieces()) {
    if (piece.kind == ShownText::Kind::fileName) {
      values.push_back(toUtf8(QFile::decodeName(
          QByteArray(piece.bytes.data(), static_cast<qsizetype>(piece.bytes.size())))));
    } else if (piece.kind == ShownText::Kind::value) {
      values.push_back(piece.bytes);
    }
  }
  return fromUtf8(fillIn(l10n::engineWording(text.wording()), values));
}

QValidator::State EncodableValidator::validate(QString& input, int&) const {
  if (encode(toUtf8(input), encoding_())) return Acceptable;
  QApplication::beep();
  return Invalid;
}

}  // namespace sieve::ui
