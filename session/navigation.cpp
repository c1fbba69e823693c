#include "session/commands.h"
#include "session/display.h"
#include "session/number.h"
#include "session/texts.h"

namespace sieve {
namespace {

// Steps 3 to 5 of a short-window display of session k, after the caller has
// opened the source and cleared the view.
void readShortWindow(WorkingState& st, Window& win, int64_t k) {
  readWindowIntoView(st, win, k, shortWindow(st, k));
  st.srcFile.close();
}

// Every navigation command ends this way, whichever path it took: after a
// notice or a delegation too, the trailer is appended again.
void finish(WorkingState& st, Window& win) {
  appendTrailer(st, win);
  win.refreshView();
  numberRefresh(st, win);
}

}  // namespace

void showPrevious(WorkingState& st, Window& win) {
  if (st.sessNum == 1) {
    win.showMessage(ShownText(std::string(notice::kFirstSession)));
  } else {
    openSource(st);
    win.clearView();
    --st.sessNum;
    readShortWindow(st, win, st.sessNum);
  }
  finish(st, win);
}

void showNext(WorkingState& st, Window& win) {
  if (st.sessTotal == st.sessNum + 1) {
    showLast(st, win);
  } else if (st.sessNum == st.sessTotal) {
    win.showMessage(ShownText(std::string(notice::kLastSession)));
  } else {
    openSource(st);
    win.clearView();
    ++st.sessNum;
    readShortWindow(st, win, st.sessNum);
  }
  finish(st, win);
}

void goTo(WorkingState& st, Window& win) {
  const std::string typed = win.fieldText(Field::goToNumber);
  if (!typed.empty()) st.sessNum = textToInt(typed);
  if (st.sessNum == st.sessTotal) {
    showLast(st, win);
  } else if (st.sessNum == 1) {
    showFirst(st, win);
  } else if (st.sessNum > st.sessTotal || st.sessNum <= 0) {
    win.showMessage(ShownText(std::string(notice::kNoSuchSession)));
  } else {
    openSource(st);
    win.clearView();
    readShortWindow(st, win, st.sessNum);
  }
  finish(st, win);
  win.setFieldText(Field::goToNumber, std::string());
}

}  // namespace sieve
