// Text at the window's edge: the engine speaks Windows-1251 bytes, the
// controls speak Unicode.
#pragma once

#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

#include "commands/window.h"

namespace sieve::ui {

QString fromCp1251(std::string_view bytes);
std::string toCp1251(const QString& text);

// True when every character of `text` has a Windows-1251 byte.
bool hasCp1251Form(const QString& text);

// A shown text decoded piece by piece: text pieces from Windows-1251, file
// names from the file system's encoding.
QString shownText(const ShownText& text);

// Refuses, with a beep, any edit of a field that would put into it a
// character with no Windows-1251 byte, so what the user sees is always what
// the engine gets.
class Cp1251Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace sieve::ui
