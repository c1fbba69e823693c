// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/repeats.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/session_pass.h"
#include "session/session_window.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/normal_text.h"
#include "text/session_end.h"

namespace sieve {
namespace {

using Identity = SessionIdentity;

}  // namespace

IdentitySink::IdentitySink(WorkingState& ws, Encoding e)
    : ws_(ws), normal_(e), state_(XXH3_createState()) {
  // XXH3_createState gives null when it cannot allocate. The destructor does not run for a
  // constructor that throws, and here there is no state to free.
  if (state_ == nullptr) throw std::bad_alloc();
}

IdentitySink::~IdentitySink() { XXH3_freeState(state_); }

// Has to come before each session's lines: it drops the hash and the unhashed bytes of the session
// before, so that neither leaks into the next identity.
void IdentitySink::restart(const WindowTable& table, int64_t k) {
  XXH3_128bits_reset(state_);
  buffer_.clear();
  // Lines count from 1, so 0 matches no line: the table's last session has no start-mark line
  // after it to leave out.
  notOurs_ = k < table.sessions ? table.starts[k + 1] : 0;
}

BodyRuns IdentitySink::runsFor(int64_t from, int64_t count, BodyRuns runs) const {
  return notOurs_ != 0 && notOurs_ < from + count ? BodyRuns::kNone : runs;
}

void IdentitySink::trailer(const SessionCursor& cursor, BodyEnd end, const StopTest& stops) {
  // The stop line is the line read last, hence nextLine() - 1.
  if (end != BodyEnd::kStopLine || cursor.nextLine() - 1 == notOurs_) return;
  KeptLine trailer = cursor.lastLine();
  makeKeptTrailer(ws_, trailer, stops);
  kept(trailer);
}

ReadOn IdentitySink::run(std::string_view lines, uint64_t) {
  normal_.lines(lines, buffer_);
  flush(false);
  return ReadOn::kYes;
}

ReadOn IdentitySink::line(const BodyLine& line) {
  if (line.number == notOurs_) return ReadOn::kYes;
  if (line.kept != nullptr) {
    kept(*line.kept);
  } else {
    normal_.feed(line.text, buffer_);
    normal_.endLine(buffer_);
  }
  flush(false);
  return ReadOn::kYes;
}

void IdentitySink::kept(const KeptLine& line) {
  if (!line.cut) {
    normal_.feed(line.text, buffer_);
  } else {
    // A cut line does not hold its whole text, so the text comes in pieces, flushed between them
    // to keep a very long line from piling up in the buffer. The line is ended once, after the
    // last piece.
    keptText(ws_, line, [&](std::string_view piece) {
      normal_.feed(piece, buffer_);
      flush(false);
    });
  }
  normal_.endLine(buffer_);
}

SessionIdentity IdentitySink::identity() {
  // The rest below the flush threshold has to be hashed first, or the end of the text would be
  // missing. A session with no text gets the hash of empty input, so all such sessions count as
  // repeats of one another.
  flush(true);
  const XXH128_hash_t h = XXH3_128bits_digest(state_);
  return {h.low64, h.high64};
}

void IdentitySink::flush(bool all) {
  // Small lines gather to 64 KiB before they are hashed. Where the text is split does not matter:
  // XXH3 gives the same digest for the same bytes in any pieces.
  if (!all && buffer_.size() < (64 << 10)) return;
  XXH3_128bits_update(state_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

namespace {
constexpr size_t kTables = 64;
}  // namespace

FirstOfEach::FirstOfEach(size_t expected) : tables_(kTables) {
  // Three quarters full once the expected ones are in.
  const size_t each = (expected / kTables) * 4 / 3 + 16;
  // For 6400 expected, each table gets 100 * 4 / 3 + 16 = 149 slots; for none, 16.
  for (Table& t : tables_) t.slots.resize(each);
}

// Linear probing from low % n. `id` must not be {0, 0}, which marks a free slot, and at least one
// slot must be free, or the search for an absent identity would not end.
bool FirstOfEach::put(std::vector<SessionIdentity>& slots, const SessionIdentity& id) {
  // At most three quarters of the slots are taken: a free one is near.
  const size_t n = slots.size();
  size_t i = static_cast<size_t>(id.low % n);
  while (true) {
    SessionIdentity& slot = slots[i];
    if (slot == id) return false;
    if (slot == SessionIdentity{}) {
      slot = id;
      return true;
    }
    i = i + 1 == n ? 0 : i + 1;
  }
}

bool FirstOfEach::add(const SessionIdentity& id) {
  // The zero identity cannot be stored in a slot, so a flag stands for it: the exchange returns
  // false the first time and true from then on.
  if (id == SessionIdentity{}) return !std::exchange(zeroSeen_, true);
  Table& t = tables_[id.high % kTables];
  // Tested before the insertion: with 16 slots the 12th identity still fits (48 > 48 is false),
  // and the next call grows the table to 24.
  if (4 * (t.used + 1) > 3 * t.slots.size()) {
    std::vector<SessionIdentity> grown(t.slots.size() + t.slots.size() / 2);
    for (const SessionIdentity& old : t.slots) {
      // A slot depends on the table's size, so the old identities are placed anew, not copied
      // across. They are distinct, so `used` stays as it is.
      if (old != SessionIdentity{}) put(grown, old);
    }
    t.slots.swap(grown);
  }
  if (!put(t.slots, id)) return false;
  ++t.used;
  return true;
}

namespace {

// The identities of sessions one after another, read as the find reads them.
class HashPass {
 public:
  HashPass(WorkingState& ws, const WorkingState& st, const StopTest& stops, int64_t firstLine)
      : table_(windowTableOf(st.table)),
        stops_(stops),
        cursor_(ws, stops, SessionCursor::linesBackFor(table_.lineOffset), firstLine),
        sink_(ws, st.settings.encoding) {}

  Identity of(int64_t k) {
    const LineRange w = exportWindow(table_, k);
    sink_.restart(table_, k);
    if (w.readCount() > 0) {
      const int64_t skip = w.skipCount();
      cursor_.goTo(skip <= 0 ? 1 : skip + 1);
      const BodyEnd end = cursor_.readBody(
          w.readCount(), sink_, sink_.runsFor(cursor_.nextLine(), w.readCount(), BodyRuns::kPlain),
          PastEnd::kEmptyLines);
      sink_.trailer(cursor_, end, stops_);
    }
    return sink_.identity();
  }

 private:
  // Members are initialized in the order declared: table_ stays ahead of cursor_, whose
  // initializer reads its lineOffset.
  const WindowTable table_;
  const StopTest& stops_;
  SessionCursor cursor_;
  IdentitySink sink_;
};

struct Entry {
  Identity id;
  int64_t session;
};

// Where reading session `k` may begin: its resume point, or the file's start.
ResumeIndex::Point startFor(const WorkingState& st, int64_t k) {
  ResumeIndex::Point p;
  // With a negative offset the window can begin before the resume point, and reading from there
  // would miss its first lines.
  if (!st.table.resume.pointFor(k, p) || p.line > exportWindow(st.table, k).skipCount()) p = {};
  return p;
}

// The identity of each of `sessions`, in their order, the runs of them
// shared among the workers.
std::vector<Entry> identities(WorkingState& st, Window& win, const std::vector<int64_t>& sessions) {
  std::vector<Entry> entries;
  entries.reserve(sessions.size());
  if (sessions.empty()) return entries;
  const StopTest stops = stopTestFor(st);
  openSource(st);
  const FileIdentity start = st.source.srcFile.identity();
  constexpr size_t kRun = 4096;
  // Rounded up: 4097 sessions make two runs, the second of one session.
  const size_t runs = (sessions.size() + kRun - 1) / kRun;
  const auto runOf = [&](size_t r) {
    const size_t from = r * kRun;
    return std::span<const int64_t>(sessions.data() + from, std::min(kRun, sessions.size() - from));
  };
  const auto read = [&](WorkingState& ws, std::span<const int64_t> run, std::vector<Entry>& out) {
    // Only the run's first session needs a resume point; the others are read onward with the same
    // cursor.
    const ResumeIndex::Point p = startFor(st, run.front());
    ws.source.srcFile.seek(p.offset);
    HashPass pass(ws, st, stops, std::max<int64_t>(p.line, 1));
    for (const int64_t k : run) out.push_back({pass.of(k), k});
  };
  const unsigned workers = workerCount(st);
  bool shared = false;
  if (workers > 1 && runs > 1) {
    using Work = OrderedWork<std::vector<Entry>, bool>;
    shared = shareWork<std::vector<Entry>, bool>(
        st, win, runs, workers, {2 * size_t{workers}, 2 * kRun}, [](WorkingState&) {},
        [&](size_t r, WorkingState& ws, Work::Out& out) {
          std::vector<Entry> piece = out.spare();
          piece.clear();
          read(ws, runOf(r), piece);
          // Taken before the move, which may leave `piece` empty.
          const size_t n = piece.size();
          out.put(std::move(piece), n);
          return true;
        },
        [&](size_t, const std::vector<Entry>& piece) {
          entries.insert(entries.end(), piece.begin(), piece.end());
        },
        [](size_t, bool) { return true; },
        [&](size_t r) {
          const ResumeIndex::Point p = startFor(st, runOf(r).back());
          return p.offset;
        });
  }
  if (!shared) {
    // Nothing was shared, so `entries` is still empty and the calling thread reads all runs with
    // st's own reader.
    for (size_t r = 0; r < runs; ++r) read(st, runOf(r), entries);
  }
  // Identities read partly before and partly after a change of the file would not belong together,
  // so the result is given only when the file is still the one opened.
  requireSourceUnchanged(st, start);
  st.source.srcFile.close();
  return entries;
}

// The entries sorted by identity, and in one identity by session.
void sortByIdentity(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // The tie-break by session puts the earliest session of each text first among its equals,
    // which both callers rely on.
    return a.id != b.id ? a.id < b.id : a.session < b.session;
  });
}

}  // namespace

// Sessions 1 to 4 with texts A, B, A, A give kept {1, 2} and leftOut 2.
Repeats firstOfEachText(WorkingState& st, Window& win, const std::vector<int64_t>& sessions) {
  std::vector<Entry> entries = identities(st, win, sessions);
  sortByIdentity(entries);
  Repeats r;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].id == entries[i - 1].id) {
      ++r.leftOut;
    } else {
      r.kept.push_back(entries[i].session);
    }
  }
  // Frees the entries' memory before the next sort; clear() would keep the capacity.
  std::vector<Entry>().swap(entries);
  std::sort(r.kept.begin(), r.kept.end());
  return r;
}

std::vector<RepeatGroup> repeatGroups(WorkingState& st, Window& win,
                                      const std::vector<int64_t>& sessions) {
  std::vector<Entry> entries = identities(st, win, sessions);
  sortByIdentity(entries);
  std::vector<RepeatGroup> groups;
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].id == entries[i].id) ++j;
    // Entries i to j - 1 share one identity. Sessions 3, 8 and 20 become first 3 with repeats {8,
    // 20}; a text found once makes no group.
    if (j - i > 1) {
      RepeatGroup g{entries[i].session, {}};
      for (size_t m = i + 1; m < j; ++m) g.repeats.push_back(entries[m].session);
      groups.push_back(std::move(g));
    }
    i = j;
  }
  // The groups were made in the order of their hashes, which says nothing of where the sessions
  // stand.
  std::sort(groups.begin(), groups.end(),
            [](const RepeatGroup& a, const RepeatGroup& b) { return a.first < b.first; });
  return groups;
}

}  // namespace sieve
