// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "commands/byte_range.h"
#include "commands/commands.h"
#include "commands/follow.h"
#include "commands/messages.h"
#include "commands/part_work.h"
#include "io/env.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "session/worker_state.h"
#include "text/finder.h"
#include "text/matcher.h"

namespace sieve {
namespace {

using Point = ResumeIndex::Point;

void recordSession(WorkingState& st, Point resume) {
  st.table.sessStart.set(st.table.nextSlot, st.table.lineNo);
  ++st.table.nextSlot;
  st.table.resume.add(resume);
}

// The resume point of the start-mark line `line`, which starts at
// `lineStart`, the one found before it being `previous`. A point close enough
// before it costs a display only a few more lines to read: the previous
// start-mark line serves while it is at most kNearEnough lines back. Else the
// line kLinesBefore lines back, when `walkBack(lineStart, back, offset)`
// finds its start among the bytes the scan's reader holds (lineStartBefore);
// else the point recorded last, which is earlier still and always read.
template <typename WalkBack>
Point resumePointFor(const WorkingState& st, int64_t line, uint64_t lineStart, Point previous,
                     WalkBack&& walkBack) {
  constexpr int64_t kNearEnough = 64;
  const int64_t back = ResumeIndex::kLinesBefore;
  Point resume;  // the start of the file
  if (line > back + 1) {
    const int64_t sincePrevious = line - previous.line;
    uint64_t offset;
    if (st.table.nextSlot > 1 && sincePrevious >= back && sincePrevious <= kNearEnough) {
      resume = previous;
    } else if (walkBack(lineStart, back, offset)) {
      resume = {offset, line - back};
    } else {
      resume = st.table.resume.lastPoint();
    }
  }
  return resume;
}

ResumeIndex::Basis scanBasisOf(const WorkingState& st) {
  return {st.settings.startMark, st.settings.marksAreRegex, st.settings.encoding};
}

// Where a look at the bytes the file gains later goes on (ResumeIndex::End),
// once a scan has read `last`, its last line (line 0: none, and then the
// scan began at `before`): after that line when a line break ended it, else
// at its start, to read it again with what comes after. srcFile stands just
// past that line, which curLine holds.
void noteScanEnd(WorkingState& st, Point last, Point before) {
  LineReader& in = st.source.srcFile;
  ResumeIndex::End end;
  if (last.line == 0) {
    in.seek(before.offset);
    end.next = before;
  } else if (st.table.curLine.ending == LineEnd::kNone) {
    end.next = last;
  } else {
    end.next = {in.offset(), last.line + 1};
  }
  // A 0x1A before the file's end: what follows it is no text.
  end.textEnded = atEnd(in) && !in.buffered().empty();
  end.basis = scanBasisOf(st);
  // To tell a later look whether what was read is still there as it was.
  const auto size = static_cast<uint64_t>(in.identity().size);
  end.edges = {size, edgesHash(in, size)};
  st.table.resume.setEnd(end);
}

// The pass a line at a time: for a mark that holds CR, LF or 0x1A (which no
// line's text holds, but which a search of raw bytes could find), and for
// tests.
void scanLines(WorkingState& st, const LineTest& mark) {
  // Start offsets of the last lines read, back to the resume line of a
  // start-mark line.
  constexpr size_t kRing = ResumeIndex::kLinesBefore + 1;
  std::array<uint64_t, kRing> lineStart{};
  while (!atEnd(st.source.srcFile)) {
    lineStart[static_cast<size_t>(st.table.lineNo) % kRing] = st.source.srcFile.offset();
    if (readKept(st, st.table.curLine, &mark)) {
      const int64_t from = st.table.lineNo > ResumeIndex::kLinesBefore
                               ? st.table.lineNo - ResumeIndex::kLinesBefore
                               : 1;
      recordSession(st, {lineStart[static_cast<size_t>(from) % kRing], from});
    }
    st.table.sessTotal = st.table.nextSlot - 1;
    ++st.table.lineNo;
  }
  const int64_t lines = st.table.lineNo - 1;
  noteScanEnd(st, {lineStart[static_cast<size_t>(lines) % kRing], lines}, {});
}

// The first place in [hay, hay + n) that `mark` finds, and the LFs before
// it (or in all when it finds none): the text's search counts them in the
// same pass, a pattern's lines are counted after.
inline size_t findCounting(const Finder& mark, const char* hay, size_t n, size_t& lineFeeds) {
  return mark.findCounting(hay, n, lineFeeds);
}
inline size_t findCounting(const LineTest& mark, const char* hay, size_t n, size_t& lineFeeds) {
  const size_t hit = mark.firstIn(hay, n);
  lineFeeds = countLineFeeds(hay, hit == LineTest::npos ? n : hit);
  return hit;
}

// The same pass over runs of whole lines at once: the mark is searched
// across a run's bytes, and the lines before each hit counted in the same
// pass; a line that breaks a run is read on its own. It reads the lines of
// st.source.srcFile from where it stands that start before a limit, to the end
// test, and tells `onMark(line, lineStart)` of every start-mark line, `line`
// counting from 1 at the first line it reads.
template <typename Mark, typename OnMark>
class RunScan {
 public:
  RunScan(WorkingState& st, const Mark& mark, OnMark onMark)
      : st_(st), mark_(mark), onMark_(std::move(onMark)) {}

