// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/find.h"

#include <algorithm>
#include <array>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/part_work.h"
#include "commands/progress.h"
#include "commands/scan_export.h"
#include "io/byte_scan.h"
#include "io/error.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/display.h"
#include "session/session_pass.h"
#include "session/session_window.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/paths.h"
#include "text/query_decision.h"
#include "text/session_end.h"

namespace sieve {
namespace {

// A line too long to keep is read again for each term: a literal is
// looked for in its pieces and across their edges; a pattern is matched
// against the whole line, copied for it.
bool cutLineHolds(WorkingState& ws, const KeptLine& line, const TermMatch& term) {
  if (term.isPattern()) {
    WholeKeptLine whole(ws, line);
    return term.inWhole(whole);
  }
  PieceScan scan(term);
  keptText(ws, line, [&](std::string_view piece) { scan.feed(piece); });
  return scan.found();
}

bool keptHolds(WorkingState& ws, const KeptLine& line, const TermMatch& term) {
  return line.cut ? cutLineHolds(ws, line, term) : term.in(line.text);
}

// The find's sink: a session's lines tested against the query, the next
// session's start-mark line left out (a window that starts above line 1
// reads on from line 1 and so may reach it).
class QuerySink final : public SessionSink {
 public:
  QuerySink(WorkingState& ws, const QueryTest& q) : ws_(ws), decision_(q) {}

  QueryDecision& decision() { return decision_; }
  // The line that is not the session's, 0 for none.
  void leaveOut(int64_t line) { notOurs_ = line; }

  ReadOn run(std::string_view lines, uint64_t) override {
    decision_.lines(lines);
    return onward();
  }
  ReadOn line(const BodyLine& line) override {
    if (line.number == notOurs_) return ReadOn::kYes;
    if (line.kept != nullptr) {
      testKept(*line.kept);
    } else {
      decision_.line(line.text);
    }
    return onward();
  }
  ReadOn pastEnd(int64_t) override {
    // An empty line, as the reader gives one: its bytes are somewhere.
    decision_.line(std::string_view("", 0));
    return onward();
  }

  // A line too long to keep is read again: a literal is looked for in its
  // pieces and across their edges, for each term; a pattern is matched
  // against the whole line, copied once for all the patterns.
  void testKept(const KeptLine& line) {
    if (!line.cut) {
      decision_.line(line.text);
      return;
    }
    WholeKeptLine whole(ws_, line);
    decision_.eachTerm([&](const TermMatch& term) {
      if (term.isPattern()) return term.inWhole(whole);
      PieceScan scan(term);
      keptText(ws_, line, [&](std::string_view piece) { scan.feed(piece); });
      return scan.found();
    });
  }

 private:
  ReadOn onward() const { return decision_.decided() ? ReadOn::kStop : ReadOn::kYes; }

  WorkingState& ws_;
  QueryDecision decision_;
  int64_t notOurs_ = 0;
};

// The sessions one after another, each tested instead of written: a
// session holds the query when the lines the export writes for it, its body
// and its trailer line, do.
class FindPass {
 public:
  // The reader of `ws` stands at the start of line `firstLine`; `table` is
  // the table whose sessions are searched.
  FindPass(WorkingState& ws, const WindowTable& table, const StopTest& stops, const QueryTest& q,
           int64_t firstLine = 1)
      : ws_(ws),
        table_(table),
        stops_(stops),
        cursor_(ws, stops, SessionCursor::linesBackFor(table.lineOffset), firstLine),
        sink_(ws, q) {}

