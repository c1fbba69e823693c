#include "ui/codec.h"

#include <QApplication>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace sieve::ui {
namespace {

constexpr const char* kCodec = "windows-1251";

}  // namespace

QString fromCp1251(std::string_view bytes) {
  QStringDecoder decoder(kCodec);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toCp1251(const QString& text) {
  QStringEncoder encoder(kCodec);
  const QByteArray bytes = encoder.encode(text);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool hasCp1251Form(const QString& text) {
  QStringEncoder encoder(kCodec);
  const QByteArray bytes = encoder.encode(text);  // the encoding runs here
  return !encoder.hasError();
}

QString shownText(const ShownText& text) {
  QString shown;
  for (const ShownText::Piece& piece : text.pieces()) {
    if (piece.isFileName) {
      shown += QFile::decodeName(QByteArray(piece.bytes.data(), static_cast<qsizetype>(piece.bytes.size())));
    } else {
      shown += fromCp1251(piece.bytes);
    }
  }
  return shown;
}

QValidator::State Cp1251Validator::validate(QString& input, int&) const {
  if (hasCp1251Form(input)) return Acceptable;
  QApplication::beep();
  return Invalid;
}

}  // namespace sieve::ui
