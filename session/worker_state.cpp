// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/worker_state.h"

#include "parallel/ordered_work.h"

namespace sieve {

unsigned workerCount(const WorkingState& st) {
  return st.workers == 0 ? processorsAvailable() : st.workers;
}

std::unique_ptr<WorkingState> workerState(const WorkingState& st) {
  auto ws = std::make_unique<WorkingState>(st.srcFile.capacity());
  ws->srcFile.attach(st.srcFile);
  ws->srcPath = st.srcPath;
  ws->keptLineLimit = st.keptLineLimit;
  ws->encoding = st.encoding;
  ws->workers = 1;
  // The workers write the outputs' bytes in their final form.
  ws->filFile.setForm(st.filFile.form());
  ws->bakFile.setForm(st.bakFile.form());
  return ws;
}

}  // namespace sieve
