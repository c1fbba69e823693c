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

TableSnapshot setTableAside(const WorkingState& st) {
  return {st.sessStart, st.resume,     st.lineNo,  st.lineEnd,     st.sessTotal,  st.sessNum,
          st.nextSlot,  st.lineOffset, st.curLine, st.scannedPath, st.scannedFile};
}

void putTableBack(WorkingState& st, TableSnapshot&& aside) {
  st.sessStart = std::move(aside.sessStart);
  st.resume = std::move(aside.resume);
  st.lineNo = aside.lineNo;
  st.lineEnd = aside.lineEnd;
  st.sessTotal = aside.sessTotal;
  st.sessNum = aside.sessNum;
  st.nextSlot = aside.nextSlot;
  st.lineOffset = aside.lineOffset;
  st.curLine = std::move(aside.curLine);
  st.scannedPath = std::move(aside.scannedPath);
  st.scannedFile = aside.scannedFile;
  if (st.srcFile.isOpen()) st.srcFile.close();
}

}  // namespace sieve
