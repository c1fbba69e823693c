// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: sieveline [FILE], --help, --version.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace sieve::ui {

struct CommandLine {
  enum class Action {
    kOpenWindow,  // with `file`, when one was given
    kPrintHelp,
    kPrintVersion,
    kUsageError,
  };
  Action action = Action::kOpenWindow;
  std::optional<QString> file;  // the file to open, made absolute
  QString text;                 // the help, the version line, or what is wrong
};

// Reads `arguments`, the program's path first. The help and the version win
// over anything else on the line, so they can be answered before the
// application object takes out Qt's own options (-platform, -style, ...);
// an error found then means nothing until the line is read again without
// those.
CommandLine readCommandLine(const QStringList& arguments);

}  // namespace sieve::ui