  bool holds(int64_t k) {
    const LineRange w = exportWindow(table_, k);
    const int64_t count = w.readCount();
    if (count == 0) return false;
    const int64_t skip = w.skipCount();
    cursor_.goTo(skip <= 0 ? 1 : skip + 1);
    const int64_t notOurs = k < table_.sessions ? table_.starts[k + 1] : 0;
    sink_.leaveOut(notOurs);
    sink_.decision().restart();
    // Runs of whole lines are searched at once, but not where the window
    // reaches the line that is not ours, which is read a line at a time.
    const bool runs = !(notOurs != 0 && notOurs < cursor_.nextLine() + count);
    const BodyEnd end = cursor_.readBody(count, sink_, runs ? BodyRuns::kPlain : BodyRuns::kNone,
                                         PastEnd::kEmptyLines);
    if (end == BodyEnd::kStopLine && cursor_.nextLine() - 1 != notOurs) {
      // The line that ends the body gives the trailer.
      KeptLine trailer = cursor_.lastLine();
      makeKeptTrailer(ws_, trailer, stops_);
      sink_.testKept(trailer);
    }
    return sink_.decision().holds();
  }

 private:
  WorkingState& ws_;
  const WindowTable table_;
  const StopTest& stops_;
  SessionCursor cursor_;
  QuerySink sink_;
};

using Numbers = std::vector<int64_t>;
struct GroupDone {};

// Whether it was shared; when not, `found` is as it was.
bool findShared(WorkingState& st, Window& win, const StopTest& stops, const QueryTest& q,
                ProgressCaption& progress, Numbers& found) {
  const uint64_t size = static_cast<uint64_t>(st.source.srcFile.identity().size);
  const unsigned workers = workerCount(st);
  const std::vector<SessionGroup> groups =
      sessionGroups(st.table, canResume(st) ? partBytes(size, workers) : 0, size);
  if (groups.empty()) return false;
  constexpr size_t kPiece = 4096;
  using Work = OrderedWork<Numbers, GroupDone>;
  return shareSessions<Numbers, GroupDone>(
      st, win, groups, workers, {2 * size_t{workers}, 4 * kPiece}, [](WorkingState&) {},
      [&](const SessionGroup& group, WorkingState& ws, Work::Out& out) {
        FindPass pass(ws, windowTableOf(st.table), stops, q, group.from.line);
        PieceFiller pieces(out, kPiece);
        for (int64_t k = group.first; k <= group.last; ++k) {
          if (pass.holds(k)) pieces.add(k);
        }
        pieces.finish();
        return GroupDone{};
      },
      [&](size_t, const Numbers& piece) { found.insert(found.end(), piece.begin(), piece.end()); },
      [&](const SessionGroup& group, GroupDone&) {
        progress.show(group.last * 100 / st.table.sessTotal);
      });
}

// The find within a shared scan's parts: the sessions between two start-mark
// lines of the part whose window starts at or after the part's first line
// are read as the find pass reads them, by a table of the part's own lines;
// the part's last session, which ends in a later part, and a window that
// starts above the part are left open.
//
// As the export's choice, it decides for every session of a part, the table
// then holding the part's tail and the lines before it.
// What a part's find decided: the indices among its start-mark lines (from
// 1) of the sessions found, and of those left open.
struct FoundInPart {
  std::vector<int64_t> found, open;
};

class FindInParts final : public PartWorkOf<FoundInPart>, public PartChoice {
 public:
  FindInParts(const StopTest& stops, const QueryTest& q, int64_t offset)
      : stops_(stops), q_(q), offset_(offset) {}

  // After a shared scan: the numbers of the sessions the parts found and
  // left open, ascending.
  std::vector<int64_t> found, open;

  void choose(WorkingState& ws, uint64_t from, int64_t fromLine, const WindowTable& table,
              int64_t n, std::vector<int64_t>& chosen) const override {
    ws.source.srcFile.seek(from);
    FindPass pass(ws, table, stops_, q_, fromLine);
    for (int64_t j = 1; j <= n; ++j) {
      if (pass.holds(j)) chosen.push_back(j);
    }
  }

