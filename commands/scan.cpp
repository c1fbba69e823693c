#include <array>

#include "commands/commands.h"
#include "commands/fast_paths.h"
#include "commands/source.h"
#include "commands/texts.h"
#include "io/line_rules.h"
#include "text/finder.h"

namespace sieve {
namespace {

using Point = ResumeIndex::Point;

void recordSession(WorkingState& st, Point resume) {
  st.sessStart.set(st.nextSlot, st.lineNo);
  ++st.nextSlot;
  st.resume.add(resume);
}

// The pass a line at a time: for a mark that holds CR, LF or 0x1A (which no
// line's text holds, but which a search of raw bytes could find), and for
// tests.
void scanLines(WorkingState& st, const Finder& mark) {
  // Start offsets of the last lines read, back to the resume line of a
  // start-mark line.
  constexpr size_t kRing = ResumeIndex::kLinesBefore + 1;
  std::array<uint64_t, kRing> lineStart{};
  while (!atEnd(st.srcFile)) {
    lineStart[static_cast<size_t>(st.lineNo) % kRing] = st.srcFile.offset();
    if (readKept(st, st.curLine, &mark)) {
      const int64_t from = st.lineNo > ResumeIndex::kLinesBefore
                               ? st.lineNo - ResumeIndex::kLinesBefore
                               : 1;
      recordSession(st, {lineStart[static_cast<size_t>(from) % kRing], from});
    }
    st.sessTotal = st.nextSlot - 1;
    ++st.lineNo;
  }
}

// The same pass over runs of whole lines at once: the mark is searched
// across a run's bytes, and the lines before each hit counted in the same
// pass; a line that breaks a run is read on its own.
class RunScan {
 public:
  RunScan(WorkingState& st, const Finder& mark) : st_(st), mark_(mark) {}

  void run() {
    LineReader& in = st_.srcFile;
    while (!atEnd(in)) {
      const size_t run = nextPlainRun(in);
      if (run == 0) {
        // The next line holds 0x1A or a lone CR, or is not whole in the
        // buffer.
        lastStart_ = in.offset();
        ++lines_;
        if (readKept(st_, line_, &mark_)) found(lastStart_);
        continue;
      }
      searchRun(in.buffered().substr(0, run));
      in.consume(run);
    }
    st_.lineNo = lines_ + 1;
    if (lines_ > 0) {
      // The runs were not copied line by line: the line buffer gets the last
      // line read, as the pass a line at a time leaves it.
      in.seek(lastStart_);
      readKept(st_, st_.curLine);
    }
  }

 private:
  // Every start-mark line of a run at the front of the buffer.
  void searchRun(std::string_view run) {
    const uint64_t base = st_.srcFile.offset();
    size_t from = 0;
    for (;;) {
      size_t lineFeeds;  // before the hit, or in the rest of the run
      const size_t hit = mark_.findCounting(run.data() + from, run.size() - from, lineFeeds);
      if (hit == Finder::npos) {
        lines_ += static_cast<int64_t>(lineFeeds);
        if (from < run.size()) lastStart_ = base + lastLineStart(run);
        return;
      }
      const LineSpan line = lineAround(run, from + hit);
      lines_ += static_cast<int64_t>(lineFeeds) + 1;
      lastStart_ = base + line.begin;
      found(lastStart_);
      from = line.end;
    }
  }

  // The line `lines_`, which starts at `lineStart`, holds the mark.
  void found(uint64_t lineStart) {
    // A resume point close enough before a start-mark line costs a display
    // only a few more lines to read: the previous start-mark line serves
    // while it is at most this many lines back.
    constexpr int64_t kNearEnough = 64;
    const int64_t back = ResumeIndex::kLinesBefore;
    st_.lineNo = lines_;
    Point resume;  // the start of the file
    uint64_t offset;
    if (lines_ > back + 1) {
      const int64_t sincePrevious = lines_ - previous_.line;
      if (st_.nextSlot > 1 && sincePrevious >= back && sincePrevious <= kNearEnough) {
        resume = previous_;
      } else if (lineStartBefore(st_.srcFile, lineStart, back, offset)) {
        resume = {offset, lines_ - back};
      } else {
        resume = st_.resume.lastPoint();  // earlier still, and always read
      }
    }
    recordSession(st_, resume);
    st_.sessTotal = st_.nextSlot - 1;
    previous_ = {lineStart, lines_};
  }

  WorkingState& st_;
  const Finder& mark_;
  int64_t lines_ = 0;      // lines read so far
  uint64_t lastStart_ = 0;  // the start offset of the last line read
  Point previous_;         // the start-mark line found last
  KeptLine line_;          // a line read on its own
};

}  // namespace

void scan(WorkingState& st, Window& win) {
  // The refusal looks at what the start mark field shows; the search uses
  // the mark taken.
  if (win.fieldText(Field::startMark).empty()) {
    win.showMessage(ShownText(std::string(notice::kNoStartMark)));
    return;
  }
  // Both marks in the source's encoding, before anything changes: the end
  // mark is for the display the scan ends with.
  const Finder mark(encoded(st, st.startMark), st.encoding);
  (void)stopTestFor(st);
  openSource(st);
  reportReads(st, win);
  noteScannedFile(st);
  st.resume.begin(st.srcPath, st.srcFile.identity());
  st.lineNo = 1;
  st.nextSlot = 1;
  st.sessStart.set(0, 0);
  st.sessTotal = 0;
  if (mark.plainInRuns() && runsOfLinesAllowed()) {
    RunScan(st, mark).run();
  } else {
    scanLines(st, mark);
  }
  st.resume.complete();
  st.lineEnd = st.lineNo;
  st.srcFile.close();
  showFirst(st, win);
}

}  // namespace sieve