  void run(uint64_t limit = UINT64_MAX) {
    LineReader& in = st_.source.srcFile;
    while (in.offset() < limit && !atEnd(in)) {
      size_t run = nextPlainRun(in);
      if (run == 0) {
        // The next line holds 0x1A or a lone CR, or is not whole in the
        // buffer.
        lastStart_ = in.offset();
        ++lines_;
        if (readKept(st_, line_, &mark_)) onMark_(lines_, lastStart_);
        continue;
      }
      run = linesBefore(in.buffered().substr(0, run), in.offset(), limit);
      searchRun(in.buffered().substr(0, run));
      in.consume(run);
    }
  }

  int64_t lines() const { return lines_; }
  // The start offset of the last line read.
  uint64_t lastStart() const { return lastStart_; }

 private:
  // Every start-mark line of a run at the front of the buffer.
  void searchRun(std::string_view run) {
    const uint64_t base = st_.source.srcFile.offset();
    size_t from = 0;
    for (;;) {
      size_t lineFeeds;  // before the hit, or in the rest of the run
      const size_t hit = findCounting(mark_, run.data() + from, run.size() - from, lineFeeds);
      if (hit == Finder::npos) {
        lines_ += static_cast<int64_t>(lineFeeds);
        if (from < run.size()) lastStart_ = base + lastLineStart(run);
        return;
      }
      const LineSpan line = lineAround(run, from + hit);
      lines_ += static_cast<int64_t>(lineFeeds) + 1;
      lastStart_ = base + line.begin;
      onMark_(lines_, lastStart_);
      from = line.end;
    }
  }

  WorkingState& st_;
  const Mark& mark_;
  OnMark onMark_;
  int64_t lines_ = 0;       // lines read so far
  uint64_t lastStart_ = 0;  // the start offset of the last line read
  KeptLine line_;           // a line read on its own
};

// The whole file in runs on the calling thread.
template <typename Mark>
void scanRuns(WorkingState& st, const Mark& mark) {
  Point previous;  // the start-mark line found last
  RunScan scan(st, mark, [&](int64_t line, uint64_t lineStart) {
    st.table.lineNo = line;
    const Point resume = resumePointFor(st, line, lineStart, previous,
                                        [&](uint64_t at, int64_t back, uint64_t& out) {
                                          return lineStartBefore(st.source.srcFile, at, back, out);
                                        });
    recordSession(st, resume);
    st.table.sessTotal = st.table.nextSlot - 1;
    previous = {lineStart, line};
  });
  scan.run();
  st.table.lineNo = scan.lines() + 1;
  if (scan.lines() > 0) {
    // The runs were not copied line by line: the line buffer gets the last
    // line read, as the pass a line at a time leaves it.
    st.source.srcFile.seek(scan.lastStart());
    readKept(st, st.table.curLine);
  }
  noteScanEnd(st, {scan.lastStart(), scan.lines()}, {});
}

// Where the buffer of scanRuns's reader stood when it met a line, so that
// the parts of a shared scan record the resume points it records. A run
// takes the buffer's lines through its last LF and the line left over moves
// to the buffer's front for the next fill; a line longer than the buffer is
// read through it, a buffer at a time. So the fills begin at o(0) = 0 and
// then at o(k + 1) = just past the last LF of [o(k), o(k) + S), S the
// buffer's size, or at o(k) + S when those bytes hold none; and a line
// starting at s was met with the buffer that the last fill at or before s
// began, holding the S bytes from there. lineStartBefore() asked of those
// bytes answers what it answered the scan.
class ScanBuffer {
 public:
  ScanBuffer(const WorkingState& st, uint64_t fileSize)
      : size_(st.source.srcFile.capacity()), fileSize_(fileSize), held_(size_), tail_(kTail) {
    held_.attach(st.source.srcFile);
    tail_.attach(st.source.srcFile);
  }

  bool lineStartBefore(uint64_t lineStart, int64_t back, uint64_t& out) {
    const uint64_t from = fillAtOrBefore(lineStart);
    // The few lines wanted mostly lie in the last bytes before lineStart:
    // those are read first, and the buffer's bytes from `from` on, as the
    // scan held them, only when the lines lie further back. The answer is
    // the same: the line found among the last bytes is the one found among
    // all of them, and one not found there is looked for again.
    const uint64_t near = lineStart - std::min<uint64_t>(lineStart - from, kTail);
    tail_.seek(near);
    tail_.fill();
    if (sieve::lineStartBefore(tail_, lineStart, back, out)) return true;
    if (near == from) return false;  // those bytes were all there were
    held_.seek(from);
    held_.fill();
    return sieve::lineStartBefore(held_, lineStart, back, out);
  }

