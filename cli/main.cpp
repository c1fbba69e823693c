// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli: the window's commands, run from a script on one file or
// many.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "cli/options.h"
#include "cli/run.h"
#include "cli/said.h"
#include "io/error.h"
#include "commands/messages.h"
#include "io/temp_files.h"
#include "l10n/translations.h"

int main(int argc, char** argv) {
  using namespace sieve;
  temp_files::removeOnSignals();
  l10n::loadForLocale();
  int status = 0;
  try {
    status = cli::run(cli::parseArguments(argc, argv), stdout, stderr,
                      ::isatty(STDERR_FILENO) == 1);
  } catch (const std::bad_alloc&) {
    // Out of memory outside a file's run (the parser); a run reports its own.
    std::fflush(stdout);
    std::fprintf(stderr, "sieveline-cli: %s\n",
                 errorBoxText(l10n::engineWording(ioErrorMessage(io_code::kOutOfMemory))).c_str());
    status = 1;
  } catch (const cli::UsageError& e) {
    std::fflush(stdout);
    const std::string help = e.command() ? "sieveline-cli " + cli::commandName(*e.command()) +
                                               " --help"
                                         : "sieveline-cli --help";
    const std::string tryHelp =
        cli::said(QT_TRANSLATE_NOOP("Cli", "Try '%1' for more information."), {help});
    std::fprintf(stderr, "sieveline-cli: %s\n%s\n", e.what(), tryHelp.c_str());
    status = 2;
  }
  // A listing or a view that did not reach standard output (a full disk,
  // a closed pipe) is a failure like any other write.
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
    const std::string text =
        errorBoxText(l10n::errorMessage(IoError(ioCodeFromErrno(errno ? errno : EIO))));
    std::fprintf(stderr, "sieveline-cli: %s\n", text.c_str());
    status = 1;
  }
  return status;
}
