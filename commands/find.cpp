// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/find.h"

#include <algorithm>
#include <array>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/progress.h"
#include "commands/scan_export.h"
#include "commands/scan_find.h"
#include "io/byte_scan.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/display.h"
#include "session/runs_of_lines.h"
#include "session/session_window.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/paths.h"
#include "text/session_end.h"

namespace sieve {
namespace {

// The longest line a pattern is matched against whole, read into memory.
constexpr uint64_t kWholeLineMost = uint64_t{16} << 20;

// The lines of the sessions one after another, as the export reads them
// (commands/export.cpp), each tested instead of written. The windows start
// after the one before or a few lines back (an offset down to -7), so the
// start offsets of the last lines read are kept and such a window is
// reached by a seek.
class FindPass {
 public:
  // The reader of `ws` stands at the start of line `firstLine`; `table` is
  // the state whose session table is searched.
  FindPass(WorkingState& ws, const WorkingState& table, const StopTest& stops, const QueryTest& q,
           int64_t firstLine = 1)
      : ws_(ws),
        table_(table),
        stops_(stops),
        q_(q),
        found_(q.terms().size()),
        runs_(stops.plainInRuns() && runsOfLinesAllowed()),
        keep_(std::min<int64_t>(kRing, table.lineOffset < 0 ? 1 - table.lineOffset : 0)),
        next_(firstLine),
        heldFrom_(firstLine) {}

  bool holds(int64_t k) {
    const LineRange w = exportWindow(table_, k);
    const int64_t count = w.readCount();
    if (count == 0) return false;
    const int64_t skip = w.skipCount();
    goTo(skip <= 0 ? 1 : skip + 1);
    // A window that starts before line 1 reads on from line 1 and so may
    // reach the next session's start-mark line, which is that session's.
    const int64_t notOurs = k < table_.sessTotal ? table_.sessStart[k + 1] : 0;
    std::fill(found_.begin(), found_.end(), char{0});
    required_ = 0;
    excluded_ = false;
    // Runs of whole lines are searched at once, the stop test first: the
    // body is what stands before the first line it holds. Not where the
    // window reaches the line that is not ours, which is read a line at a
    // time.
    const bool runs = runs_ && !(notOurs != 0 && notOurs < next_ + count);
    for (int64_t left = count; left > 0;) {
      if (runs) {
        const size_t run = plainRuns_.next(ws_.srcFile, nextPlainRun);
        if (run > 0) {
          std::string_view lines = ws_.srcFile.buffered().substr(0, run);
          int64_t known = -1;  // the lines in `lines`, when known
          if (const char* after = afterLineFeeds(lines.data(), run, static_cast<size_t>(left))) {
            lines = lines.substr(0, static_cast<size_t>(after - lines.data()));
            known = left;
          }
          const size_t hit = stops_.firstIn(lines.data(), lines.size());
          if (hit == LineTest::npos) {
            testRun(lines);
            left -= passRun(lines, known);
          } else {
            const LineSpan stop = lineAround(lines, hit);
            testRun(lines.substr(0, stop.begin));
            std::string trailer(lines.substr(stop.begin, stop.end - stop.begin - 1));
            if (!trailer.empty() && trailer.back() == kCr) trailer.pop_back();
            stops_.trim(trailer);
            test(trailer);
            passRun(lines.substr(0, stop.end));
            break;
          }
          if (excluded_) return false;
          if (required_ == q_.required() && q_.required() == q_.terms().size()) return true;
          continue;
        }
      }
      --left;
      const int64_t line = next_;
      std::string_view view;
      bool stop = false;
      const bool inBuffer = read(view, stop);
      if (line == notOurs) {
        if (stop) break;
        continue;
      }
      if (stop) {
        // The line that ends the body gives the trailer.
        if (inBuffer) {
          std::string trailer(view);
          stops_.trim(trailer);
          test(trailer);
        } else {
          makeKeptTrailer(ws_, kept_, stops_);
          testKept(kept_);
        }
        break;
      }
      if (inBuffer) {
        test(view);
      } else {
        testKept(kept_);
      }
      if (excluded_) return false;
      if (required_ == q_.required() && q_.required() == q_.terms().size()) return true;
    }
    return !excluded_ && required_ == q_.required();
  }

 private:
  static constexpr int64_t kRing = 16;

