// SPDX-License-Identifier: GPL-3.0-or-later
// "Follow (F12)": while it is on, the file the table was scanned from is
// watched, and each change is read from where the last look ended; the
// view moves on to a new last session when it showed the last one, else
// the line at the foot of the view says how many came. Kept apart from the
// rest of the window, which only places the toggle and calls in here after
// each command.
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "commands/find.h"
#include "commands/follow.h"
#include "session/display.h"
#include "session/session_rows.h"
#include "ui/find_bar.h"
#include "ui/main_window.h"

namespace sieve::ui {
namespace {

// Whether two rows are of sessions with the same text, wherever they stand.
bool sameText(const SessionRow& a, const SessionRow& b) {
  return a.text == b.text && a.trailer == b.trailer && a.lines == b.lines && a.stopped == b.stopped;
}

// Of the sessions of `st`'s table, the one with the text of `row` nearest
// to number `near`, or 0: one forward read of the rows.
int64_t sessionLike(const WorkingState& st, const SessionRow& row, int64_t near) {
  SessionRowReader rows(st);
  int64_t best = 0;
  for (int64_t k = 1; k <= st.table.sessTotal; ++k) {
    if (!sameText(rows.read(k), row)) continue;
    if (best == 0 || std::llabs(k - near) < std::llabs(best - near)) best = k;
    if (k >= near) break;  // later ones lie further off
  }
  return best;
}

// What the strip says when the file was read again from its start, by the
// reason.
const char* readAgainText(ReadAgain why) {
  switch (why) {
    case ReadAgain::kShrank:
      return QT_TRANSLATE_NOOP("sieve::ui::MainWindow",
                               "The file shrank: it was read again from its start.");
    case ReadAgain::kReplaced:
      return QT_TRANSLATE_NOOP("sieve::ui::MainWindow",
                               "The file was replaced: it was read again from its start.");
    case ReadAgain::kWrittenOver:
      return QT_TRANSLATE_NOOP("sieve::ui::MainWindow",
                               "The file was written over: it was read again from its start.");
    case ReadAgain::kOtherMarks:
      return QT_TRANSLATE_NOOP("sieve::ui::MainWindow",
                               "Other marks were taken: the file was read again from its start "
                               "by them.");
    case ReadAgain::kNo:
    case ReadAgain::kUnfinished: break;
  }
  // The table was left by a scan that failed.
  return QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "The file was read again from its start.");
}

}  // namespace

void MainWindow::createFollow() {
  FollowBtn->setCheckable(true);
  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &MainWindow::lookAtSource);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &MainWindow::lookAtSource);
  connect(FollowBtn, &QPushButton::toggled, this, [this](bool on) {
    if (places_.follow != on) {
      places_.follow = on;
      savePlaces();
    }
    newSessions_ = 0;
    watchSource();
    if (!on) return;
    noteShownSession();
    lookAtSource();  // what came while it was off
  });
}

void MainWindow::watchSource() {
  const bool on = FollowBtn->isChecked() && !state_.table.scannedPath.empty();
  const QString path =
      on ? QFile::decodeName(QByteArray::fromStdString(state_.table.scannedPath)) : QString();
  const QString folder = on ? QFileInfo(path).absolutePath() : QString();
  // The file while it is there; its folder while it is not, to see it come
  // back after a rotation. Nothing is looked at in between.
  const bool there = on && QFileInfo::exists(path);
  QStringList unwanted;
  for (const QString& f : watcher_->files()) {
    if (!there || f != path) unwanted << f;
  }
  for (const QString& d : watcher_->directories()) {
    if (there || d != folder) unwanted << d;
  }
  if (!unwanted.isEmpty()) watcher_->removePaths(unwanted);
  if (there && !watcher_->files().contains(path)) watcher_->addPath(path);
  if (on && !there && !watcher_->directories().contains(folder)) watcher_->addPath(folder);
}

