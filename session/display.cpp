#include "session/display.h"

#include "session/commands.h"
#include "session/text_ops.h"

namespace sieve {

ReadingWindow fullWindow(const WorkingState& st, int64_t k) {
  const int64_t end = k < st.sessTotal ? st.sessStart[k + 1] : st.lineEnd;
  return {st.sessStart[k] + st.lineOffset, end};
}

ReadingWindow shortWindow(const WorkingState& st, int64_t k) {
  return {st.sessStart[k] + st.lineOffset, st.sessStart[k + 1] - 1};
}

void openSource(WorkingState& st) {
  st.srcFile.bind(st.srcPath);
  st.srcFile.openRead();
}

void reportReads(WorkingState& st, Window& win, uint64_t before, uint64_t total) {
  if (total == 0) total = static_cast<uint64_t>(st.srcFile.identity().size);
  // A seek back reads some blocks again; the window hears of new ground only.
  st.srcFile.watchReads([&win, before, total, reached = uint64_t{0}](uint64_t offset) mutable {
    if (offset <= reached) return;
    reached = offset;
    win.showReadProgress(before + offset, total);
  });
}

void skipLines(WorkingState& st, int64_t count) {
  if (count <= 0) return;
  st.srcFile.discardLines(count - 1);
  st.srcFile.readLine(st.curLine);
}

bool canResume(const WorkingState& st) { return st.resume.describes(st.srcPath, st.srcFile); }

void skipBeforeWindow(WorkingState& st, int64_t k, int64_t count, bool resumable) {
  ResumeIndex::Point from;  // the start of the file
  ResumeIndex::Point point;
  if (resumable && st.resume.pointFor(k, point) && point.line <= count) from = point;
  st.srcFile.seek(from.offset);
  skipLines(st, count - from.line + 1);
}

void readWindowIntoView(WorkingState& st, Window& win, int64_t k, const ReadingWindow& w) {
  skipBeforeWindow(st, k, w.skipCount(), canResume(st));
  readBody(st, w.readCount(), StopTest(st.endMark),
           [&](const std::string& line) { win.appendViewLine(line); });
}

void appendTrailer(WorkingState& st, Window& win) {
  win.appendViewLine(std::string());
  makeTrailerLine(st.curLine, st.endMark);
  win.appendViewLine(st.curLine);
}

void numberRefresh(const WorkingState& st, Window& win) {
  win.setFieldText(Field::sessionNumber, decimal(st.sessNum));
  win.setFieldText(Field::sessionTotal, decimal(st.sessTotal));
}

namespace {

// A full-window display of session k; the caller sets sessNum, refreshes
// the numbers and closes the source afterwards.
void showFullWindow(WorkingState& st, Window& win, int64_t k) {
  openSource(st);
  win.clearView();
  readWindowIntoView(st, win, k, fullWindow(st, k));
  appendTrailer(st, win);
  win.refreshView();
}

}  // namespace

void showFirst(WorkingState& st, Window& win) {
  st.lineOffset = win.offsetValue();
  showFullWindow(st, win, 1);
  st.sessNum = 1;
  numberRefresh(st, win);
  st.srcFile.close();
}

void showLast(WorkingState& st, Window& win) {
  showFullWindow(st, win, st.sessTotal);
  st.sessNum = st.sessTotal;
  numberRefresh(st, win);
  st.srcFile.close();
}

}  // namespace sieve