  // Whole lines: literals are looked for across them, patterns line by line.
  void testRun(std::string_view lines) {
    if (lines.empty()) return;
    const auto& terms = q_.terms();
    for (size_t t = 0; t < terms.size(); ++t) {
      if (found_[t] || terms[t].firstIn(lines.data(), lines.size()) == LineTest::npos) continue;
      found_[t] = 1;
      if (t < q_.required()) {
        ++required_;
      } else {
        excluded_ = true;
      }
    }
  }

  // Consumes `lines`, whole lines at the front of the buffer, as lines read,
  // keeping the starts of the last keep_ of them. Returns how many there
  // were (`known`, when the caller counted them).
  int64_t passRun(std::string_view lines, int64_t known = -1) {
    LineReader& in = ws_.srcFile;
    const int64_t n =
        known >= 0 ? known : static_cast<int64_t>(countLineFeeds(lines.data(), lines.size()));
    const uint64_t base = in.offset();
    std::array<uint64_t, kRing> starts{};
    int64_t kept = 0;
    const char* end = lines.data() + lines.size() - 1;  // the last LF
    for (; kept < n && kept < keep_; ++kept) {
      const char* lf = beforeLineFeeds(lines.data(), end, 1);
      const char* start = lf ? lf + 1 : lines.data();
      starts[static_cast<size_t>(kept)] = base + static_cast<uint64_t>(start - lines.data());
      end = lf;
    }
    if (n > kept) {
      next_ += n - kept;
      heldFrom_ = next_;
    }
    for (int64_t i = kept - 1; i >= 0; --i) record(starts[static_cast<size_t>(i)]);
    in.consume(lines.size());
    return n;
  }

  void test(std::string_view line) {
    const auto& terms = q_.terms();
    for (size_t t = 0; t < terms.size(); ++t) {
      if (found_[t] || !terms[t].in(line)) continue;
      found_[t] = 1;
      if (t < q_.required()) {
        ++required_;
      } else {
        excluded_ = true;
      }
    }
  }

  void testKept(const KeptLine& line) {
    if (!line.cut) {
      test(line.text);
      return;
    }
    // A line too long to keep is read again for each term: a literal is
    // looked for in its pieces and across their edges; a pattern is matched
    // against the whole line, which is gathered for it when it is not too
    // long even for that, else in pieces that overlap by TermTest::longest.
    const auto& terms = q_.terms();
    for (size_t t = 0; t < terms.size(); ++t) {
      if (found_[t]) continue;
      bool holds = false;
      if (terms[t].isPattern() && line.length <= kWholeLineMost) {
        std::string whole;
        keptText(ws_, line, [&](std::string_view piece) { whole.append(piece); });
        holds = terms[t].in(whole);
      } else {
        PieceScan scan(terms[t]);
        keptText(ws_, line, [&](std::string_view piece) { scan.feed(piece); });
        holds = scan.found();
      }
      if (!holds) continue;
      found_[t] = 1;
      if (t < q_.required()) {
        ++required_;
      } else {
        excluded_ = true;
      }
    }
  }

  void record(uint64_t offset) {
    ring_[static_cast<size_t>(next_ % kRing)] = offset;
    ++next_;
    heldFrom_ = std::max(heldFrom_, next_ - kRing);
  }

  // Reads line next_: into `view` when it stands whole in the buffer (and
  // is no longer than a kept line), else into kept_; `stop` gets whether
  // the stop test holds in it. Returns whether it went into `view`.
  bool read(std::string_view& view, bool& stop) {
    LineReader& in = ws_.srcFile;
    record(in.offset());
    for (;;) {
      const std::string_view b = in.buffered();
      const char* p = b.empty() ? nullptr : findLineByte(b.data(), b.size());
      if (p != nullptr) {
        const size_t length = static_cast<size_t>(p - b.data());
        size_t after = 0;
        if (*p == kLf) {
          after = length + 1;
        } else if (*p == kCr && length + 1 < b.size() && p[1] == kLf) {
          after = length + 2;
        }
        if (after == 0 || length > ws_.keptLineLimit) break;  // read by the line rules
        view = b.substr(0, length);
        in.consume(after);
        stop = stops_.in(view);
        return true;
      }
      if (in.atFileEnd() || in.full() || in.fill() == 0) break;
    }
    stop = readKept(ws_, kept_, &stops_);
    return false;
  }

