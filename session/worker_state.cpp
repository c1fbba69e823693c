// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/worker_state.h"

#include "parallel/ordered_work.h"

namespace sieve {

unsigned workerCount(const WorkingState& st) {
  return st.settings.workers == 0 ? processorsAvailable() : st.settings.workers;
}

std::unique_ptr<WorkingState> workerState(const WorkingState& st) {
  // Passing on the reader's capacity keeps a test's small buffer size in the workers too.
  auto ws = std::make_unique<WorkingState>(st.source.srcFile.capacity());
  ws->source.srcFile.attach(st.source.srcFile);
  ws->source.srcPath = st.source.srcPath;
  ws->settings.keptLineLimit = st.settings.keptLineLimit;
  ws->settings.encoding = st.settings.encoding;
  // The default 0 would make workerCount give the number of processors for this state as well;
  // with 1, a worker counts as a single thread.
  ws->settings.workers = 1;
  // The workers write the outputs' bytes in their final form.
  ws->outputs.filFile.setForm(st.outputs.filFile.form());
  ws->outputs.bakFile.setForm(st.outputs.bakFile.form());
  return ws;
}

}  // namespace sieve
