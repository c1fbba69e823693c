// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files that the process must not leave behind, even when a signal
// ends it: the new outputs before they are renamed into place.
#pragma once

#include <signal.h>

#include <string>

namespace sieve::temp_files {

// From now on SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1
// and SIGUSR2 remove every registered file and then end the process as the
// signal's default action would; those ignored when it is called stay
// ignored. SIGXFSZ is ignored, so that a write past the file-size limit
// fails (EFBIG). Front ends call it once at start.
void removeOnSignals();

// Registers `path` for removal by a signal. Returns a slot for forget(), or
// -1 when every slot is taken (the file is then removed on failures as
// usual, only not by a signal). Safe to call while signals arrive.
int remember(const std::string& path) noexcept;
// The file in `slot` was renamed or removed: a signal leaves it alone.
void forget(int slot) noexcept;

// While one lives, the signals that remove the files are held back (and
// come when it ends): a file made and then registered meanwhile cannot be
// left behind by a signal that comes between the two.
class HeldSignals {
 public:
  HeldSignals() noexcept;
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

}  // namespace sieve::temp_files