  // Makes the next read give line `line`.
  void goTo(int64_t line) {
    LineReader& in = ws_.srcFile;
    if (line < next_) {
      if (line >= heldFrom_) {
        in.seek(ring_[static_cast<size_t>(line % kRing)]);
        next_ = line;
      } else {
        // Further back than the ring reaches (a window before line 1):
        // from the first line again.
        in.seek(0);
        next_ = 1;
        heldFrom_ = 1;
      }
    }
    int64_t n = line - next_;
    if (n > kRing) {
      discardLines(in, n - kRing);
      next_ += n - kRing;
      heldFrom_ = next_;
      n = kRing;
    }
    for (; n > 0; --n) {
      record(in.offset());
      discardLine(in);
    }
  }

  WorkingState& ws_;
  const WorkingState& table_;
  const StopTest& stops_;
  const QueryTest& q_;
  std::vector<char> found_;  // per term: found in the session so far
  size_t required_ = 0;      // required terms found
  bool excluded_ = false;    // a term that must not occur was found
  KeptLine kept_;
  const bool runs_;  // whether runs of lines may be searched at once
  // How many of the last lines' starts a window can go back to: a window
  // starts at most -offset lines above its start-mark line, and the session
  // before read no further than the line before that mark (a window above
  // line 1 reads from the first line again).
  const int64_t keep_;
  RunMemo plainRuns_;
  int64_t next_;  // the number of the line the next read gives
  // ring_[n % kRing] is the start of line n, for n from heldFrom_ to next_ - 1.
  std::array<uint64_t, kRing> ring_{};
  int64_t heldFrom_;
};

// Groups of consecutive sessions for the workers: each after the first
// begins at a session whose resume point lies a part's bytes past the
// group before's and at or before the line before its window.
struct Group {
  int64_t first;
  ResumeIndex::Point from;
};

std::vector<Group> groupsOf(const WorkingState& st, uint64_t part) {
  std::vector<Group> groups{{1, ResumeIndex::Point{}}};
  ResumeIndex::Point p;
  uint64_t cut = part;
  int64_t lo = 2;
  while (lo <= st.sessTotal) {
    // The points rise with the sessions: the first at or past the cut.
    int64_t hi = st.sessTotal + 1;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      st.resume.pointFor(mid, p);
      if (p.offset < cut) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo > st.sessTotal) break;
    st.resume.pointFor(lo, p);
    if (p.line <= exportWindow(st, lo).skipCount()) groups.push_back({lo, p});
    cut = p.offset + part;
    ++lo;
  }
  return groups;
}

using Numbers = std::vector<int64_t>;
struct GroupDone {};

// Whether it was shared; when not, `found` is as it was.
bool findShared(WorkingState& st, Window& win, const StopTest& stops, const QueryTest& q,
                ProgressCaption& progress, Numbers& found) {
  const uint64_t size = static_cast<uint64_t>(st.srcFile.identity().size);
  unsigned workers = workerCount(st);
  const uint64_t part = canResume(st) ? partBytes(size, workers) : 0;
  if (part == 0) return false;
  const std::vector<Group> groups = groupsOf(st, part);
  if (groups.size() < 2) return false;
  workers = static_cast<unsigned>(std::min<size_t>(workers, groups.size()));
  std::vector<std::unique_ptr<WorkingState>> crew;
  for (unsigned i = 0; i < workers; ++i) crew.push_back(workerState(st));
  constexpr size_t kPiece = 4096;
  using Work = OrderedWork<Numbers, GroupDone>;
  st.srcFile.watchReads(nullptr);  // the groups' ends are told instead
  try {
    Work::run(
        workers, groups.size(), {2 * size_t{workers}, 4 * kPiece},
        [&](size_t g, unsigned worker, Work::Out& out) {
          WorkingState& ws = *crew[worker];
          ws.srcFile.seek(groups[g].from.offset);
          FindPass pass(ws, st, stops, q, groups[g].from.line);
          const int64_t last = g + 1 < groups.size() ? groups[g + 1].first - 1 : st.sessTotal;
          Numbers piece = out.spare();
          piece.clear();
          for (int64_t k = groups[g].first; k <= last; ++k) {
            if (!pass.holds(k)) continue;
            piece.push_back(k);
            if (piece.size() == kPiece) {
              out.put(std::move(piece), kPiece);
              piece = out.spare();
              piece.clear();
            }
          }
          if (!piece.empty()) out.put(std::move(piece), piece.size());
          return GroupDone{};
        },
        [&](size_t, const Numbers& piece) {
          found.insert(found.end(), piece.begin(), piece.end());
        },
        [&](size_t g, GroupDone&) {
          const int64_t last = g + 1 < groups.size() ? groups[g + 1].first - 1 : st.sessTotal;
          progress.show(last * 100 / st.sessTotal);
          win.showReadProgress(g + 1 < groups.size() ? groups[g + 1].from.offset : size, size);
          return true;
        });
  } catch (const NoWorkers&) {
    reportReads(st, win);
    return false;
  }
  return true;
}

// The find within a shared scan's parts: the sessions between two start-mark
// lines of the part whose window starts at or after the part's first line
// are read as the find pass reads them, by a table of the part's own lines;
// the part's last session, which ends in a later part, and a window that
// starts above the part are left open.
//
// As the export's choice, it decides for every session of a part, the table
// then holding the part's tail and the lines before it.
class FindInParts : public PartFind, public PartChoice {
 public:
  FindInParts(const StopTest& stops, const QueryTest& q, int64_t offset)
      : stops_(stops), q_(q), offset_(offset) {}

