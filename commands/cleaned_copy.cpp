// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/progress.h"
#include "io/env.h"
#include "io/error.h"
#include "io/line_rules.h"
#include "parallel/ordered_work.h"
#include "session/output_form.h"
#include "session/shared_work.h"
#include "session/source.h"
#include "text/finder.h"
#include "text/paths.h"

namespace sieve {
namespace {

// A line of spaces only. Every byte is examined: a line of spaces that ends
// in one other byte holds real text and is kept.
bool isBlank(WorkingState& st, const KeptLine& line) {
  bool spaces = true;
  keptText(st, line, [&spaces](std::string_view piece) {
    spaces = spaces && piece.find_first_not_of(' ') == std::string_view::npos;
  });
  return spaces;
}

// The lines a copy read: how many, and where the last starts.
struct CopyCount {
  int64_t lines = 0;
  uint64_t lastStart = 0;
};

// The copy when only the delete text decides: CR LF runs of lines go to the
// copy as they stand, less the lines that hold the text; a line that breaks
// a run is read and written on its own. It copies the lines of st.source.srcFile
// from where it stands that start before `limit`, to the end test.
// `progress` is told the line counter after each run; the caller ends
// curLine with lastLineWithoutText().
template <typename Progress>
CopyCount copyWithoutText(WorkingState& st, const Finder& drop, uint64_t limit,
                          Progress&& progress) {
  LineReader& in = st.source.srcFile;
  CopyCount c;
  while (in.offset() < limit && !atEnd(in)) {
    // CR LF runs are copied as they stand where the copy's form keeps them
    // so; else every plain run goes through the writer's form.
    const bool crLf = st.outputs.bakFile.copiesCrLfRuns();
    size_t run = crLf ? nextCrLfRun(in) : nextPlainRun(in);
    if (run == 0) {
      c.lastStart = in.offset();
      ++c.lines;
      if (!readKept(st, st.table.curLine, &drop))
        writeKept(st, st.outputs.bakFile, st.table.curLine);
    } else {
      run = linesBefore(in.buffered().substr(0, run), in.offset(), limit);
      const std::string_view bytes = in.buffered().substr(0, run);
      size_t from = 0;  // bytes from here on are still to be copied
      while (from < run) {
        const size_t hit = drop.find(bytes.data() + from, run - from);
        if (hit == Finder::npos) break;
        const LineSpan line = lineAround(bytes, from + hit);
        st.outputs.bakFile.writeRun(bytes.substr(from, line.begin - from), crLf);
        from = line.end;
      }
      st.outputs.bakFile.writeRun(bytes.substr(from), crLf);
      c.lastStart = in.offset() + lastLineStart(bytes);
      c.lines += static_cast<int64_t>(countLineFeeds(bytes.data(), run));
      in.consume(run);
    }
    progress(c.lines + 1);
  }
  return c;
}

// The line buffer after copyWithoutText ends as a pass a line at a time
// leaves it: the last line read, emptied when it holds the text.
void lastLineWithoutText(WorkingState& st, const Finder& drop, const CopyCount& c) {
  if (c.lines > 0) {
    st.source.srcFile.seek(c.lastStart);
    if (readKept(st, st.table.curLine, &drop)) st.table.curLine = KeptLine();
  }
}

// What the copy drops.
struct Criteria {
  const Finder& delText;
  bool dropEmpty, dropBlank;
};

// How the copy reads: runs of whole lines passed over at once, the lines
// that hold the text left out (only the text decides), or a line at a time
// by every criterion.
enum class CopyWay : std::uint8_t { kRunsWithoutText, kLineByLine };

// The copy a line at a time, by every criterion, of the lines of st.source.srcFile
// from where it stands that start before `limit`, to the end test; curLine
// ends as the last line read (emptied when it held the text). `progress` is
// told the lines read after each. Returns how many.
template <typename Progress>
int64_t copyLines(WorkingState& st, const Criteria& drop, uint64_t limit, Progress&& progress) {
  int64_t lines = 0;
  while (st.source.srcFile.offset() < limit && !atEnd(st.source.srcFile)) {
    const bool holdsText = readKept(st, st.table.curLine, &drop.delText);
    const bool empty = st.table.curLine.length == 0 && st.table.curLine.text.empty();
    // An empty line is kept here, before the delete text is looked for:
    // a line the text empties below is dropped, not kept as empty.
    if (!drop.dropEmpty && empty) st.outputs.bakFile.writeLine({}, st.table.curLine.ending);
    const bool blank = drop.dropBlank && !empty && isBlank(st, st.table.curLine);
    if (holdsText) st.table.curLine = KeptLine();
    const bool nothingLeft = !st.table.curLine.cut && st.table.curLine.text.empty();
    if (!nothingLeft && !blank) writeKept(st, st.outputs.bakFile, st.table.curLine);
    ++lines;
    progress(lines);
  }
  return lines;
}

// A part of the file as a worker read it: its lines, the start of the last,
// whether the end test answers true where it stopped (a line that crosses
// the limit can end the text past it), and (a line at a time) curLine as it
// left it.
struct CopiedPart {
  int64_t lines;
  uint64_t lastStart;
  bool ended;
  KeptLine curLine;
};

// The parts a file of `size` bytes is cut into, of `part` bytes each (io/line_rules.h,
// seekLineStart): each reads the lines that start in it, a line crossing its
// end to that line's end.
struct Parts {
  Parts(uint64_t size, uint64_t part)
      : size(size), part(part), count(static_cast<size_t>((size + part - 1) / part)) {}
  uint64_t limitOf(size_t task) const { return task + 1 == count ? UINT64_MAX : (task + 1) * part; }
  uint64_t endOf(size_t task) const { return std::min<uint64_t>(size, (task + 1) * part); }