 private:
  FoundInPart work(WorkingState& ws, const ScannedPart& part, PartBlocks&) const override {
    const std::vector<int64_t>& lines = *part.marks;
    FoundInPart r;
    TableOfPart table;
    const auto n = static_cast<int64_t>(lines.size());
    for (int64_t j = 1; j <= n; ++j) table.starts.set(j, lines[static_cast<size_t>(j - 1)]);
    table.sessions = n;
    table.lineOffset = offset_;
    ws.source.srcFile.seek(part.begin);
    FindPass pass(ws, table.windows(), stops_, q_);
    for (int64_t j = 1; j <= n; ++j) {
      if (j == n || table.starts[j] + offset_ < 1) {
        r.open.push_back(j);
      } else if (pass.holds(j)) {
        r.found.push_back(j);
      }
    }
    return r;
  }
  void fold(WorkingState& st, FoundInPart& r, int64_t sessions) override {
    // The part's sessions are the last `sessions` recorded.
    const int64_t before = st.table.sessTotal - sessions;
    for (const int64_t j : r.found) found.push_back(before + j);
    for (const int64_t j : r.open) open.push_back(before + j);
  }

 private:
  const StopTest& stops_;
  const QueryTest& q_;
  const int64_t offset_;
};

// The window as the one-pass scan and find tells it how far the reading has
// got: also as the caption of long work, which the scan alone does not show.
class CaptionedReads final : public WindowWrapper {
 public:
  CaptionedReads(Window& win, const std::string& name)
      : WindowWrapper(win), progress_(win, fileNamePart(name)) {}

  void showReadProgress(uint64_t done, uint64_t total) override {
    WindowWrapper::showReadProgress(done, total);
    if (total > 0)
      progress_.show(static_cast<int64_t>(std::min<uint64_t>(done, total) * 100 / total));
  }

 private:
  ProgressCaption progress_;
};

// Whether session k holds the query, read from its resume point.
bool holdsAlone(WorkingState& st, const StopTest& stops, const QueryTest& q, int64_t k) {
  ResumeIndex::Point p;
  if (!st.table.resume.pointFor(k, p) || p.line > exportWindow(st.table, k).skipCount()) p = {};
  st.source.srcFile.seek(p.offset);
  FindPass pass(st, windowTableOf(st.table), stops, q, p.line);
  return pass.holds(k);
}

// Where a session found holds each term it must contain: the line number of
// the first of its lines, as the find tests them, that holds the term. The
// lines come one at a time, each numbered.
class FirstMatchSink final : public SessionSink {
 public:
  FirstMatchSink(WorkingState& ws, const QueryTest& q) : ws_(ws), q_(q), lines_(q.required(), 0) {}

  void restart(int64_t firstLine, int64_t notOurs) {
    std::fill(lines_.begin(), lines_.end(), 0);
    left_ = lines_.size();
    next_ = firstLine;
    notOurs_ = notOurs;
  }
  const std::vector<int64_t>& lines() const { return lines_; }

  ReadOn run(std::string_view lines, uint64_t) override {
    // Asked for a line at a time; a run is taken apart all the same.
    while (!lines.empty() && left_ > 0) {
      const size_t lf = lines.find('\n');
      std::string_view text = lines.substr(0, lf);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      test(next_++, [&](const TermMatch& t) { return t.in(text); });
      lines.remove_prefix(lf == std::string_view::npos ? lines.size() : lf + 1);
    }
    return onward();
  }
  ReadOn line(const BodyLine& line) override {
    next_ = line.number + 1;
    if (line.number == notOurs_) return ReadOn::kYes;
    test(line.number, [&](const TermMatch& t) {
      return line.kept != nullptr ? keptHolds(ws_, *line.kept, t) : t.in(line.text);
    });
    return onward();
  }
  ReadOn pastEnd(int64_t count) override {
    // Every one is the empty line: the first is the one a term is found in.
    if (count > 0) test(next_, [](const TermMatch& t) { return t.in(std::string_view("", 0)); });
    next_ += count;
    return onward();
  }
  void trailer(const KeptLine& line, int64_t number) {
    test(number, [&](const TermMatch& t) { return keptHolds(ws_, line, t); });
  }
  bool complete() const { return left_ == 0; }

 private:
  template <typename Holds>
  void test(int64_t number, Holds&& holds) {
    for (size_t t = 0; t < lines_.size(); ++t) {
      if (lines_[t] == 0 && holds(q_.terms()[t])) {
        lines_[t] = number;
        --left_;
      }
    }
  }
  ReadOn onward() const { return left_ == 0 ? ReadOn::kStop : ReadOn::kYes; }