  void inPart(WorkingState& ws, uint64_t begin, const std::vector<int64_t>& lines,
              std::vector<int64_t>& found, std::vector<int64_t>& open) const override {
    WorkingState table(1);  // its readers and writers are never used
    const auto n = static_cast<int64_t>(lines.size());
    for (int64_t j = 1; j <= n; ++j) table.sessStart.set(j, lines[static_cast<size_t>(j - 1)]);
    table.sessTotal = n;
    table.lineOffset = offset_;
    ws.srcFile.seek(begin);
    FindPass pass(ws, table, stops_, q_);
    for (int64_t j = 1; j <= n; ++j) {
      if (j == n || table.sessStart[j] + offset_ < 1) {
        open.push_back(j);
      } else if (pass.holds(j)) {
        found.push_back(j);
      }
    }
  }

  void choose(WorkingState& ws, uint64_t from, int64_t fromLine, const WorkingState& table,
              int64_t n, std::vector<int64_t>& chosen) const override {
    ws.srcFile.seek(from);
    FindPass pass(ws, table, stops_, q_, fromLine);
    for (int64_t j = 1; j <= n; ++j) {
      if (pass.holds(j)) chosen.push_back(j);
    }
  }

 private:
  const StopTest& stops_;
  const QueryTest& q_;
  const int64_t offset_;
};

// The window as the one-pass scan and find tells it how far the reading has
// got: also as the caption of long work, which the scan alone does not show.
class CaptionedReads : public Window {
 public:
  CaptionedReads(Window& win, const std::string& name)
      : win_(win), progress_(win, fileNamePart(name)) {}

  std::string fieldText(Field f) override { return win_.fieldText(f); }
  void setFieldText(Field f, const std::string& text) override { win_.setFieldText(f, text); }
  int offsetValue() override { return win_.offsetValue(); }
  void setOffsetValue(int value) override { win_.setOffsetValue(value); }
  bool isChecked(Box box) override { return win_.isChecked(box); }
  void setEnabled(Control c, bool enabled) override { win_.setEnabled(c, enabled); }
  void clearView() override { win_.clearView(); }
  void appendViewLine(std::string_view line) override { win_.appendViewLine(line); }
  void appendViewPiece(std::string_view piece) override { win_.appendViewPiece(piece); }
  void refreshView() override { win_.refreshView(); }
  void redrawView() override { win_.redrawView(); }
  void setTitle(const ShownText& title) override { win_.setTitle(title); }
  void showReadProgress(uint64_t done, uint64_t total) override {
    win_.showReadProgress(done, total);
    if (total > 0)
      progress_.show(static_cast<int64_t>(std::min<uint64_t>(done, total) * 100 / total));
  }
  void showMessage(const ShownText& message) override { win_.showMessage(message); }
  void showWarning(const ShownText& warning) override { win_.showWarning(warning); }
  std::optional<std::string> askForFile(const std::string& dir) override {
    return win_.askForFile(dir);
  }