  uint64_t size, part;
  size_t count;
};

// The count of part `task` of `parts`, read by `in`.
CopiedPart countPart(LineReader& in, const Parts& parts, size_t task) {
  const uint64_t limit = parts.limitOf(task);
  if (!seekLineStart(in, task * parts.part, limit)) return CopiedPart{0, 0, false, KeptLine()};
  uint64_t last = 0;
  const int64_t n = countLinesToEnd(in, last, limit);
  return CopiedPart{n, last, atEnd(in), KeptLine()};
}

// What the counting pass leaves: lineEnd, and the last line in curLine (the
// trailer of a display that reads nothing takes it).
void takeCount(WorkingState& st, int64_t lines, uint64_t lastStart) {
  st.table.lineEnd = lines + 1;
  if (lines > 0) {
    // The last line counted is the line last read.
    st.source.srcFile.seek(lastStart);
    readKept(st, st.table.curLine);
  }
}

// The count's failure, the first in the file's order: it comes before
// anything the copy met, as when the count ran first.
struct CountFailed {
  std::exception_ptr error;
};

// The count done beside the copy by the copy's own workers, so that the copy
// need not wait for it. A worker whose copy part the writing thread will not
// want for a while (a crew's length or more past the parts it has taken)
// counts the next part of the count before it copies, and goes on doing so
// while that stays true: the count takes the time the workers would spend
// waiting for the writing thread. The calling thread takes the parts counted
// in order, as the count's own OrderedWork would give them, after each part
// of the copy; once the workers are gone it counts what they left itself.
//
// Invariant: a part is counted by the one thread that claimed it from
// next_; its result is written before its `ready` is set, and read by the
// calling thread only after it saw `ready` set.
class CountBeside {
 public:
  CountBeside(const Parts& parts, unsigned workers)
      : parts_(parts),
        margin_(std::max(1u, workers)),
        counted_(std::make_unique<Counted[]>(parts.count)) {}

  // On a worker, before it copies part `task`.
  void countAhead(LineReader& in, size_t task) {
    while (task >= copied_.load(std::memory_order_acquire) + margin_ && countNext(in)) {
    }
  }

  // On the calling thread: the copy's first `parts` parts are written.
  void copied(size_t parts) { copied_.store(parts, std::memory_order_release); }

  // On the calling thread: takes the parts counted, in order, telling `win`
  // how far each read, and answers whether the count is whole. Throws
  // CountFailed at a part that failed.
  bool take(Window& win) {
    while (!whole_ && counted_[taken_].ready.load(std::memory_order_acquire)) {
      const Counted& c = counted_[taken_];
      if (c.error) throw CountFailed{c.error};
      if (c.end.lines > 0) {
        lines_ += c.end.lines;
        lastStart_ = c.end.lastStart;
      }
      win.showReadProgress(parts_.endOf(taken_), 2 * parts_.size);
      ++taken_;
      whole_ = c.end.ended || taken_ == parts_.count;
    }
    return whole_;
  }

