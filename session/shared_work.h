// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of a source shared among workers: the crew of worker states,
// the pieces taken in task order on the calling thread, the window told how
// far the source is read after each task, and the fallback to the calling
// thread when the system makes no worker thread. The scan and the cleaned
// copy share parts of bytes so; the find and the export share groups of
// consecutive sessions.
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

// The groups of `table` for parts of about `part` bytes of a source of
// `size` bytes: the first begins at session 1, each after it at the first
// session whose resume point lies a part's bytes past the point of the group
// before and at or before the line before its window (so that the window
// reads from there what reading afresh gives); the last ends with the last
// session. Empty when there would be fewer than two, or `part` is 0.
std::vector<SessionGroup> sessionGroups(const ScannedTable& table, uint64_t part, uint64_t size);

// The one way a command shares its reading among workers: runs
// work(task, ws, out) for tasks 0 .. tasks - 1 on a crew of worker states of
// `st` (ws reads the open source; `prepare(ws)` is called once on each),
// hands every piece the work puts out to take(task, piece) on the calling
// thread, in task order, and after each task calls done(task, summary),
// which returns whether to go on and tells the window itself how far the
// source is read (the cleaned copy tells it over its two passes, and only
// once its count is whole). Returns false, having begun nothing, when the
// system makes no worker thread: the window hears of the source's reads
// again and the caller reads on this thread.
template <typename Piece, typename Summary, typename Prepare, typename Work, typename Take,
          typename Done>
bool shareWorkTellingReads(WorkingState& st, Window& win, size_t tasks, unsigned workers,
                           typename OrderedWork<Piece, Summary>::Limits limits, Prepare&& prepare,
                           Work&& work, Take&& take, Done&& done) {
  using Shared = OrderedWork<Piece, Summary>;
  workers = static_cast<unsigned>(std::min<size_t>(workers, tasks));
  std::vector<std::unique_ptr<WorkingState>> crew;
  for (unsigned i = 0; i < workers; ++i) {
    crew.push_back(workerState(st));
    prepare(*crew.back());
  }
  st.source.srcFile.watchReads(nullptr);  // the tasks' ends are told instead
  try {
    Shared::run(
        workers, tasks, limits,
        [&](size_t task, unsigned worker, typename Shared::Out& out) {
          return work(task, *crew[worker], out);
        },
        std::forward<Take>(take), std::forward<Done>(done));
  } catch (const NoWorkers&) {
    reportReads(st, win);  // the reading on this thread is told from its start
    return false;
  }
  return true;
}

// shareWorkTellingReads where the window is told after each task that the
// source is read up to reachedAfter(task).
template <typename Piece, typename Summary, typename Prepare, typename Work, typename Take,
          typename Done, typename Reached>
bool shareWork(WorkingState& st, Window& win, size_t tasks, unsigned workers,
               typename OrderedWork<Piece, Summary>::Limits limits, Prepare&& prepare, Work&& work,
               Take&& take, Done&& done, Reached&& reachedAfter) {
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  return shareWorkTellingReads<Piece, Summary>(
      st, win, tasks, workers, limits, std::forward<Prepare>(prepare), std::forward<Work>(work),
      std::forward<Take>(take), [&](size_t task, Summary& summary) {
        const bool goOn = done(task, summary);
        win.showReadProgress(reachedAfter(task), size);
        return goOn;
      });
}

// shareWork by groups of sessions: work(group, ws, out) with ws's reader at
// the group's resume point, done(group, summary) after each.
template <typename Piece, typename Summary, typename Prepare, typename Work, typename Take,
          typename Done>
bool shareSessions(WorkingState& st, Window& win, const std::vector<SessionGroup>& groups,
                   unsigned workers, typename OrderedWork<Piece, Summary>::Limits limits,
                   Prepare&& prepare, Work&& work, Take&& take, Done&& done) {
  return shareWork<Piece, Summary>(
      st, win, groups.size(), workers, limits, std::forward<Prepare>(prepare),
      [&](size_t g, WorkingState& ws, typename OrderedWork<Piece, Summary>::Out& out) {
        ws.source.srcFile.seek(groups[g].from.offset);
        return work(groups[g], ws, out);
      },
      std::forward<Take>(take),
      [&](size_t g, Summary& summary) {
        done(groups[g], summary);
        return true;
      },
      [&](size_t g) { return groups[g].end; });
}

}  // namespace sieve
