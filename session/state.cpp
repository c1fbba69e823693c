// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/state.h"

#include "io/invariant.h"

namespace sieve {

void SessionTable::set(int64_t slot, int64_t line) {
  // A slot below 0 would read as a huge index, and the table would grow to
  // it; a line number is never below 0 (slot 0 holds 0).
  SIEVE_INVARIANT(slot >= 0 && line >= 0);
  const size_t index = static_cast<size_t>(slot);
  if (index == slots_.size()) {
    slots_.push_back(line);  // the scan's usual step
    return;
  }
  if (index > slots_.size()) slots_.growTo(index + 1, 0);
  slots_[index] = line;
  SIEVE_INVARIANT(slots_.size() > index);  // grown to hold it, and never shrunk
}

void putTableBack(WorkingState& st, ScannedTable&& aside) {
  st.table = std::move(aside);
  if (st.source.srcFile.isOpen()) st.source.srcFile.close();
}

}  // namespace sieve