  // On the calling thread once no worker is left: counts on `in` what the
  // workers did not, taking every part as take() does.
  void finish(LineReader& in, Window& win) {
    while (!take(win)) count(in, taken_);
  }

  int64_t lines() const { return lines_; }
  uint64_t lastStart() const { return lastStart_; }

 private:
  struct Counted {
    CopiedPart end{};
    std::exception_ptr error;
    std::atomic<bool> ready{false};
  };

  // Claims the next part and counts it; false when none is left that the
  // count needs, or the count may not begin yet.
  bool countNext(LineReader& in) {
    if (copied_.load(std::memory_order_acquire) < env().countAfterCopiedParts()) {
      return false;
    }
    if (next_.load(std::memory_order_relaxed) >= parts_.count) return false;
    const size_t part = next_.fetch_add(1, std::memory_order_relaxed);
    // Past the part that ends the count (or fails it) nothing is needed.
    if (part >= parts_.count || part > last_.load(std::memory_order_acquire)) return false;
    count(in, part);
    return true;
  }

  void count(LineReader& in, size_t part) {
    Counted& c = counted_[part];
    try {
      if (env().countPartFails(part)) {
        throw IoError(ioCodeFromErrno(EIO), in.path());
      }
      c.end = countPart(in, parts_, part);
      if (c.end.ended) lowerLast(part);
    } catch (...) {
      c.error = std::current_exception();
      lowerLast(part);
    }
    c.ready.store(true, std::memory_order_release);
  }

  void lowerLast(size_t part) {
    size_t last = last_.load(std::memory_order_relaxed);
    while (part < last && !last_.compare_exchange_weak(last, part, std::memory_order_release)) {
    }
  }

  const Parts parts_;
  const size_t margin_;  // how far ahead of the writing a copy part waits for counts
  std::unique_ptr<Counted[]> counted_;
  std::atomic<size_t> next_{0};         // the first part no thread has claimed
  std::atomic<size_t> last_{SIZE_MAX};  // the first part found to end or fail the count
  std::atomic<size_t> copied_{0};       // the copy's parts written
  // The calling thread's: the parts taken, their lines, the last one's start.
  size_t taken_ = 0;
  bool whole_ = false;
  int64_t lines_ = 0;
  uint64_t lastStart_ = 0;
};

// The two passes shared among workers, by parts of the file (Parts): each
// worker reads the lines of a part with the loops of the pass on one thread;
// the calling thread takes the parts in order. The count adds up the parts'
// lines and keeps the last line of the last part that has one; the copy
// writes each part's blocks to the copy as they come (the workers wait
// while a few blocks of theirs are waiting: OrderedWork's back-pressure),
// moves the caption on by the part's lines, and ends curLine as the last
// part with a line leaves it. In both the first part after which the end
// test answers true ends the text: no later part is taken.
class SharedPasses {
 public:
  SharedPasses(WorkingState& st, Window& win, uint64_t size, uint64_t part, unsigned workers)
      : st_(st),
        win_(win),
        parts_(size, part),
        workers_(static_cast<unsigned>(std::min<size_t>(workers, parts_.count))) {}

  // The count: the lines, and the last one's start in `lastStart`. Nothing,
  // having read nothing, when no thread can be had.
  std::optional<int64_t> count(uint64_t& lastStart) {
    int64_t lines = 0;
    using Work = OrderedWork<char, CopiedPart>;
    const bool shared = shareWorkTellingReads<char, CopiedPart>(
        st_, win_, parts_.count, workers_, {2 * size_t{workers_}, 1}, [](WorkingState&) {},
        [&](size_t task, WorkingState& ws, Work::Out&) {
          return countPart(ws.source.srcFile, parts_, task);
        },
        [](size_t, char) {},
        [&](size_t task, const CopiedPart& end) {
          if (end.lines > 0) {
            lines += end.lines;
            lastStart = end.lastStart;
          }
          win_.showReadProgress(parts_.endOf(task), 2 * parts_.size);
          return !end.ended;
        });
    if (!shared) return std::nullopt;
    return lines;
  }

  // The copy, by copyWithoutText or by copyLines as `way` says, once
  // the count has set lineEnd. False, having read nothing, when no thread
  // can be had.
  bool copy(const Criteria& drop, CopyWay way, ProgressCaption& progress) {
    return copyParts(drop, way, progress, CountDone{});
  }