  WorkingState& ws_;
  const QueryTest& q_;
  std::vector<int64_t> lines_;
  size_t left_ = 0;
  int64_t next_ = 1;
  int64_t notOurs_ = 0;
};

}  // namespace

void firstMatches(const WorkingState& st, WorkingState& reader, const Query& q,
                  std::span<const int64_t> sessions,
                  const std::function<void(int64_t, const std::vector<int64_t>&)>& take) {
  if (sessions.empty()) return;
  const QueryTest test(q, st.settings.encoding);
  const StopTest stops = stopTestFor(st);
  const WindowTable table = windowTableOf(st.table);
  // From the first session's resume point, when it lies before its window.
  const int64_t first = sessions.front();
  ResumeIndex::Point from;
  if (!st.table.resume.pointFor(first, from) ||
      from.line > exportWindow(table, first).skipCount()) {
    from = {};
  }
  reader.source.srcFile.seek(from.offset);
  SessionCursor cursor(reader, stops, SessionCursor::linesBackFor(table.lineOffset),
                       std::max<int64_t>(from.line, 1));
  FirstMatchSink sink(reader, test);
  for (const int64_t k : sessions) {
    const LineRange w = exportWindow(table, k);
    const int64_t skip = w.skipCount();
    cursor.goTo(skip <= 0 ? 1 : skip + 1);
    const int64_t notOurs = k < table.sessions ? table.starts[k + 1] : 0;
    sink.restart(cursor.nextLine(), notOurs);
    if (w.readCount() > 0 && !sink.complete()) {
      const BodyEnd end =
          cursor.readBody(w.readCount(), sink, BodyRuns::kNone, PastEnd::kEmptyLines);
      if (end == BodyEnd::kStopLine && cursor.nextLine() - 1 != notOurs) {
        KeptLine trailer = cursor.lastLine();
        makeKeptTrailer(reader, trailer, stops);
        sink.trailer(trailer, cursor.nextLine() - 1);
      }
    }
    take(k, sink.lines());
  }
}

void firstMatches(WorkingState& st, const Query& q, const std::vector<int64_t>& sessions,
                  const std::function<void(int64_t, const std::vector<int64_t>&)>& take) {
  openSource(st);
  const FileIdentity start = st.source.srcFile.identity();
  firstMatches(st, st, q, sessions, take);
  requireSourceUnchanged(st, start);
  st.source.srcFile.close();
}

FindStamp findStamp(const WorkingState& st, const Query& q) {
  return {st.table.scannedPath, st.table.scannedFile, st.table.sessTotal,   st.table.lineEnd,
          st.table.lineOffset,  st.settings.endMark,  st.settings.encoding, q};
}

FindResult findSessions(WorkingState& st, Window& win, const StartMarkField& field,
                        const Query& q) {
  // The terms first: a text with no form in the encoding, or a pattern that
  // does not compile, fails before anything is read.
  const QueryTest test(q, st.settings.encoding);
  FindResult result;
  const StopTest stops = stopTestFor(st);
  if (st.table.scannedPath.empty() || !tableIsOfChosenFile(st)) {
    // The scan and the find in one pass when the scan is shared: the offset
    // is the one the scan's first display takes.
    FindInParts parts(stops, test, st.settings.offsetField.now());
    CaptionedReads captioned(win, sourceName(st));
    const ScanRun run = scanWith(st, captioned, field, parts);
    if (run == ScanRun::kRefused) return result;
    const std::vector<int64_t>& open = parts.open;
    if (run == ScanRun::kShared) result.sessions = std::move(parts.found);
    // A table of the file as it no longer is would be searched by the wrong
    // line numbers: a file that changed while it was scanned fails the find.
    if (!tableIsOfChosenFile(st)) throw IoError(io_code::kSourceChanged, st.source.srcPath);
    win.setTitle(fileTitle(sourceName(st)));
    if (run == ScanRun::kShared && st.table.lineOffset == st.settings.offsetField.now()) {
      result.total = st.table.sessTotal;
      result.stamp = findStamp(st, q);
      if (open.empty()) return result;
      openSource(st);
      const FileIdentity start = st.source.srcFile.identity();
      std::vector<int64_t> more;
      for (const int64_t k : open) {
        if (holdsAlone(st, stops, test, k)) more.push_back(k);
      }
      requireSourceUnchanged(st, start);
      st.source.srcFile.close();
      const auto middle = static_cast<std::ptrdiff_t>(result.sessions.size());
      result.sessions.insert(result.sessions.end(), more.begin(), more.end());
      std::inplace_merge(result.sessions.begin(), result.sessions.begin() + middle,
                         result.sessions.end());
      return result;
    }
    result.sessions.clear();
  }
  result.total = st.table.sessTotal;
  result.stamp = findStamp(st, q);
  if (st.table.sessTotal == 0) return result;
  openSource(st);
  reportReads(st, win);
  const FileIdentity start = st.source.srcFile.identity();
  // The caption of long work, as the export shows it, then the file's title.
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  if (workerCount(st) <= 1 || !findShared(st, win, stops, test, progress, result.sessions)) {
    FindPass pass(st, windowTableOf(st.table), stops, test);
    for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
      if (pass.holds(k)) result.sessions.push_back(k);
      progress.show(k * 100 / st.table.sessTotal);
    }
  }
  requireSourceUnchanged(st, start);
  st.source.srcFile.close();
  win.setTitle(fileTitle(sourceName(st)));
  return result;
}

