// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli: the window's commands, run from a script on one file or
// many.

#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "cli/options.h"
#include "cli/run.h"
#include "cli/said.h"
#include "commands/messages.h"
#include "io/error.h"
#include "io/temp_files.h"
#include "l10n/translations.h"
#include "text/escaped.h"

namespace {

// Standard output, through a stream that keeps the error of its first failed
// write: a later flush with nothing left to write, or anything else
// meanwhile, would not tell it again.
struct StandardOutput {
  int fd = STDOUT_FILENO;
  int error = 0;

  static ssize_t write(void* cookie, const char* bytes, size_t n) {
    auto* self = static_cast<StandardOutput*>(cookie);
    size_t done = 0;
    while (done < n) {
      const ssize_t k = ::write(self->fd, bytes + done, n - done);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        if (self->error == 0) self->error = k < 0 ? errno : EIO;
        return 0;  // the stream's error, as a stream over a file sets it
      }
      done += static_cast<size_t>(k);
    }
    return static_cast<ssize_t>(done);
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace sieve;
  temp_files::removeOnSignals();
  l10n::loadForLocale();
  static StandardOutput sink;
  cookie_io_functions_t io{};
  io.write = StandardOutput::write;
  std::FILE* out = ::fopencookie(&sink, "w", io);
  if (out == nullptr) out = stdout;
  // Buffered as the C library buffers standard output.
  std::setvbuf(out, nullptr, ::isatty(STDOUT_FILENO) == 1 ? _IOLBF : _IOFBF, BUFSIZ);
  int status = 0;
  try {
    status = cli::run(cli::parseArguments(argc, argv), out, stderr, ::isatty(STDERR_FILENO) == 1);
  } catch (const std::bad_alloc&) {
    // Out of memory outside a file's run (the parser); a run reports its own.
    std::fflush(out);
    std::fprintf(stderr, "sieveline-cli: %s\n",
                 errorBoxText(l10n::engineWording(ioErrorMessage(io_code::kOutOfMemory))).c_str());
    status = 1;
  } catch (const cli::UsageError& e) {
    std::fflush(out);
    const std::string help = e.command()
                                 ? "sieveline-cli " + cli::commandName(*e.command()) + " --help"
                                 : "sieveline-cli --help";
    const std::string tryHelp =
        cli::said(QT_TRANSLATE_NOOP("Cli", "Try '%1' for more information."), {help});
    std::fprintf(stderr, "sieveline-cli: %s\n%s\n", withControlsEscaped(e.what()).c_str(),
                 withControlsEscaped(tryHelp).c_str());
    status = 2;
  }
  // A listing or a view that did not reach standard output (a full disk,
  // a closed pipe) is a failure like any other write, with its own error.
  errno = 0;
  const bool flushed = std::fflush(out) == 0;
  const int flushError = errno;
  if ((!flushed || std::ferror(out)) && status == 0) {
    const int err = out != stdout && sink.error != 0 ? sink.error
                    : flushError != 0                ? flushError
                                                     : EIO;
    const std::string text = errorBoxText(l10n::errorMessage(IoError(ioCodeFromErrno(err))));
    std::fprintf(stderr, "sieveline-cli: %s\n", text.c_str());
    status = 1;
  }
  return status;
}
