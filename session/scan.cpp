#include <array>

#include "session/commands.h"
#include "session/display.h"
#include "session/finder.h"
#include "session/texts.h"

namespace sieve {
namespace {

using Point = ResumeIndex::Point;

void recordSession(WorkingState& st, Point resume) {
  st.sessStart.set(st.nextSlot, st.lineNo);
  ++st.nextSlot;
  st.resume.add(resume);
}

// The pass a line at a time, for a mark that holds CR, LF or 0x1A (which no
// line's text holds, but which a search of raw bytes could find).
void scanLines(WorkingState& st, const Finder& mark) {
  // Start offsets of the last lines read, back to the resume line of a
  // start-mark line.
  constexpr size_t kRing = ResumeIndex::kLinesBefore + 1;
  std::array<uint64_t, kRing> lineStart{};
  while (!st.srcFile.atEnd()) {
    lineStart[static_cast<size_t>(st.lineNo) % kRing] = st.srcFile.tell();
    st.srcFile.readLine(st.curLine);
    if (mark.in(st.curLine)) {
      const int64_t from = st.lineNo > ResumeIndex::kLinesBefore
                               ? st.lineNo - ResumeIndex::kLinesBefore
                               : 1;
      recordSession(st, {lineStart[static_cast<size_t>(from) % kRing], from});
    }
    st.sessTotal = st.nextSlot - 1;
    ++st.lineNo;
  }
}

// The same pass over runs of whole lines at once.
void scanRuns(WorkingState& st, const Finder& mark) {
  // A resume point close enough before a start-mark line costs a display
  // only a few more lines to read: the previous start-mark line serves
  // while it is at most this many lines back.
  constexpr int64_t kNearEnough = 64;
  int64_t lines = 0;
  uint64_t lineStart = 0, lastStart = 0;
  Point previous;  // the start-mark line found last
  while (st.srcFile.readToMatch(mark, lines, lineStart, lastStart)) {
    st.lineNo = lines;
    const int64_t back = ResumeIndex::kLinesBefore;
    Point resume;  // the start of the file
    uint64_t offset;
    if (lines > back + 1) {
      if (st.nextSlot > 1 && lines - previous.line >= back && lines - previous.line <= kNearEnough) {
        resume = previous;
      } else if (st.srcFile.lineStartBefore(lineStart, back, offset)) {
        resume = {offset, lines - back};
      } else {
        resume = st.resume.lastPoint();  // earlier still, and always read
      }
    }
    recordSession(st, resume);
    st.sessTotal = st.nextSlot - 1;
    previous = {lineStart, lines};
  }
  st.lineNo = lines + 1;
  if (lines > 0) {
    // The runs were not copied line by line: the line buffer gets the last
    // line read, as the pass a line at a time leaves it.
    st.srcFile.seek(lastStart);
    st.srcFile.readLine(st.curLine);
  }
}

}  // namespace

void scan(WorkingState& st, Window& win) {
  // The refusal looks at what the start mark field shows; the search uses
  // the mark taken.
  if (win.fieldText(Field::startMark).empty()) {
    win.showMessage(ShownText(std::string(notice::kNoStartMark)));
    return;
  }
  st.srcFile.bind(st.srcPath);
  st.srcFile.openRead();
  reportReads(st, win);
  st.resume.begin(st.srcPath, st.srcFile.identity());
  st.lineNo = 1;
  st.nextSlot = 1;
  st.sessStart.set(0, 0);
  st.sessTotal = 0;
  const Finder mark(st.startMark);
  if (mark.plainInRuns()) {
    scanRuns(st, mark);
  } else {
    scanLines(st, mark);
  }
  st.resume.complete();
  st.lineEnd = st.lineNo;
  st.srcFile.close();
  showFirst(st, win);
}

}  // namespace sieve
