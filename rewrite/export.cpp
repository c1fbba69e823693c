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
  for (int64_t k = 1; k <= st.sessTotal; ++k) {
    openSource(st);
    // The window ends on the line before the next session's start-mark
    // line, and one line past the end of the file for the last session.
    const int64_t first = st.sessStart[k] + st.lineOffset;
    const int64_t last = k == st.sessTotal ? st.lineEnd : st.sessStart[k + 1] - 1;
    skipLines(st, first - 1);
    if (last >= 1 && last >= first) readBody(st, last - first + 1, write);
    st.filFile.writeLine({});
    makeTrailerLine(st.curLine, st.endMark);
    st.filFile.writeLine(st.curLine);
    st.filFile.writeLine({});
    st.filFile.writeLine({});
    st.srcFile.close();
    st.sessNum = k + 1;
    progress.show((k + 1) * 100 / (st.sessTotal + 1));
  }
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