void MainWindow::noteShownSession() {
  if (!FollowBtn->isChecked() || state_.table.sessNum < 1 ||
      state_.table.sessNum > state_.table.sessTotal || !tableIsOfChosenFile(state_)) {
    return;
  }
  // The text of the session shown, to find it again if the file is
  // replaced: read once for each session shown.
  if (shownRow_ && shownRow_->number == state_.table.sessNum &&
      shownRowOf_ == state_.table.scannedFile)
    return;
  try {
    shownRow_ = sessionRows_.row(state_, state_.table.sessNum);
    shownRowOf_ = state_.table.scannedFile;
  } catch (const std::exception&) {
    shownRow_.reset();
  }
}

void MainWindow::lookAtSource() {
  watchSource();
  if (!FollowBtn->isChecked() || state_.table.scannedPath.empty() ||
      state_.table.scannedPath != state_.source.srcPath) {
    return;
  }
  if (busy_) {
    lookPending_ = true;  // once the command ends
    return;
  }
  lookPending_ = false;
  // Nothing but the edges of what was read is read while the file is as
  // the table has it.
  const ReadAgain why = whyReadAgain(state_);
  if (why == ReadAgain::kNo && identityOf(state_.source.srcPath) == state_.table.scannedFile)
    return;
  const int64_t shown = state_.table.sessNum;
  const bool onLast = shown >= 1 && shown == state_.table.sessTotal;
  if (onLast) newSessions_ = 0;
  std::optional<FindResult> found;
  if (const FindResult* f = currentFound()) found = *f;
  const std::optional<SessionRow> shownRow = shownRow_;
  Look look;
  int64_t kept = 0;
  // On the command thread, with its progress and Cancel once it takes long,
  // as other commands that read the source: a look at the new bytes (which
  // puts the table back itself when cancelled), or a scan from the start as
  // "Proceed filtering !!!" runs it, the table set aside.
  const CommandRun how =
      why == ReadAgain::kNo ? CommandRun::kOnThread : CommandRun::kOnThreadTableAside;
  runCommand(
      [&](WorkingState& st, Window& win) {
        look = lookAgain(st, win);
        if (look.change == SourceChange::kScannedAgain) {
          // The scan shows session 1: the session shown before instead, where
          // the file still has its text.
          if (shownRow) kept = sessionLike(st, *shownRow, shown);
          if (kept > 1) showFound(st, win, kept);
          return;
        }
        if (look.change == SourceChange::kNone) return;
        if (found) findGrown(st, *found, look.firstChanged);
        // The last session shown again when a new one came or its own text
        // went on: a display of that session, not of the file.
        if (onLast && (st.table.sessTotal > look.sessionsBefore || look.firstChanged <= shown)) {
          showLast(st, win);
        } else {
          numberRefresh(st.table, win);
        }
      },
      how);
  if (look.change == SourceChange::kScannedAgain) {
    newSessions_ = 0;
    const QString why = tr(readAgainText(look.why));
    tellInStrip(kept > 0 ? why + ' ' + tr("Session %1 has the text shown before.").arg(kept) : why);
    return;
  }
  if (look.change != SourceChange::kGrown) return;
  if (found) findBar_->takeGrown(std::move(*found), state_.table.sessNum);
  const int64_t came = state_.table.sessTotal - look.sessionsBefore;
  if (!onLast && came > 0) newSessions_ += came;
  if (newSessions_ > 0 && state_.table.sessNum != state_.table.sessTotal) {
    tellInStrip(tr("%n new session(s) came.", "", static_cast<int>(newSessions_)),
                tr("Show (Alt+End)"));
    stripOffersNew_ = true;
  }
}

void MainWindow::afterCommandFollow() {
  watchSource();
  noteShownSession();
  if (state_.table.sessNum == state_.table.sessTotal) newSessions_ = 0;
  if (lookPending_) QTimer::singleShot(0, this, &MainWindow::lookAtSource);
}

}  // namespace sieve::ui
