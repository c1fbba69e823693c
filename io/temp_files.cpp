// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/temp_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace sieve::temp_files {
namespace {

// Enough for the outputs of one command; the signal handler reads the
// slots as they stand, so they are plain arrays, never allocated.
constexpr int kSlots = 16;

enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

Slot slots[kSlots];

// The signals whose default action ends the process and that a user, a
// terminal, a pipe or a timer sends; SIGKILL cannot be caught, and an
// unnamed output (see LineWriter) leaves nothing for it.
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

void removeAll(int sig) {
  for (Slot& s : slots) {
    if (s.state.load() == kHeld) ::unlink(s.path);
  }
  // SA_RESETHAND put the default action back: the signal ends the process.
  ::raise(sig);
}

}  // namespace

void removeOnSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeAll;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) {
    // A signal ignored at start stays ignored: nohup, or a shell's
    // background job, asked for it.
    struct sigaction before;
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  // A write past the file-size limit fails with EFBIG, an error like a full
  // disk, instead of ending the process with the temporary file left.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

int remember(const std::string& path) noexcept {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kHeld);
    return i;
  }
  return -1;
}

void forget(int slot) noexcept {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree);
}

HeldSignals::HeldSignals() noexcept {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kSignals) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HeldSignals::~HeldSignals() {
  const int err = errno;  // what the work meanwhile failed with
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  errno = err;
}

}  // namespace sieve::temp_files
