#include "rewrite/commands.h"
#include "rewrite/progress.h"
#include "session/commands.h"
#include "session/display.h"
#include "session/paths.h"

namespace sieve {
namespace {

// Where the export stands in the source between sessions, so that a session
// whose window starts after the previous one's last read goes on from there
// instead of seeking back. Only used while the source stays open.
struct ReadPosition {
  int64_t next = 1;      // the line the next read gives
  std::string previous;  // the text of line next - 1, as read
};

// Passes over the `skip` lines before session k's window, leaving the last
// in curLine, as reading from the first line would.
void skipForSession(WorkingState& st, int64_t k, int64_t skip, bool resumable, ReadPosition& at) {
  if (skip <= 0) {
    if (at.next != 1) st.srcFile.seek(0);
    at.next = 1;
    return;
  }
  if (resumable && at.next > 1 && at.next - 1 == skip) {
    st.curLine = at.previous;
  } else if (resumable && at.next > 1 && at.next <= skip) {
    skipLines(st, skip - at.next + 1);
  } else {
    skipBeforeWindow(st, k, skip, resumable);
  }
  at.next = skip + 1;
}

}  // namespace

void exportSessions(WorkingState& st, Window& win) {
  st.filPath = outputPath(st.workDir, st.srcPath, kExportSuffix);
  st.filFile.bind(st.filPath);
  st.filFile.openWrite();
  st.sessNum = 1;
  ProgressCaption progress(win, fileNamePart(st.srcPath));
  const StopTest stops(st.endMark);
  const auto write = [&](const std::string& line) { st.filFile.writeLine(line); };
  // When the scan's resume points describe the source, the source stays
  // open and each session goes on from where the last one ended or from its
  // resume point: the export then reads the file about once. Otherwise
  // every session is read afresh from the first line.
  bool resumable = false;
  ReadPosition at;
  for (int64_t k = 1; k <= st.sessTotal; ++k) {
    if (!resumable) {
      openSource(st);
      reportReads(st, win);
      resumable = canResume(st);
      at = ReadPosition();
    }
    // The window ends on the line before the next session's start-mark
    // line, and one line past the end of the file for the last session.
    const int64_t first = st.sessStart[k] + st.lineOffset;
    const int64_t last = k == st.sessTotal ? st.lineEnd : st.sessStart[k + 1] - 1;
    skipForSession(st, k, first - 1, resumable, at);
    if (last >= 1 && last >= first) {
      const int64_t count = last - first + 1;
      if (stops.plainInRuns()) {
        at.next += st.srcFile.copyLinesUntil(count, stops, st.filFile, st.curLine).read;
      } else {
        readBody(st, count, stops, write);  // position no longer tracked
        at.next = 0;
      }
    }
    at.previous = st.curLine;
    st.filFile.writeLine({});
    stops.trim(st.curLine);
    st.filFile.writeLine(st.curLine);
    st.filFile.writeLine({});
    st.filFile.writeLine({});
    if (!resumable) st.srcFile.close();
    st.sessNum = k + 1;
    progress.show((k + 1) * 100 / (st.sessTotal + 1));
  }
  if (resumable) st.srcFile.close();
  st.filFile.close();
  win.showMessage(ShownText("File \"")
                      .addFileName(fileNamePart(st.srcPath))
                      .add("\" was successfully filtered and saved as \"")
                      .addFileName(fileNamePart(st.filPath))
                      .add("\" !!!"));
  win.setTitle(fileTitle(st.srcPath));
  showFirst(st, win);
}

}  // namespace sieve
