// SPDX-License-Identifier: GPL-3.0-or-later
// Text at the window's edge: the engine speaks UTF-8 for what the user types
// and reads, and the source's own bytes for the session view; the controls
// speak Unicode.
#pragma once

#include <QString>
#include <QValidator>
#include <functional>
#include <string>
#include <string_view>

#include "session/window.h"
#include "text/encoding.h"

namespace sieve::ui {

QString fromUtf8(std::string_view utf8);
std::string toUtf8(const QString& text);

// Bytes of a source in `e`, as the view shows them (U+FFFD for bytes that
// are no character of `e`).
QString sourceText(std::string_view bytes, Encoding e);

// A shown text decoded piece by piece: text pieces from UTF-8, file names
// from the file system's encoding.
QString shownText(const ShownText& text);

// Refuses, with a beep, any edit of a field that would put into it a
// character with no form in the source's encoding (which `encoding` tells,
// as it is in effect at the edit), so what the user sees is always what the
// engine can look for.
class EncodableValidator : public QValidator {
 public:
  EncodableValidator(std::function<Encoding()> encoding, QObject* parent)
      : QValidator(parent), encoding_(std::move(encoding)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<Encoding()> encoding_;
};

}  // namespace sieve::ui
