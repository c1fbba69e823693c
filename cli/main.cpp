// SPDX-License-Identifier: GPL-3.0-or-later
// sieveline-cli: the window's commands, run from a script on one file or
// many.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "cli/options.h"
#include "cli/run.h"
#include "cli/said.h"
#include "cli/terminal_text.h"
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

// A standard stream the tool was started without (">&-") gets /dev/null
// opened in its place, with `flags`, before anything else is opened: else
// the first file opened would take its number, and what is written to the
// stream would go into it. Returns whether it was closed.
bool reserveIfClosed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return false;
  const int null = ::open("/dev/null", flags | O_CLOEXEC);
  if (null >= 0 && null != fd) {
    ::dup2(null, fd);  // without O_CLOEXEC
    ::close(null);
  } else if (null == fd) {
    ::fcntl(fd, F_SETFD, 0);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sieve;
  // Standard output opened for reading only: a write to it fails, and is
  // said as the closed output it is (standardOutputWritable).
  reserveIfClosed(STDOUT_FILENO, O_RDONLY);
  reserveIfClosed(STDERR_FILENO, O_WRONLY);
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
  // find's statuses are grep's: 1 says that no session matched, so a
  // failure is 2.
  int failed = 1;
  try {
    const cli::Options options = cli::parseArguments(argc, argv);
    if (options.command == cli::Command::kFind) failed = 2;
    status = cli::run(options, out, stderr, ::isatty(STDERR_FILENO) == 1);
  } catch (const std::bad_alloc&) {
    // Out of memory outside a file's run (the parser); a run reports its own.
    std::fflush(out);
    cli::sayError(stderr, cli::failureText(IoError(io_code::kOutOfMemory)));
    status = failed;
  } catch (const cli::UsageError& e) {
    std::fflush(out);
    const std::string help = e.command()
                                 ? "sieveline-cli " + cli::commandName(*e.command()) + " --help"
                                 : "sieveline-cli --help";
    cli::sayError(stderr, e.what());
    const std::string tryHelp =
        cli::said(QT_TRANSLATE_NOOP("Cli", "Try '%1' for more information."), {help});
    std::fprintf(stderr, "%s\n", withControlsEscaped(tryHelp).c_str());
    status = 2;
  }
  // A listing or a view that did not reach standard output (a full disk,
  // a closed pipe) is a failure like any other write, with its own error;
  // for find also when no session matched.
  errno = 0;
  const bool flushed = std::fflush(out) == 0;
  const int flushError = errno;
  const bool noFailureYet = status != failed && status != 2;
  if ((!flushed || std::ferror(out)) && noFailureYet) {
    const int err = out != stdout && sink.error != 0 ? sink.error
                    : flushError != 0                ? flushError
                                                     : EIO;
    cli::sayError(stderr, !cli::standardOutputWritable()
                              ? cli::closedOutputText()
                              : cli::failureText(IoError(ioCodeFromErrno(err))));
    status = failed;
  }
  return status;
}