 private:
  Window& win_;
  ProgressCaption progress_;
};

// Whether session k holds the query, read from its resume point.
bool holdsAlone(WorkingState& st, const StopTest& stops, const QueryTest& q, int64_t k) {
  ResumeIndex::Point p;
  if (!st.resume.pointFor(k, p) || p.line > exportWindow(st, k).skipCount()) p = {};
  st.srcFile.seek(p.offset);
  FindPass pass(st, st, stops, q, p.line);
  return pass.holds(k);
}

}  // namespace

FindStamp findStamp(const WorkingState& st, const Query& q) {
  return {st.scannedPath, st.scannedFile, st.sessTotal, st.lineEnd,
          st.lineOffset,  st.endMark,     st.encoding,  q};
}

FindResult findSessions(WorkingState& st, Window& win, const Query& q) {
  // The terms first: a text with no form in the encoding, or a pattern that
  // does not compile, fails before anything is read.
  const QueryTest test(q, st.encoding);
  FindResult result;
  const StopTest stops = stopTestFor(st);
  if (st.scannedPath.empty() || !tableIsOfChosenFile(st)) {
    // The scan and the find in one pass when the scan is shared: the offset
    // is the one the scan's first display takes.
    const FindInParts parts(stops, test, win.offsetValue());
    std::vector<int64_t> open;
    CaptionedReads captioned(win, sourceName(st));
    const bool together = scanAndFind(st, captioned, parts, result.sessions, open);
    if (st.scannedPath.empty() || !tableIsOfChosenFile(st)) return result;  // refused
    win.setTitle(fileTitle(sourceName(st)));
    if (together && st.lineOffset == win.offsetValue()) {
      result.total = st.sessTotal;
      result.stamp = findStamp(st, q);
      if (open.empty()) return result;
      openSource(st);
      const FileIdentity start = st.srcFile.identity();
      std::vector<int64_t> more;
      for (const int64_t k : open) {
        if (holdsAlone(st, stops, test, k)) more.push_back(k);
      }
      requireSourceUnchanged(st, start);
      st.srcFile.close();
      const auto middle = static_cast<std::ptrdiff_t>(result.sessions.size());
      result.sessions.insert(result.sessions.end(), more.begin(), more.end());
      std::inplace_merge(result.sessions.begin(), result.sessions.begin() + middle,
                         result.sessions.end());
      return result;
    }
    result.sessions.clear();
  }
  result.total = st.sessTotal;
  result.stamp = findStamp(st, q);
  if (st.sessTotal == 0) return result;
  openSource(st);
  reportReads(st, win);
  const FileIdentity start = st.srcFile.identity();
  // The caption of long work, as the export shows it, then the file's title.
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  if (workerCount(st) <= 1 || !findShared(st, win, stops, test, progress, result.sessions)) {
    FindPass pass(st, st, stops, test);
    for (int64_t k = 1; k <= st.sessTotal; ++k) {
      if (pass.holds(k)) result.sessions.push_back(k);
      progress.show(k * 100 / st.sessTotal);
    }
  }
  requireSourceUnchanged(st, start);
  st.srcFile.close();
  win.setTitle(fileTitle(sourceName(st)));
  return result;
}

bool scanAndExportContaining(WorkingState& st, Window& win, const Query& q,
                             const std::function<void()>& onePass) {
  // The terms and the end mark first, as the find takes them.
  const QueryTest test(q, st.encoding);
  const StopTest stops = stopTestFor(st);
  const FindInParts parts(stops, test, win.offsetValue());
  CaptionedReads captioned(win, sourceName(st));
  return scanAndExportChosen(st, captioned, parts, onePass);
}

void showFound(WorkingState& st, Window& win, int64_t k) {
  // As "Let's go !" shows session k, without its field.
  const StopTest stops = stopTestFor(st);
  st.sessNum = k;
  if (k == st.sessTotal) {
    showLast(st, win);
  } else if (k == 1) {
    showFirst(st, win);
  } else {
    openSource(st);
    win.clearView();
    readWindowIntoView(st, win, k, shortWindow(st, k), stops);
    st.srcFile.close();
  }
  appendTrailer(st, win, stops);
  win.refreshView();
  numberRefresh(st, win);
}

}  // namespace sieve
