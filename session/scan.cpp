#include <array>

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
  st.resume.begin(st.srcPath, st.srcFile.identity());
  st.lineNo = 1;
  st.nextSlot = 1;
  st.sessStart.set(0, 0);
  st.sessTotal = 0;
  // Start offsets of the last lines read, enough to reach back to the resume
  // line of a start-mark line.
  constexpr size_t kRing = ResumeIndex::kLinesBefore + 1;
  std::array<uint64_t, kRing> lineStart{};
  while (!st.srcFile.atEnd()) {
    lineStart[static_cast<size_t>(st.lineNo) % kRing] = st.srcFile.tell();
    st.srcFile.readLine(st.curLine);
    if (occursIn(st.startMark, st.curLine)) {
      st.sessStart.set(st.nextSlot, st.lineNo);
      ++st.nextSlot;
      const int64_t from = ResumeIndex::resumeLine(st.lineNo);
      st.resume.add(lineStart[static_cast<size_t>(from) % kRing]);
    }
    st.sessTotal = st.nextSlot - 1;
    ++st.lineNo;
  }
  st.resume.complete();
  st.lineEnd = st.lineNo;
  st.srcFile.close();
  firstBtnClick(st, win);
}

}  // namespace sieve