std::vector<int64_t> findAmong(WorkingState& st, const Query& q, int64_t first, int64_t last) {
  const QueryTest test(q, st.settings.encoding);
  const StopTest stops = stopTestFor(st);
  std::vector<int64_t> found;
  first = std::max<int64_t>(first, 1);
  last = std::min(last, st.table.sessTotal);
  if (first > last) return found;
  openSource(st);
  ResumeIndex::Point p;
  if (!st.table.resume.pointFor(first, p) || p.line > exportWindow(st.table, first).skipCount())
    p = {};
  st.source.srcFile.seek(p.offset);
  FindPass pass(st, windowTableOf(st.table), stops, test, p.line);
  for (int64_t k = first; k <= last; ++k) {
    if (pass.holds(k)) found.push_back(k);
  }
  st.source.srcFile.close();
  return found;
}

void findGrown(WorkingState& st, FindResult& found, int64_t firstChanged) {
  std::vector<int64_t>& s = found.sessions;
  s.erase(std::lower_bound(s.begin(), s.end(), firstChanged), s.end());
  const std::vector<int64_t> more =
      findAmong(st, found.stamp.query, firstChanged, st.table.sessTotal);
  s.insert(s.end(), more.begin(), more.end());
  found.total = st.table.sessTotal;
  found.stamp = findStamp(st, found.stamp.query);
}

bool scanAndExportContaining(WorkingState& st, Window& win, const StartMarkField& field,
                             const Query& q, const std::function<void()>& onePass) {
  // The terms and the end mark first, as the find takes them.
  const QueryTest test(q, st.settings.encoding);
  const StopTest stops = stopTestFor(st);
  const FindInParts parts(stops, test, st.settings.offsetField.now());
  CaptionedReads captioned(win, sourceName(st));
  return scanAndExportChosen(st, captioned, field, parts, onePass);
}

void showFound(WorkingState& st, Window& win, int64_t k) {
  // As "Let's go !" shows session k, without its field.
  const StopTest stops = stopTestFor(st);
  st.table.sessNum = k;
  if (k == st.table.sessTotal) {
    showLast(st, win);
  } else if (k == 1) {
    showFirst(st, win);
  } else {
    openSource(st);
    win.clearView();
    readWindowIntoView(st, win, k, shortWindow(st.table, k), stops);
    st.source.srcFile.close();
  }
  appendTrailer(st, win, stops);
  win.refreshView();
  numberRefresh(st.table, win);
}

}  // namespace sieve