  // The count and the copy at once (CountBeside): the copy's blocks are
  // written as they come, and what the window is told of its parts waits
  // until the count is whole; then lineEnd and curLine are set as the count
  // sets them, the source is checked as between the passes against `start`,
  // and the parts written so far are told. A failure of the count throws
  // CountFailed, before any failure the copy met. False, having read
  // nothing, when no thread can be had.
  bool countAndCopy(const Criteria& drop, CopyWay way, ProgressCaption& progress,
                    const FileIdentity& start) {
    CountBeside beside(parts_, workers_);
    return copyParts(drop, way, progress, CountAlongside{beside, start});
  }

 private:
  // Whether the count was done before the copy (copy) or runs beside it
  // (countAndCopy), with the source as the count began, checked when the
  // count is whole.
  struct CountDone {};
  struct CountAlongside {
    CountBeside& beside;
    const FileIdentity& start;
  };

  bool copyParts(const Criteria& drop, CopyWay way, ProgressCaption& progress,
                 std::variant<CountDone, CountAlongside> counting) {
    CountAlongside* const alongside = std::get_if<CountAlongside>(&counting);
    CountBeside* const beside = alongside != nullptr ? &alongside->beside : nullptr;
    const FileIdentity* const start = alongside != nullptr ? &alongside->start : nullptr;
    int64_t lineCounter = 1;
    CopyCount total;
    using Work = OrderedWork<OutputBlock, CopiedPart>;
    uint64_t linesBefore = 0;  // of the copy, before the part being taken
    // Until the count is whole, the parts taken (and their lines) wait to
    // be told, and the line the last of them left waits for curLine.
    bool counted = beside == nullptr;
    std::vector<std::pair<size_t, int64_t>> untold;
    std::optional<KeptLine> untoldLine;
    const auto tell = [&](size_t task, int64_t lines) {
      if (lines > 0) {
        progress.advance(lineCounter, lineCounter + lines, st_.table.lineEnd);
        lineCounter += lines;
      }
      win_.showReadProgress(parts_.size + parts_.endOf(task), 2 * parts_.size);
    };
    const auto countKnown = [&] {
      counted = true;
      takeCount(st_, beside->lines(), beside->lastStart());
      // The copy must read the file the count read.
      requireSourceUnchanged(st_, *start);
      if (untoldLine) st_.table.curLine = std::move(*untoldLine);
      for (const auto& [task, lines] : untold) tell(task, lines);
      untold.clear();
    };
    std::exception_ptr failure;
    try {
      const bool shared = shareWorkTellingReads<OutputBlock, CopiedPart>(
          st_, win_, parts_.count, workers_, outputLimits<Work>(workers_, parts_.part),
          [](WorkingState&) {},
          [&](size_t task, WorkingState& ws, Work::Out& out) {
            if (beside) beside->countAhead(ws.source.srcFile, task);
            sendBlocksTo(ws.outputs.bakFile, out);
            const uint64_t limit = parts_.limitOf(task);
            CopiedPart end{};
            if (!seekLineStart(ws.source.srcFile, task * parts_.part, limit)) {
              ws.outputs.bakFile.close();
              return end;  // no line starts in the part
            }
            ws.table.curLine = KeptLine();
            if (way == CopyWay::kRunsWithoutText) {
              const CopyCount c = copyWithoutText(ws, drop.delText, limit, [](int64_t) {});
              end.lines = c.lines;
              end.lastStart = c.lastStart;
            } else {
              end.lines = copyLines(ws, drop, limit, [](int64_t) {});
              end.curLine = std::move(ws.table.curLine);
            }
            end.ended = atEnd(ws.source.srcFile);
            ws.outputs.bakFile.close();
            return end;
          },
          [&](size_t, const OutputBlock& block) {
            st_.outputs.bakFile.copyBlock(std::string_view(block.data(), block.size()));
          },
          [&](size_t task, CopiedPart& end) {
            if (end.lines > 0) {
              total.lines += end.lines;
              total.lastStart = end.lastStart;
              if (way == CopyWay::kLineByLine) {
                KeptLine& line = counted ? st_.table.curLine : untoldLine.emplace();
                line = std::move(end.curLine);
              }
            }
            if (counted) {
              tell(task, end.lines);
            } else {
              untold.emplace_back(task, end.lines);
            }
            linesBefore = st_.outputs.bakFile.linesWritten();
            if (beside) {
              beside->copied(task + 1);
              if (!counted && beside->take(win_)) countKnown();
            }
            return !end.ended;
          });
      if (!shared) return false;
    } catch (...) {
      failure = std::current_exception();
    }
    // The count's failure, or the check after it, comes first.
    if (!counted) {
      beside->finish(st_.source.srcFile, win_);
      countKnown();
    }
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const UnconvertibleOutput& e) {
        // A worker's line counts from its part's first.
        if (!e.path().empty()) throw;
        throw e.within(st_.outputs.bakPath, linesBefore);
      }
    }
    if (way == CopyWay::kRunsWithoutText) lastLineWithoutText(st_, drop.delText, total);
    return true;
  }