 private:
  static constexpr size_t kTail = 4096;

  uint64_t fillAtOrBefore(uint64_t offset) {
    while (next_ <= offset) {
      at_ = next_;
      next_ = fillAfter(at_);
    }
    return at_;
  }

  // The fill after the one at `at`: past the last LF of [at, at + S).
  uint64_t fillAfter(uint64_t at) {
    uint64_t end = std::min(at + size_, fileSize_);
    while (end > at) {
      const uint64_t from = end - std::min<uint64_t>(end - at, kTail);
      tail_.seek(from);
      tail_.fill();
      const std::string_view b = tail_.buffered().substr(0, static_cast<size_t>(end - from));
      if (b.empty()) {
        // Past the file's end (a copy being made is cut into parts as if it
        // were larger, and its end known only once it is whole): the fill
        // ends at the last LF before.
        end = from;
        continue;
      }
      if (const void* lf = ::memrchr(b.data(), kLf, b.size())) {
        return from + static_cast<uint64_t>(static_cast<const char*>(lf) - b.data()) + 1;
      }
      end = from;
    }
    return at + size_;
  }

  const size_t size_;  // the buffer's size, S
  const uint64_t fileSize_;
  LineReader held_;    // the buffer at a fill
  LineReader tail_;    // looks for the last LF of a buffer's bytes, and at
                       // the last bytes before a line start
  uint64_t at_ = 0;    // a fill offset
  uint64_t next_ = 0;  // the fill after it (before the first step: 0)
};

// A start-mark line as a part finds it: its start, and its number among the
// part's lines.
struct PartMark {
  uint64_t lineStart;
  int64_t line;
};
using PartMarks = std::vector<PartMark>;

// How a part ended: its lines, the start of the last, and whether the end
// test answers true where it stopped (the text ended there, or the file).
// A line that crosses the limit can end the text past it: its second 0x1A
// lies beyond the limit, and the next part, which begins past that line's
// LF, must not be taken. Then its start-mark lines, and what the work in
// the pass made of them.
struct PartSummary {
  int64_t lines = 0;
  uint64_t lastStart = 0;
  bool ended = false;
  int64_t marks = 0;
  std::unique_ptr<PartResult> result;
};

// What a part puts out: its start-mark lines, a piece at a time, and then,
// with a work that makes output, its blocks. A piece holds one or the
// other, and a spare keeps only the room of the kind it is taken for next.
struct ScanPiece {
  PartMarks marks;
  OutputBlock bytes;
};

// The scan's own work in the pass: none.
class ScanAlone final : public PartWork {
 public:
  std::unique_ptr<PartResult> inPart(WorkingState&, const ScannedPart&,
                                     PartBlocks&) const override {
    return nullptr;
  }
  void take(WorkingState&, PartResult*, int64_t) override {}
};

// The lines and start-mark lines of each part as its worker finds them,
// and for each part those of all the parts before it, once they are known:
// a worker that needs its part's place in the file waits for them. Every
// part a worker begins is told of, by the guard even when its work fails,
// and workers begin the parts in order, so a part waits only for parts
// already begun, which wait for none after them.
class PartCounts {
 public:
  explicit PartCounts(size_t parts) : own_(parts), told_(parts, kUntold), before_(parts + 1) {}

  void tell(size_t part, PartBefore own) { settle(part, own, kTold); }
  void fail(size_t part) { settle(part, {}, kFailed); }

  // Waits for the counts of the parts before `part`; throws WorkStopped when
  // one of them failed.
  PartBefore before(size_t part) {
    std::unique_lock lock(mutex_);
    known_.wait(lock, [&] { return knownParts_ >= part || broken_; });
    if (knownParts_ < part) throw WorkStopped{};
    return before_[part];
  }

