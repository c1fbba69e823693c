#include "rewrite/commands.h"
#include "rewrite/progress.h"
#include "session/commands.h"
#include "session/display.h"
#include "session/paths.h"

namespace sieve {

void saveBtnClick(WorkingState& st, Window& win) {
  st.filPath = outputPath(st.workDir, st.srcPath, kExportSuffix);
  st.filFile.bind(st.filPath);
  st.filFile.openWrite();
  st.sessNum = 1;
  ProgressCaption progress(win, fileNamePart(st.srcPath));
  const auto write = [&](const std::string& line) { st.filFile.writeLine(line); };
  const StopTest stops(st.endMark);
  // When the scan's resume points describe the source, the source stays
  // open and each session is read from its resume point: the export then
  // reads the file about once. Otherwise every session is read afresh from
  // the first line.
  bool resumable = false;
  for (int64_t k = 1; k <= st.sessTotal; ++k) {
    if (!resumable) {
      openSource(st);
      resumable = canResume(st);
    }
    // The window ends on the line before the next session's start-mark
    // line, and one line past the end of the file for the last session.
    const int64_t first = st.sessStart[k] + st.lineOffset;
    const int64_t last = k == st.sessTotal ? st.lineEnd : st.sessStart[k + 1] - 1;
    skipBeforeWindow(st, k, first - 1, resumable);
    if (last >= 1 && last >= first) readBody(st, last - first + 1, stops, write);
    st.filFile.writeLine({});
    makeTrailerLine(st.curLine, st.endMark);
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
  firstBtnClick(st, win);
}

}  // namespace sieve
