// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/state.h"

namespace sieve {

void SessionTable::set(int64_t slot, int64_t line) {
  const size_t index = static_cast<size_t>(slot);
  if (index == slots_.size()) {
    slots_.push_back(line);  // the scan's usual step
    return;
  }
  if (index > slots_.size()) slots_.growTo(index + 1, 0);
  slots_[index] = line;
}

}  // namespace sieve