  WorkingState& st_;
  Window& win_;
  const Parts parts_;
  const unsigned workers_;
};

}  // namespace

namespace {

// The counting pass: lineEnd, and the last line in curLine. `shared` goes
// when no thread can be had; the source stays open.
void countPass(WorkingState& st, Window& win, std::optional<SharedPasses>& shared, uint64_t size) {
  uint64_t lastStart = 0;
  int64_t lines = 0;
  if (shared) {
    if (const std::optional<int64_t> counted = shared->count(lastStart)) {
      lines = *counted;
    } else {
      // No thread to share with: both passes on this one.
      shared.reset();
      reportReads(st, win, 0, 2 * size);
    }
  }
  if (!shared) lines = countLinesToEnd(st.source.srcFile, lastStart);
  takeCount(st, lines, lastStart);
}

// The copy passes over runs of whole lines where only the text decides.
CopyWay copyWayFor(const Criteria& drop) {
  return !drop.dropEmpty && !drop.dropBlank && drop.delText.plainInRuns() && env().runsOfLines()
             ? CopyWay::kRunsWithoutText
             : CopyWay::kLineByLine;
}

// The copying pass on the calling thread, into bakFile, with srcFile open
// at the first line.
void copyOnThisThread(WorkingState& st, const Criteria& drop, ProgressCaption& progress) {
  if (copyWayFor(drop) == CopyWay::kRunsWithoutText) {
    int64_t lineCounter = 1;
    const CopyCount c = copyWithoutText(st, drop.delText, UINT64_MAX, [&](int64_t counter) {
      progress.advance(lineCounter, counter, st.table.lineEnd);
      lineCounter = counter;
    });
    lastLineWithoutText(st, drop.delText, c);
  } else {
    copyLines(st, drop, UINT64_MAX,
              [&](int64_t lines) { progress.show((lines + 1) * 100 / st.table.lineEnd); });
  }
}

// The copying pass into bakFile, with srcFile open at the first line.
void copyPass(WorkingState& st, Window& win, std::optional<SharedPasses>& shared,
              const Criteria& drop, uint64_t size) {
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  if (shared) {
    if (shared->copy(drop, copyWayFor(drop), progress)) return;
    reportReads(st, win, size, 2 * size);  // no thread to share with
  }
  copyOnThisThread(st, drop, progress);
}

// Both passes shared among workers at once (SharedPasses::countAndCopy),
// when the output is a file of its own: what was written before the count
// is whole can still be dropped when the count fails, which then leaves the
// copy as it was, as a count run first leaves it. False, with nothing read,
// when the output is standard output (what is written there stays written)
// or cannot be opened now: the count then runs first, and the open fails
// after it, as the passes one after the other fail.
bool bothPassesAtOnce(WorkingState& st, Window& win, const Criteria& drop,
                      const FileIdentity& start, uint64_t part, unsigned workers) {
  const uint64_t size = static_cast<uint64_t>(start.size);
  const std::string pathBefore = st.outputs.bakPath;
  const OutputForm formBefore = st.outputs.bakFile.form();
  const auto putBack = [&] {
    st.outputs.bakPath = pathBefore;
    st.outputs.bakFile.setForm(formBefore);
  };
  try {
    std::string path = outputPathFor(st, kCleanedSuffix);
    if (path.empty()) return false;
    st.outputs.bakPath = std::move(path);
    st.outputs.bakFile.setForm(outputFormFor(st));
    openOutput(st, st.outputs.bakFile, st.outputs.bakPath, start);
  } catch (const Error&) {
    putBack();
    return false;
  }
  ProgressCaption progress(win, fileNamePart(sourceName(st)));
  try {
    if (!SharedPasses(st, win, size, part, workers)
             .countAndCopy(drop, copyWayFor(drop), progress, start)) {
      // No thread to share with: both passes on this one, one after the
      // other.
      reportReads(st, win, 0, 2 * size);
      uint64_t lastStart = 0;
      int64_t lines;
      try {
        lines = countLinesToEnd(st.source.srcFile, lastStart);
      } catch (...) {
        throw CountFailed{std::current_exception()};
      }
      takeCount(st, lines, lastStart);
      st.source.srcFile.close();
      openSource(st);
      requireSourceUnchanged(st, start);
      reportReads(st, win, size, 2 * size);
      copyOnThisThread(st, drop, progress);
    }
  } catch (const CountFailed& f) {
    st.outputs.bakFile.discard();
    putBack();
    std::rethrow_exception(f.error);
  }
  return true;
}

// The closing message, the title, and the session number field cleared.
void tellCleaned(WorkingState& st, Window& win) {
  win.showMessage(
      ShownText("All lines from File \"")
          .addFileName(fileNamePart(sourceName(st)))
          .add("\" containing \"")
          .addValue(st.outputs.delText)
          .add("\" were successfully deleted, new file was created and saved as \"")
          .addFileName(st.outputs.bakPath.empty() ? "-" : fileNamePart(st.outputs.bakPath))
          .add("\" !!!")
          .asClosing(Closing::kCleanedCopy));
  win.setTitle(fileTitle(sourceName(st)));
  win.setFieldText(Field::kSessionNumber, std::string());
}

}  // namespace

