// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/repeats.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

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

struct Identity {
  uint64_t low = 0, high = 0;
  auto operator<=>(const Identity&) const = default;
};

// The sink: each line's normal form into the hash, the next session's
// start-mark line left out (as the find leaves it out).
class HashSink final : public SessionSink {
 public:
  HashSink(WorkingState& ws, Encoding e) : ws_(ws), normal_(e), state_(XXH3_createState()) {}
  ~HashSink() override { XXH3_freeState(state_); }
  HashSink(const HashSink&) = delete;
  HashSink& operator=(const HashSink&) = delete;

  void restart(int64_t notOurs) {
    XXH3_128bits_reset(state_);
    notOurs_ = notOurs;
  }
  ReadOn run(std::string_view lines, uint64_t) override {
    normal_.lines(lines, buffer_);
    flush(false);
    return ReadOn::kYes;
  }
  ReadOn line(const BodyLine& line) override {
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
  // The reads past the source's end are no text of the session's: the last
  // session's window reaches there, and a repeat of it elsewhere does not.
  ReadOn pastEnd(int64_t) override { return ReadOn::kYes; }
  void kept(const KeptLine& line) {
    if (!line.cut) {
      normal_.feed(line.text, buffer_);
    } else {
      keptText(ws_, line, [&](std::string_view piece) {
        normal_.feed(piece, buffer_);
        flush(false);
      });
    }
    normal_.endLine(buffer_);
  }
  Identity identity() {
    flush(true);
    const XXH128_hash_t h = XXH3_128bits_digest(state_);
    return {h.low64, h.high64};
  }

 private:
  void flush(bool all) {
    if (!all && buffer_.size() < (64 << 10)) return;
    XXH3_128bits_update(state_, buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  WorkingState& ws_;
  NormalText normal_;
  XXH3_state_t* state_;
  std::string buffer_;
  int64_t notOurs_ = 0;
};

// The identities of sessions one after another, read as the find reads them.
class HashPass {
 public:
  HashPass(WorkingState& ws, const WorkingState& st, const StopTest& stops, int64_t firstLine)
      : ws_(ws),
        table_(windowTableOf(st.table)),
        stops_(stops),
        cursor_(ws, stops, SessionCursor::linesBackFor(table_.lineOffset), firstLine),
        sink_(ws, st.settings.encoding) {}

  Identity of(int64_t k) {
    const LineRange w = exportWindow(table_, k);
    const int64_t notOurs = k < table_.sessions ? table_.starts[k + 1] : 0;
    sink_.restart(notOurs);
    if (w.readCount() > 0) {
      const int64_t skip = w.skipCount();
      cursor_.goTo(skip <= 0 ? 1 : skip + 1);
      // Runs of whole lines at once, but not where the window reaches the
      // line that is not the session's, which is read a line at a time.
      const bool runs = !(notOurs != 0 && notOurs < cursor_.nextLine() + w.readCount());
      const BodyEnd end = cursor_.readBody(
          w.readCount(), sink_, runs ? BodyRuns::kPlain : BodyRuns::kNone, PastEnd::kEmptyLines);
      if (end == BodyEnd::kStopLine && cursor_.nextLine() - 1 != notOurs) {
        KeptLine trailer = cursor_.lastLine();
        makeKeptTrailer(ws_, trailer, stops_);
        sink_.kept(trailer);
      }
    }
    return sink_.identity();
  }

 private:
  WorkingState& ws_;
  const WindowTable table_;
  const StopTest& stops_;
  SessionCursor cursor_;
  HashSink sink_;
};

struct Entry {
  Identity id;
  int64_t session;
};

// Where reading session `k` may begin: its resume point, or the file's start.
ResumeIndex::Point startFor(const WorkingState& st, int64_t k) {
  ResumeIndex::Point p;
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
  const size_t runs = (sessions.size() + kRun - 1) / kRun;
  const auto runOf = [&](size_t r) {
    const size_t from = r * kRun;
    return std::span<const int64_t>(sessions.data() + from, std::min(kRun, sessions.size() - from));
  };
  const auto read = [&](WorkingState& ws, std::span<const int64_t> run, std::vector<Entry>& out) {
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
    for (size_t r = 0; r < runs; ++r) read(st, runOf(r), entries);
  }
  requireSourceUnchanged(st, start);
  st.source.srcFile.close();
  return entries;
}

// The entries sorted by identity, and in one identity by session.
void sortByIdentity(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.id != b.id ? a.id < b.id : a.session < b.session;
  });
}

}  // namespace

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
    if (j - i > 1) {
      RepeatGroup g{entries[i].session, {}};
      for (size_t m = i + 1; m < j; ++m) g.repeats.push_back(entries[m].session);
      groups.push_back(std::move(g));
    }
    i = j;
  }
  std::sort(groups.begin(), groups.end(),
            [](const RepeatGroup& a, const RepeatGroup& b) { return a.first < b.first; });
  return groups;
}

}  // namespace sieve