  // Tells of a part when it goes out of scope, as failed unless told.
  class Guard {
   public:
    Guard(PartCounts& counts, size_t part) : counts_(counts), part_(part) {}
    ~Guard() {
      if (!told_) counts_.fail(part_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    void tell(PartBefore own) {
      counts_.tell(part_, own);
      told_ = true;
    }

   private:
    PartCounts& counts_;
    size_t part_;
    bool told_ = false;
  };

 private:
  enum Told : std::uint8_t { kUntold, kTold, kFailed };

  void settle(size_t part, PartBefore own, Told how) {
    {
      const std::lock_guard lock(mutex_);
      own_[part] = own;
      told_[part] = how;
      while (!broken_ && knownParts_ < own_.size() && told_[knownParts_] != kUntold) {
        if (told_[knownParts_] == kFailed) {
          broken_ = true;
          break;
        }
        const PartBefore& o = own_[knownParts_];
        before_[knownParts_ + 1] = {before_[knownParts_].lines + o.lines,
                                    before_[knownParts_].sessions + o.sessions};
        ++knownParts_;
      }
    }
    known_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable known_;
  std::vector<PartBefore> own_;
  std::vector<Told> told_;
  std::vector<PartBefore> before_;  // before_[p]: the counts of parts 0 .. p - 1
  size_t knownParts_ = 0;           // before_ holds parts 0 .. knownParts_
  bool broken_ = false;             // a part among the first not known failed
};

// A worker's blocks, as pieces of the scan's work.
template <typename Out>
class BlocksTo final : public PartBlocks {
 public:
  explicit BlocksTo(Out& out) : out_(out) {}
  OutputBlock spare() override {
    // The spare's room for marks is given back: the spares' memory stays
    // that of one kind each.
    ScanPiece piece = out_.spare();
    piece.marks = PartMarks();
    piece.bytes.clear();
    return std::move(piece.bytes);
  }
  void put(OutputBlock&& block) override {
    ScanPiece full;
    full.bytes = std::move(block);
    const size_t n = full.bytes.size();
    out_.put(std::move(full), n);
  }

 private:
  Out& out_;
};

// Reads on past a part, from where its scan ended, to the next start-mark
// line or the end of the text: where the window of the part's last session
// ends. A run at a time of at most kStep bytes, so a next start close by
// costs little more than its own lines.
template <typename Mark>
PartTail tailAfter(WorkingState& ws, const Mark& mark) {
  constexpr uint64_t kStep = 16 << 10;
  int64_t next = 0;
  RunScan forward(ws, mark, [&next](int64_t line, uint64_t) {
    if (next == 0) next = line;
  });
  LineReader& in = ws.source.srcFile;
  while (next == 0 && !atEnd(in)) forward.run(in.offset() + kStep);
  return next != 0 ? PartTail{next, true} : PartTail{forward.lines(), false};
}

// The scan shared among workers. The file is cut into parts of `part` bytes;
// a worker scans the lines that start in its part (io/line_rules.h,
// seekLineStart) with RunScan, reading a line that crosses the part's end to
// its end, and then does `work` on the part's sessions; the calling thread
// stitches the parts in order:
// - line numbers: a part's n-th line is line n of the file plus the lines of
//   all the parts before it;
// - sessions and their resume points: each part's start-mark lines in order,
//   the point chosen by resumePointFor as scanRuns chooses it, with the
//   scan's buffer as ScanBuffer tells it;
// - the end: the first part after which the end test answers true ends the
//   text, and the parts after it are not taken;
// - curLine: the last line of the last part that has one, read again;
// - the work's blocks and results, each part's after its sessions.
// What the file holds is read as scanRuns reads it, so the table, the line
// count, curLine and the resume points are the ones it makes.
// Returns false, having begun nothing, when no worker thread can be made.
template <typename Mark>
bool scanShared(WorkingState& st, Window& win, const Mark& mark, uint64_t size, uint64_t part,
                unsigned workers, PartWork& work) {
  const size_t parts = static_cast<size_t>((size + part - 1) / part);
  workers = static_cast<unsigned>(std::min<size_t>(workers, parts));

  constexpr size_t kMarksPerPiece = 4096;
  using Work = OrderedWork<ScanPiece, PartSummary>;
  // With output the weights are bytes, the output's and the marks'.
  const bool blocks = work.output() != PartOutput::kNone;
  const typename Work::Limits limits =
      !blocks ? typename Work::Limits{2 * size_t{workers}, 16 * kMarksPerPiece}
      : work.output() == PartOutput::kBlocks ? outputLimits<Work>(workers, part)
                                             : outputLimits<Work>(workers, kOutputPartMost);
  const auto weightOf = [blocks](const PartMarks& marks) {
    return blocks ? marks.size() * sizeof(PartMark) : marks.size();
  };
  const bool throughTail = work.reach() == PartReach::kThroughTail;
  const bool numbered = work.numbering() == PartNumbering::kFile;
  PartCounts counts(parts);
  ScanBuffer buffer(st, size);
  Point previous;
  int64_t linesBefore = 0;
  uint64_t lastStart = 0;
  const bool shared = shareWork<ScanPiece, PartSummary>(
      st, win, parts, workers, limits, [](WorkingState&) {},
      [&](size_t task, WorkingState& ws, typename Work::Out& out) {
        PartCounts::Guard told(counts, task);
        const uint64_t begin = task * part;
        const uint64_t limit = task + 1 == parts ? UINT64_MAX : begin + part;
        if (!seekLineStart(ws.source.srcFile, begin, limit)) {
          told.tell({});
          return PartSummary{};
        }
        const uint64_t first = ws.source.srcFile.offset();
        const auto spare = [&out] {
          ScanPiece piece = out.spare();
          piece.marks.clear();
          piece.bytes = OutputBlock();
          return piece;
        };
        ScanPiece piece = spare();
        std::vector<int64_t> lines;  // the marks' lines, for the work
        RunScan scan(ws, mark, [&](int64_t line, uint64_t lineStart) {
          lines.push_back(line);
          piece.marks.push_back({lineStart, line});
          if (piece.marks.size() == kMarksPerPiece) {
            out.put(std::move(piece), weightOf(piece.marks));
            piece = spare();
          }
        });
        scan.run(limit);
        if (!piece.marks.empty()) out.put(std::move(piece), weightOf(piece.marks));
        told.tell({scan.lines(), static_cast<int64_t>(lines.size())});
        PartSummary end{scan.lines(), scan.lastStart(), atEnd(ws.source.srcFile),
                        static_cast<int64_t>(lines.size()), nullptr};
        if (!lines.empty()) {
          ScannedPart scanned{first, &lines, scan.lines(), {}, {}};
          if (throughTail) scanned.tail = tailAfter(ws, mark);
          if (numbered) scanned.before = counts.before(task);
          BlocksTo<typename Work::Out> to(out);
          end.result = work.inPart(ws, scanned, to);
        }
        return end;
      },
      [&](size_t, ScanPiece& piece) {
        if (!piece.bytes.empty()) {
          work.write(st, std::string_view(piece.bytes.data(), piece.bytes.size()));
        }
        for (const PartMark& m : piece.marks) {
          const int64_t line = linesBefore + m.line;
          st.table.lineNo = line;
          const Point resume = resumePointFor(st, line, m.lineStart, previous,
                                              [&](uint64_t at, int64_t back, uint64_t& out) {
                                                return buffer.lineStartBefore(at, back, out);
                                              });
          recordSession(st, resume);
          st.table.sessTotal = st.table.nextSlot - 1;
          previous = {m.lineStart, line};
        }
      },
      [&](size_t, PartSummary& end) {
        work.take(st, end.result.get(), end.marks);
        if (end.lines > 0) {
          linesBefore += end.lines;
          lastStart = end.lastStart;
        }
        return !end.ended;
      },
      [&](size_t task) { return std::min<uint64_t>(size, (task + 1) * part); });
  if (!shared) return false;
  st.table.lineNo = linesBefore + 1;
  if (linesBefore > 0) {
    st.source.srcFile.seek(lastStart);
    readKept(st, st.table.curLine);
  }
  noteScanEnd(st, {lastStart, linesBefore}, {});
  return true;
}

}  // namespace

namespace {

template <typename Mark>
bool scanBy(WorkingState& st, Window& win, const Mark& mark, PartWork& work);

// The scan by the marks taken, whatever the start mark field shows.
ScanRun scanTaken(WorkingState& st, Window& win, PartWork& work);

// The scan, with `work` in the same pass: refused, or how it was read.
ScanRun scanRefusedOr(WorkingState& st, Window& win, const StartMarkField& field, PartWork& work) {
  // The refusal looks at what the start mark field shows; the search uses
  // the mark taken.
  if (field.typed.empty()) {
    win.showMessage(noticeText(Notice::kNoStartMark));
    return ScanRun::kRefused;
  }
  return scanTaken(st, win, work);
}

ScanRun scanTaken(WorkingState& st, Window& win, PartWork& work) {
  // Both marks in the source's encoding (or compiled, when they are
  // patterns), before anything changes: the end mark is for the display the
  // scan ends with.
  if (st.settings.marksAreRegex) {
    const TermTest pattern = TermTest::markPattern(st.settings.startMark, st.settings.encoding);
    (void)stopTestFor(st);
    return scanBy(st, win, pattern, work) ? ScanRun::kShared : ScanRun::kOneThread;
  }
  const Finder mark(encoded(st, st.settings.startMark), st.settings.encoding);
  (void)stopTestFor(st);
  return scanBy(st, win, mark, work) ? ScanRun::kShared : ScanRun::kOneThread;
}

// What a mark is to the scan: a text holding a line-break byte is read a
// line at a time; a pattern is matched line by line, so runs are fine.
bool inRuns(const Finder& mark) { return mark.plainInRuns(); }
bool inRuns(const TermTest&) { return true; }

template <typename Mark>
bool scanBy(WorkingState& st, Window& win, const Mark& mark, PartWork& work) {
  // A compressed source's copy still being made is scanned as it comes, on
  // this thread (its size, so its parts, not known yet), and taken for the
  // table's file once it is whole.
  openSource(st, GrowingSource::kAsItComes);
  const bool growing = st.source.srcFile.growing();
  reportReads(st, win);
  noteScannedFile(st);
  const FileIdentity identity = st.source.srcFile.identity();
  st.table.resume.begin(st.source.srcPath, identity);
  st.table.lineNo = 1;
  st.table.nextSlot = 1;
  st.table.sessStart.set(0, 0);
  st.table.sessTotal = 0;
  const bool runs = inRuns(mark) && env().runsOfLines();
  const unsigned workers = workerCount(st);
  // A range of the file's bytes is cut into parts by its own size.
  const uint64_t size = st.source.srcFile.readableBytes();
  bool shared = false;
  // Parts that make output are smaller: see kOutputPartMost.
  const uint64_t part = !runs ? 0
                        : work.output() == PartOutput::kBlocks
                            ? partBytes(size, workers, kOutputPartMost)
                            : partBytes(size, workers);
  if (part > 0 && !growing) {
    work.begin(st);
    shared = scanShared(st, win, mark, size, part, workers, work);
  }
  if (!shared && runs) {
    scanRuns(st, mark);
  } else if (!shared) {
    scanLines(st, mark);
  }
  if (growing) {
    st.source.srcFile.waitForWhole();
    noteScannedFile(st);
    st.table.resume.grew(st.table.scannedFile);
  }
  st.table.resume.complete();
  st.table.lineEnd = st.table.lineNo;
  if (shared) work.end(st, identity);
  st.source.srcFile.close();
  showFirst(st, win);
  return shared;
}

// The lines the file gained since the scan, read from where it ended
// (ResumeIndex::End) up to the line that crosses `size` as the scan reads a
// whole file, the table growing by the start-mark lines among them; the
// session of a start-mark line read again is recorded again. Resume points
// are chosen as the scan chooses them, a line's lines before it found
// backwards from it where the reader no longer holds them. Returns the
// first session whose window may have changed.
template <typename Mark>
int64_t scanGained(WorkingState& st, const Mark& mark, uint64_t size) {
  const ResumeIndex::End from = st.table.resume.end();
  const int64_t sessions = st.table.sessTotal;
  if (from.textEnded) return sessions + 1;
  int64_t keep = sessions;
  while (keep > 0 && st.table.sessStart[keep] >= from.next.line) --keep;
  st.table.sessTotal = keep;
  st.table.nextSlot = keep + 1;
  st.table.resume.keepFirst(static_cast<size_t>(keep));
  LineReader& in = st.source.srcFile;
  in.seek(from.next.offset);
  // A few lines back are enough: a small buffer reads little before them.
  LineReader back(4 << 10);
  back.attach(in);
  const int64_t base = from.next.line - 1;  // the lines before
  // No start-mark line found yet that a resume point could be.
  Point previous{0, std::numeric_limits<int64_t>::min() / 2};
  const auto onMark = [&](int64_t line, uint64_t lineStart) {
    st.table.lineNo = line;
    const Point resume =
        resumePointFor(st, line, lineStart, previous, [&](uint64_t at, int64_t n, uint64_t& out) {
          if (lineStartBefore(in, at, n, out)) return true;
          int64_t found = 0;
          out = lineStartBack(back, at, n, found);
          return found == n;
        });
    recordSession(st, resume);
    st.table.sessTotal = st.table.nextSlot - 1;
    previous = {lineStart, line};
  };
  Point last;  // the last line read: none yet
  if (inRuns(mark) && env().runsOfLines()) {
    RunScan scan(st, mark,
                 [&](int64_t line, uint64_t lineStart) { onMark(base + line, lineStart); });
    scan.run(size);
    if (scan.lines() > 0) {
      last = {scan.lastStart(), base + scan.lines()};
      in.seek(last.offset);
      readKept(st, st.table.curLine);
    }
  } else {
    const LineTest& test = mark;
    int64_t line = base;
    while (in.offset() < size && !atEnd(in)) {
      const uint64_t lineStart = in.offset();
      ++line;
      if (readKept(st, st.table.curLine, &test)) onMark(line, lineStart);
      last = {lineStart, line};
    }
  }
  noteScanEnd(st, last.line > 0 ? last : Point{0, 0}, from.next);
  st.table.lineNo = (last.line > 0 ? last.line : base) + 1;
  st.table.lineEnd = st.table.lineNo;
  return std::max<int64_t>(keep, 1);
}

// What a look that reads on changes of the table, to be put back when it
// throws: the counters, the end, and the sessions it reads again (those
// whose start-mark line is the last line, read again), with their points.
class GrowthUndo {
 public:
  explicit GrowthUndo(const WorkingState& st)
      : sessTotal_(st.table.sessTotal),
        nextSlot_(st.table.nextSlot),
        lineNo_(st.table.lineNo),
        lineEnd_(st.table.lineEnd),
        curLine_(st.table.curLine),
        end_(st.table.resume.end()) {
    keep_ = st.table.sessTotal;
    while (keep_ > 0 && st.table.sessStart[keep_] >= end_.next.line) --keep_;
    for (int64_t k = keep_ + 1; k <= st.table.sessTotal; ++k) {
      Point p;
      (void)st.table.resume.pointFor(k, p);
      again_.push_back({st.table.sessStart[k], p});
    }
  }