void writeCleanedCopy(WorkingState& st, Window& win, const CleaningCriteria& criteria) {
  st.outputs.delText = criteria.deleteText;
  // The boxes as they stand at the click hold for the whole pass.
  const bool dropEmpty = criteria.dropEmpty;
  const bool dropBlank = criteria.dropBlank;
  if (!dropEmpty && !dropBlank && st.outputs.delText.empty()) {
    win.setEnabled(Control::kCleanButton, false);
    win.showMessage(noticeText(Notice::kNothingToDelete));
    return;
  }

  const Finder delText(encoded(st, st.outputs.delText), st.settings.encoding);
  const Criteria drop{delText, dropEmpty, dropBlank};
  // Two passes over the source: the count, then the copy.
  openSource(st);
  const FileIdentity start = st.source.srcFile.identity();
  const uint64_t size = static_cast<uint64_t>(start.size);
  reportReads(st, win, 0, 2 * size);
  const unsigned workers = workerCount(st);
  const uint64_t part = partBytes(size, workers, kOutputPartMost);
  if (part == 0 || !bothPassesAtOnce(st, win, drop, start, part, workers)) {
    std::optional<SharedPasses> shared;
    if (part > 0) shared.emplace(st, win, size, part, workers);
    countPass(st, win, shared, size);
    st.source.srcFile.close();

    st.outputs.bakPath = outputPathFor(st, kCleanedSuffix);
    st.outputs.bakFile.setForm(outputFormFor(st));
    openOutput(st, st.outputs.bakFile, st.outputs.bakPath, start);
    openSource(st);
    // The copy must read the file the count read.
    requireSourceUnchanged(st, start);
    if (!shared) reportReads(st, win, size, 2 * size);
    copyPass(st, win, shared, drop, size);
  }
  requireSourceUnchanged(st, start);
  st.source.srcFile.close();
  st.outputs.bakFile.close();
  tellCleaned(st, win);
}

void updateCleanButton(Window& win, const CleaningCriteria& now, Criterion changed) {
  const bool given[] = {!now.deleteText.empty(), now.dropEmpty, now.dropBlank};
  // A criterion that comes on enables the button; one that goes off
  // disables it only when no other is left. A button disabled while another
  // criterion stands (a refusal cannot leave it so, but a front end may set
  // the fields itself) stays as it is until that one changes.
  if (given[static_cast<int>(changed)]) {
    win.setEnabled(Control::kCleanButton, true);
  } else if (!given[0] && !given[1] && !given[2]) {
    win.setEnabled(Control::kCleanButton, false);
  }
}

}  // namespace sieve
