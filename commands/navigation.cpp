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
  readWindowIntoView(st, win, k, shortWindow(st.table, k), stops);
  closeSource(st);
}

// Every navigation command ends this way, whichever path it took: after a
// notice or a delegation too, the trailer is appended again, made from the
// line the last read left in curLine.
void finish(WorkingState& st, Window& win, const StopTest& stops) {
  appendTrailer(st, win, stops);
  win.refreshView();
  numberRefresh(st.table, win);
}

}  // namespace

// In "-" and "+" the source is opened before sessNum changes: a source that
// cannot be opened fails the command with the number as it was.
void showPrevious(WorkingState& st, Window& win) {
  const StopTest stops = stopTestFor(st);
  if (st.table.sessNum == 1) {
    win.showMessage(noticeText(Notice::kFirstSession));
  } else {
    openSource(st);
    win.clearView();
    --st.table.sessNum;
    readShortWindow(st, win, st.table.sessNum, stops);
  }
  finish(st, win, stops);
}

void showNext(WorkingState& st, Window& win) {
  const StopTest stops = stopTestFor(st);
  if (st.table.sessTotal == st.table.sessNum + 1) {
    showLast(st, win);
  } else if (st.table.sessNum == st.table.sessTotal) {
    win.showMessage(noticeText(Notice::kLastSession));
  } else {
    openSource(st);
    win.clearView();
    ++st.table.sessNum;
    readShortWindow(st, win, st.table.sessNum, stops);
  }
  finish(st, win, stops);
}

void goTo(WorkingState& st, Window& win, const std::string& number) {
  // An empty field goes to the session shown last; a text that is no number
  // fails here, before anything changes.
  if (!number.empty()) st.table.sessNum = textToInt(number);
  const StopTest stops = stopTestFor(st);
  if (st.table.sessNum == st.table.sessTotal) {
    showLast(st, win);
  } else if (st.table.sessNum == 1) {
    showFirst(st, win);
  } else if (st.table.sessNum > st.table.sessTotal || st.table.sessNum <= 0) {
    win.showMessage(noticeText(Notice::kNoSuchSession));
  } else {
    openSource(st);
    win.clearView();
    readShortWindow(st, win, st.table.sessNum, stops);
  }
  finish(st, win, stops);
  win.setFieldText(Field::kGoToNumber, std::string());
}

}  // namespace sieve
