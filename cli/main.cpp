// sieveline-cli: the window's commands, run from a script on one file.

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/batch_window.h"
#include "cli/codec.h"
#include "cli/options.h"
#include "cli/run.h"
#include "io/error.h"
#include "commands/state.h"

int main(int argc, char** argv) {
  using namespace sieve;
  WorkingState st;
  cli::BatchWindow win(stdout, stderr, ::isatty(STDERR_FILENO) == 1);
  int status = 0;
  try {
    status = cli::run(cli::parseArguments(argc, argv), st, win);
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "sieveline-cli: %s\nTry 'sieveline-cli --help' for more information.\n",
                 e.what());
    status = 2;
  } catch (const Error& e) {
    // The new files the command was writing are dropped; their paths keep
    // what they held.
    st.discardOutputs();
    win.endProgress();
    std::fflush(stdout);
    const std::string text = cli::fromWindows1251(errorBoxText(e.message()));
    std::fputs("sieveline-cli: ", stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    status = 1;
  }
  // A listing or a view that did not reach standard output (a full disk,
  // a closed pipe) is a failure like any other write.
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
    const std::string text = errorBoxText(ioErrorMessage(ioCodeFromErrno(errno ? errno : EIO)));
    std::fprintf(stderr, "sieveline-cli: %s\n", text.c_str());
    status = 1;
  }
  return status;
}
