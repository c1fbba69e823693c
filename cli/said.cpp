// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/said.h"

#include "commands/messages.h"
#include "io/error.h"
#include "l10n/translations.h"
#include "text/escaped.h"

namespace sieve::cli {

std::string said(std::string_view text, const std::vector<std::string>& values) {
  // The lookup comes first, since its key is the text with %1 still in it; the values then go in
  // untranslated.
  return fillIn(l10n::translateUtf8("Cli", text), values);
}

void sayError(std::FILE* err, std::string_view text, std::string_view where) {
  std::string line = "sieveline-cli: ";
  if (!where.empty()) {
    line += where;
    line += ": ";
  }
  line += text;
  // Escaping comes before the line end is added, which is itself a control; `where` is escaped
  // along with the text.
  line = withControlsEscaped(line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), err);
}

void sayWarning(std::FILE* err, std::string_view text) { sayError(err, text, "warning"); }

std::string closedOutputText() {
  return said(QT_TRANSLATE_NOOP("Cli", "Standard output is closed."));
}

std::string failureText(const Error& e) { return errorBoxText(l10n::errorMessage(e)); }

}  // namespace sieve::cli
