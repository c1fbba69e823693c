#include "session/commands.h"
#include "session/text_ops.h"
#include "session/texts.h"

namespace sieve {

void btnProceedClick(WorkingState& st, Window& win) {
  // The refusal looks at what Edit1 shows; the search uses the mark taken.
  if (win.fieldText(Field::Edit1).empty()) {
    win.showMessage(ShownText(std::string(notice::kNoStartMark)));
    return;
  }
  st.srcFile.bind(st.srcPath);
  st.srcFile.openRead();
  st.lineNo = 1;
  st.nextSlot = 1;
  st.sessStart.set(0, 0);
  st.sessTotal = 0;
  while (!st.srcFile.atEnd()) {
    st.srcFile.readLine(st.curLine);
    if (occursIn(st.startMark, st.curLine)) {
      st.sessStart.set(st.nextSlot, st.lineNo);
      ++st.nextSlot;
    }
    st.sessTotal = st.nextSlot - 1;
    ++st.lineNo;
  }
  st.lineEnd = st.lineNo;
  st.srcFile.close();
  firstBtnClick(st, win);
}

}  // namespace sieve