  void putBack(WorkingState& st) {
    st.table.resume.keepFirst(static_cast<size_t>(keep_));
    int64_t k = keep_;
    for (const auto& [line, point] : again_) {
      st.table.sessStart.set(++k, line);
      st.table.resume.add(point);
    }
    st.table.sessTotal = sessTotal_;
    st.table.nextSlot = nextSlot_;
    st.table.lineNo = lineNo_;
    st.table.lineEnd = lineEnd_;
    st.table.curLine = std::move(curLine_);
    st.table.resume.setEnd(end_);
    if (st.source.srcFile.isOpen()) st.source.srcFile.close();
  }

 private:
  int64_t sessTotal_, nextSlot_, lineNo_, lineEnd_;
  KeptLine curLine_;
  ResumeIndex::End end_;
  int64_t keep_ = 0;
  std::vector<std::pair<int64_t, Point>> again_;
};

// Whether bytes the table was read from were written over since, the file
// being the same one with no fewer bytes, now `now`: the edges of what was
// read hash otherwise. Read at every look, whatever the file's times say: a
// write in the clock tick of the read leaves them as they were.
bool writtenOver(const WorkingState& st, const FileIdentity& now) {
  const ResumeIndex::Edges& was = st.table.resume.end().edges;
  LineReader in(1);
  try {
    in.open(st.source.srcPath);
  } catch (const Error&) {
    return false;  // gone again: looked at when it comes back
  }
  const FileIdentity opened = in.identity();
  // Another file since the look began: the next look sees it.
  if (opened.inode != now.inode || opened.device != now.device) return false;
  return static_cast<uint64_t>(opened.size) < was.size || edgesHash(in, was.size) != was.hash;
}

ReadAgain whyReadAgainAt(const WorkingState& st, const FileIdentity& now) {
  const ReadAgain fit = st.table.resume.fitOf(st.source.srcPath, now, scanBasisOf(st));
  if (fit != ReadAgain::kNo) return fit;
  return writtenOver(st, now) ? ReadAgain::kWrittenOver : ReadAgain::kNo;
}

}  // namespace

ReadAgain whyReadAgain(const WorkingState& st) {
  const FileIdentity now = identityOf(st.source.srcPath);
  return now.inode == 0 ? ReadAgain::kNo : whyReadAgainAt(st, now);
}

Look lookAgain(WorkingState& st, Window& win) {
  Look look{SourceChange::kNone, ReadAgain::kNo, st.table.sessTotal, st.table.sessTotal + 1};
  const FileIdentity now = identityOf(st.source.srcPath);
  // Between a rename and the file made in its place: looked at when it
  // comes.
  if (now.inode == 0) return look;
  look.why = whyReadAgainAt(st, now);
  if (look.why != ReadAgain::kNo) {
    ScanAlone alone;
    (void)scanTaken(st, win, alone);
    look.change = SourceChange::kScannedAgain;
    look.firstChanged = 1;
    return look;
  }
  if (now.size == st.table.scannedFile.size) {
    // Touched, or written over between the edges, which a look does not
    // read: nothing new to read.
    st.table.scannedFile = now;
    st.table.resume.grew(now);
    return look;
  }
  GrowthUndo undo(st);
  try {
    openSource(st);
    reportReads(st, win);
    env().lookReads();
    const FileIdentity opened = st.source.srcFile.identity();
    const auto size = static_cast<uint64_t>(opened.size);
    if (st.settings.marksAreRegex) {
      look.firstChanged =
          scanGained(st, TermTest::markPattern(st.settings.startMark, st.settings.encoding), size);
    } else {
      look.firstChanged =
          scanGained(st, Finder(encoded(st, st.settings.startMark), st.settings.encoding), size);
    }
    // The table is of the file as it was opened: bytes that came since are
    // read at the next look.
    st.table.scannedFile = opened;
    st.table.resume.grew(opened);
    st.source.srcFile.close();
  } catch (...) {
    undo.putBack(st);
    throw;
  }
  look.change = SourceChange::kGrown;
  return look;
}

void scan(WorkingState& st, Window& win, const StartMarkField& field) {
  ScanAlone alone;
  (void)scanRefusedOr(st, win, field, alone);
}

ScanRun scanWith(WorkingState& st, Window& win, const StartMarkField& field, PartWork& work) {
  return scanRefusedOr(st, win, field, work);
}

namespace {

// Where the bytes of a range's sessions lie, found on the whole file.
struct RangeBytes {
  uint64_t from = 0, to = 0;  // the bytes read for the range
  uint64_t first = 0;         // the start of the range's first line
  int64_t linesBefore = 0;    // the lines of [from, first)
  int64_t linesAfter = 0;     // the lines of [the first line at or after the end, to)
  bool markAfter = false;     // a start-mark line follows the range, the last line of `to`
};

template <typename Mark>
RangeBytes rangeBytes(WorkingState& st, const Mark& mark, const ByteRange& range, int64_t back) {
  LineReader& in = st.source.srcFile;
  const auto size = static_cast<uint64_t>(in.identity().size);
  const auto lineAtOrAfter = [&](uint64_t at) {
    if (at == 0) return uint64_t{0};
    return at >= size || !seekLineStart(in, at) ? size : in.offset();
  };
  RangeBytes r;
  r.first = lineAtOrAfter(std::min(range.start, size));
  // A text that ended before the range (at a 0x1A) has ended for it too,
  // though it is read from a start-mark line after that. Every byte before
  // the range is looked at for it, through a large buffer of its own.
  LineReader prefix(1 << 20);
  prefix.attach(in);
  if (r.first > 0 && textEndsBefore(prefix, r.first)) {
    r.from = r.to = r.first;
    return r;
  }
  const uint64_t after = std::max(r.first, lineAtOrAfter(std::min(range.end, size)));
  // On past the end to the next start-mark line, whose line ends the bytes:
  // the window of the range's last session ends before it, as it does in
  // the whole file.
  in.seek(after);
  {
    int64_t markLine = 0;
    uint64_t markStart = 0;
    RunScan forward(st, mark, [&](int64_t line, uint64_t start) {
      if (markLine == 0) {
        markLine = line;
        markStart = start;
      }
    });
    constexpr uint64_t kStep = 16 << 10;
    while (markLine == 0 && !atEnd(in)) forward.run(in.offset() + kStep);
    r.to = size;
    r.linesAfter = forward.lines();
    if (markLine != 0) {
      r.markAfter = true;
      r.linesAfter = markLine;
      in.seek(markStart);
      discardLine(in);
      r.to = in.offset();
    }
  }
  // Back before the first line to a start-mark line (so that the range's
  // first session is not taken for the file's first) and at least `back`
  // lines (where a negative offset's windows begin), in pieces that double.
  uint64_t from = r.first;
  bool markBefore = false;
  uint64_t piece = 64 << 10;
  while (from > 0 && !(markBefore && r.linesBefore >= back)) {
    const uint64_t low = from > piece ? from - piece : 0;
    piece *= 2;
    uint64_t start = 0;
    if (low > 0) {
      if (!seekLineStart(in, low, from)) continue;  // one line longer than the piece
      start = in.offset();
    } else {
      in.seek(0);
    }
    int64_t markLine = 0;  // the last start-mark line of the piece
    uint64_t markStart = 0;
    RunScan before(st, mark, [&](int64_t line, uint64_t at) {
      markLine = line;
      markStart = at;
    });
    before.run(from);
    if (markLine != 0) {
      markBefore = true;
      // From the last start-mark line on, when its lines are enough.
      const int64_t fromMark = r.linesBefore + before.lines() - markLine + 1;
      if (fromMark >= back) {
        r.linesBefore = fromMark;
        from = markStart;
        break;
      }
    }
    r.linesBefore += before.lines();
    from = start;
  }
  r.from = from;
  return r;
}

}  // namespace

RangeTable scanRange(WorkingState& st, Window& win, const StartMarkField& field,
                     const ByteRange& range) {
  RangeTable t;
  if (field.typed.empty()) {
    scan(st, win, field);  // refused, as the scan refuses
    return t;
  }
  const int64_t back = std::max(0, -st.settings.offsetField.now());
  openSource(st);
  st.source.srcFile.keepBytes(0, UINT64_MAX);
  RangeBytes r;
  if (st.settings.marksAreRegex) {
    const TermTest pattern(st.settings.startMark, st.settings.encoding, false, true);
    r = rangeBytes(st, pattern, range, back);
  } else {
    const Finder mark(encoded(st, st.settings.startMark), st.settings.encoding);
    r = rangeBytes(st, mark, range, back);
  }
  st.source.srcFile.close();
  st.source.srcFile.keepBytes(r.from, r.to);
  scan(st, win, field);
  t.base = r.from;
  t.linesBefore = r.linesBefore;
  t.lines = std::max<int64_t>(0, st.table.lineEnd - 1 - r.linesBefore - r.linesAfter);
  t.first = 1;
  while (t.first <= st.table.sessTotal && st.table.sessStart[t.first] <= r.linesBefore) ++t.first;
  t.last = st.table.sessTotal - (r.markAfter ? 1 : 0);
  if (t.last < t.first) t.last = t.first - 1;
  return t;
}

}  // namespace sieve
