// SPDX-License-Identifier: GPL-3.0-or-later
// Repeated sessions: sessions whose text is the same once each letter is
// made small, ё read as е and each run of spaces taken as one space
// (text/normal_text.h). A session's text is what the find tests of it: its
// body and its trailer line. Sessions are told apart by a 128-bit hash of
// that text (XXH3-128), made by the workers that read them.
#pragma once

#include <xxhash.h>

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "session/session_pass.h"
#include "session/session_window.h"
#include "session/state.h"
#include "session/window.h"
#include "text/normal_text.h"

namespace sieve {

// A session's identity: the XXH3-128 of its normal text.
struct SessionIdentity {
  uint64_t low = 0, high = 0;
  auto operator<=>(const SessionIdentity&) const = default;
};

// The sink that makes a session's identity of the lines of its window read
// into it: each line's normal form, the next session's start-mark line left
// out (as the find leaves it out), the reads past the source's end left out
// (the last session's window reaches there, and a repeat of it elsewhere
// does not). A pass reads a window so (IdentitySink::runsFor says how), then
// gives the trailer to trailer(), as the find tests it.
class IdentitySink final : public SessionSink {
 public:
  IdentitySink(WorkingState& ws, Encoding e);
  ~IdentitySink() override;
  IdentitySink(const IdentitySink&) = delete;
  IdentitySink& operator=(const IdentitySink&) = delete;

  // Begins session k of `table`.
  void restart(const WindowTable& table, int64_t k);
  // The runs a window of `count` lines from line `from` may be read in,
  // where `runs` is what the pass would take: none where it reaches the
  // line left out, which is then read a line at a time.
  BodyRuns runsFor(int64_t from, int64_t count, BodyRuns runs) const;
  // After the window was read (a body of at least one line) and ended as
  // `end`: the stop line it ended at, unless it is the line left out, into
  // the text as its trailer.
  void trailer(const SessionCursor& cursor, BodyEnd end, const StopTest& stops);

  ReadOn run(std::string_view lines, uint64_t) override;
  ReadOn line(const BodyLine& line) override;
  ReadOn pastEnd(int64_t) override { return ReadOn::kYes; }
  void kept(const KeptLine& line);
  SessionIdentity identity();

 private:
  void flush(bool all);

  WorkingState& ws_;
  NormalText normal_;
  XXH3_state_t* state_;
  std::string buffer_;
  int64_t notOurs_ = 0;
};

// Whether an identity was seen before. The identities are kept in 64
// tables of open addressing, each grown by half when three quarters full,
// so that they take 21 to 32 bytes each, and no more than a 64th of them
// is moved at once; `expected` sizes the tables at the start.
class FirstOfEach {
 public:
  explicit FirstOfEach(size_t expected = 0);
  // Whether `id` is the first of its kind; it is seen from now on.
  bool add(const SessionIdentity& id);

 private:
  struct Table {
    std::vector<SessionIdentity> slots;  // {0, 0}: free
    size_t used = 0;
  };
  static bool put(std::vector<SessionIdentity>& slots, const SessionIdentity& id);

  std::vector<Table> tables_;
  bool zeroSeen_ = false;  // the identity {0, 0}
};

// Sessions of one text: the first and the ones after it.
struct RepeatGroup {
  int64_t first = 0;
  std::vector<int64_t> repeats;
};

struct Repeats {
  std::vector<int64_t> kept;  // the first session of each text, ascending
  int64_t leftOut = 0;        // the sessions that repeat one before them
};

// Of `sessions` (numbers of st's table, ascending), the first of each text.
// (The export of the first of each text makes the identities as it writes
// the sessions: exportFirstOfEachText, commands/commands.h.)
// Reads those sessions of the source, shared among st's workers; memory:
// 24 bytes a session while it sorts, then the kept sessions' numbers.
// Throws IoError; a source that changed fails.
Repeats firstOfEachText(WorkingState& st, Window& win, const std::vector<int64_t>& sessions);

// The groups of more than one session among `sessions`, by their first.
std::vector<RepeatGroup> repeatGroups(WorkingState& st, Window& win,
                                      const std::vector<int64_t>& sessions);

}  // namespace sieve
