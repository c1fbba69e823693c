// SPDX-License-Identifier: GPL-3.0-or-later
// The work on a table's sessions shared among workers, by groups of
// consecutive sessions: the groups, the crew of worker states, the blocks
// taken in group order on the calling thread, the window told how far the
// source is read after each group, and the fallback to the calling thread
// when the system makes no worker thread. The find and the export read
// their sessions so.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "parallel/ordered_work.h"
#include "session/resume.h"
#include "session/source.h"
#include "session/state.h"
#include "session/window.h"
#include "session/worker_state.h"

namespace sieve {

// Sessions first to last, read from the resume point `from`; the reading of
// the next group starts at `end` (the file's size for the last group).
struct SessionGroup {
  int64_t first = 1, last = 0;
  ResumeIndex::Point from;
  uint64_t end = 0;
};

// The groups of st's table for parts of about `part` bytes of a source of
// `size` bytes: the first begins at session 1, each after it at the first
// session whose resume point lies a part's bytes past the point of the group
// before and at or before the line before its window (so that the window
// reads from there what reading afresh gives); the last ends with the last
// session. Empty when there would be fewer than two, or `part` is 0.
std::vector<SessionGroup> sessionGroups(const WorkingState& st, uint64_t part, uint64_t size);

// Runs work(group, ws, out) for every group on a crew of worker states of
// `st` (ws reads the open source; `prepare(ws)` is called once on each),
// hands every piece the work puts out to take(piece) on the calling thread,
// in group order, and after each group calls done(group, summary) and tells
// the window how far the source is read. Returns false, having begun
// nothing, when the system makes no worker thread: the window hears of the
// source's reads again and the caller reads on this thread.
template <typename Piece, typename Summary, typename Prepare, typename Work, typename Take,
          typename Done>
bool shareSessions(WorkingState& st, Window& win, const std::vector<SessionGroup>& groups,
                   unsigned workers, typename OrderedWork<Piece, Summary>::Limits limits,
                   Prepare&& prepare, Work&& work, Take&& take, Done&& done) {
  using Shared = OrderedWork<Piece, Summary>;
  workers = static_cast<unsigned>(std::min<size_t>(workers, groups.size()));
  std::vector<std::unique_ptr<WorkingState>> crew;
  for (unsigned i = 0; i < workers; ++i) {
    crew.push_back(workerState(st));
    prepare(*crew.back());
  }
  const uint64_t size = static_cast<uint64_t>(st.srcFile.identity().size);
  st.srcFile.watchReads(nullptr);  // the groups' ends are told instead
  try {
    Shared::run(
        workers, groups.size(), limits,
        [&](size_t g, unsigned worker, typename Shared::Out& out) {
          WorkingState& ws = *crew[worker];
          ws.srcFile.seek(groups[g].from.offset);
          return work(groups[g], ws, out);
        },
        std::forward<Take>(take),
        [&](size_t g, Summary& summary) {
          done(groups[g], summary);
          win.showReadProgress(groups[g].end, size);
          return true;
        });
  } catch (const NoWorkers&) {
    reportReads(st, win);  // the reading on this thread is told from its start
    return false;
  }
  return true;
}

}  // namespace sieve
