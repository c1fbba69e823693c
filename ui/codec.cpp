// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/codec.h"

#include <QApplication>
#include <QFile>

#include "l10n/translations.h"

namespace sieve::ui {

// Carries text between the engine's byte strings and Qt's strings, with UTF-8 as the form in
// between: source bytes and file names become UTF-8 first and then pass through fromUtf8.
QString fromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text) { return text.toStdString(); }

QString sourceText(std::string_view bytes, Encoding e) { return fromUtf8(decode(bytes, e)); }

QString shownText(const ShownText& text) {
  // File names as the file system's bytes read in the locale's encoding.
  return fromUtf8(l10n::shownBytes(text, [](const std::string& name) {
    return toUtf8(QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))));
  }));
}

QValidator::State EncodableValidator::validate(QString& input, int&) const {
  // The field's whole text is tried, not just the new character; on Invalid a QLineEdit keeps the
  // text it had.
  if (encode(toUtf8(input), encoding_())) return Acceptable;
  QApplication::beep();
  return Invalid;
}

}  // namespace sieve::ui
