// SPDX-License-Identifier: GPL-3.0-or-later
// The find: which sessions of the table hold a query. A session holds a term
// when the term occurs within one of the lines the export writes for it,
// its body and its trailer line, with the offset in effect; the next
// session's start-mark line never counts for it, even where a window that
// starts before line 1 reads on past it; a session whose window is empty
// holds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "commands/inputs.h"
#include "io/line_reader.h"
#include "session/state.h"
#include "session/window.h"
#include "text/matcher.h"

namespace sieve {

// What a find's answer was found in: a later find of the same query in the
// same table gives the same answer, and any change of these asks for a new
// one.
struct FindStamp {
  std::string path;
  FileIdentity file;
  int64_t sessTotal = 0, lineEnd = 0, lineOffset = 0;
  std::string endMark;
  Encoding encoding = Encoding::kWindows1251;
  Query query;

  bool operator==(const FindStamp&) const = default;
};
FindStamp findStamp(const WorkingState& st, const Query& q);

// A find's answer: the numbers of the sessions that hold the query, in
// order, of all the table's sessions.
struct FindResult {
  std::vector<int64_t> sessions;
  int64_t total = 0;
  FindStamp stamp;
};

// Finds the sessions of the chosen file that hold `q` (not empty), shared
// among the workers. When the table is not of the chosen file (or there is
// none yet) the file is scanned, as "Proceed filtering !!!" does, and the
// find is done in the same pass where the scan is shared (part_work.h); a
// scan refused (no start mark) leaves its notice and an empty answer. The
// terms are put into the source's encoding first: UnencodableText or
// PatternError, and nothing is read. Memory: the list, 8 bytes a session
// found, and on each worker the start-mark lines of its part.
FindResult findSessions(WorkingState& st, Window& win, const StartMarkField& field, const Query& q);

// The answer `found` of a table that changed from session `firstChanged` on
// (a look at a followed source, commands/follow.h): the sessions before it
// keep their answers, and those from it on are read again, forward from the
// resume point of the first, and only they.
void findGrown(WorkingState& st, FindResult& found, int64_t firstChanged);

// The numbers among sessions `first` to `last` of the table that hold `q`,
// read so.
std::vector<int64_t> findAmong(WorkingState& st, const Query& q, int64_t first, int64_t last);

// The tool's `export --containing` of a file without a table: the scan, the
// find and the export in one pass where the scan is shared, each part's
// sessions that hold `q` written by the worker that found them, as
// findSessions and then exportSelected write them. `onePass` is called when
// that pass begins. Returns false, having done the scan alone, when it was
// not shared (or was refused): the caller then finds and exports by the
// table.
bool scanAndExportContaining(WorkingState& st, Window& win, const StartMarkField& field,
                             const Query& q, const std::function<void()>& onePass);

// For each session of `sessions` (numbers of the table in order, each one
// that holds `q`), calls take(k, lines): lines[i] is the line number of the
// first line that holds q.containing[i] among those the find tests for k
// (its body, then its trailer line). Reads only as far into each session as
// its last term's first line. Throws IoError; a source that changed fails.
void firstMatches(WorkingState& st, const Query& q, const std::vector<int64_t>& sessions,
                  const std::function<void(int64_t, const std::vector<int64_t>&)>& take);
// The same read by `reader` (st's source open on its srcFile, as a worker
// state's is), for a run of sessions of st's table, so that workers can
// share the sessions found.
void firstMatches(const WorkingState& st, WorkingState& reader, const Query& q,
                  std::span<const int64_t> sessions,
                  const std::function<void(int64_t, const std::vector<int64_t>&)>& take);

// Shows session k (of the table) as "Let's go !" shows it, leaving the
// go-to field as it is: a session a find found.
void showFound(WorkingState& st, Window& win, int64_t k);

}  // namespace sieve
