// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/shared_work.h"

#include "session/session_window.h"

namespace sieve {

std::vector<SessionGroup> sessionGroups(const ScannedTable& table, uint64_t part, uint64_t size) {
  std::vector<SessionGroup> groups;
  if (part == 0) return groups;
  // The newest group provisionally runs to the last session and the file's end; the next group
  // cuts it short.
  groups.push_back({1, table.sessTotal, ResumeIndex::Point{}, size});
  const auto offsetOf = [&](int64_t k) {
    ResumeIndex::Point p;
    table.resume.pointFor(k, p);
    return p.offset;
  };
  // The points rise with the sessions: each lies before its start-mark line
  // and no earlier than the point before.
  uint64_t cut = part;
  // With part 100 and points at 0, 60, 120, 150 and 230, groups begin at sessions 1, 3 and 5.
  for (int64_t from = 2; from <= table.sessTotal;) {
    int64_t lo = from, hi = table.sessTotal + 1;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (offsetOf(mid) < cut) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // The search found no point at or past cut, so the newest group keeps the rest.
    if (lo > table.sessTotal) break;
    ResumeIndex::Point p;
    table.resume.pointFor(lo, p);
    if (p.line <= exportWindow(table, lo).skipCount()) {
      groups.back().last = lo - 1;
      groups.back().end = p.offset;
      groups.push_back({lo, table.sessTotal, p, size});
    }
    // The cut moves on even when the session found could not begin a group.
    cut = p.offset + part;
    from = lo + 1;
  }
  // A single group leaves nothing to share.
  if (groups.size() < 2) groups.clear();
  return groups;
}

}  // namespace sieve
