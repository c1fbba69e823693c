// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commands.h"
#include "commands/messages.h"
#include "session/display.h"
#include "session/source.h"
#include "text/number.h"

namespace sieve {
namespace {

// Reads session k's short window into the cleared view and closes the
// source, which the caller opened.
void readShortWindow(WorkingState& st, Window& win, int64_t k, const StopTest& stops) {
  readWindowIntoView(st, win, k, shortWindow(st, k), stops);
  closeSource(st);
}

// Every navigation command ends this way, whichever path it took: after a
// notice or a delegation too, the trailer is appended again, made from the
// line the last read left in curLine.
void finish(WorkingState& st, Window& win, const StopTest& stops) {
  appendTrailer(st, win, stops);
  win.refreshView();
  numberRefresh(st, win);
}

}  // namespace

// In "-" and "+" the source is opened before sessNum changes: a source that
// cannot be opened fails the command with the number as it was.
void showPrevious(WorkingState& st, Window& win) {
  const StopTest stops = stopTestFor(st);
  if (st.sessNum == 1) {
    win.showMessage(noticeText(Notice::firstSession));
  } else {
    openSource(st);
    win.clearView();
    --st.sessNum;
    readShortWindow(st, win, st.sessNum, stops);
  }
  finish(st, win, stops);
}

void showNext(WorkingState& st, Window& win) {
  const StopTest stops = stopTestFor(st);
  if (st.sessTotal == st.sessNum + 1) {
    showLast(st, win);
  } else if (st.sessNum == st.sessTotal) {
    win.showMessage(noticeText(Notice::lastSession));
  } else {
    openSource(st);
    win.clearView();
    ++st.sessNum;
    readShortWindow(st, win, st.sessNum, stops);
  }
  finish(st, win, stops);
}

void goTo(WorkingState& st, Window& win) {
  // An empty field goes to the session shown last; a text that is no number
  // fails here, before anything changes.
  const std::string typed = win.fieldText(Field::goToNumber);
  if (!typed.empty()) st.sessNum = textToInt(typed);
  const StopTest stops = stopTestFor(st);
  if (st.sessNum == st.sessTotal) {
    showLast(st, win);
  } else if (st.sessNum == 1) {
    showFirst(st, win);
  } else if (st.sessNum > st.sessTotal || st.sessNum <= 0) {
    win.showMessage(noticeText(Notice::noSuchSession));
  } else {
    openSource(st);
    win.clearView();
    readShortWindow(st, win, st.sessNum, stops);
  }
  finish(st, win, stops);
  win.setFieldText(Field::goToNumber, std::string());
}

}  // namespace sieve
