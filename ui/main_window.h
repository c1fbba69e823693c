// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: every control of the program, wired to the commands of
// the engine, and the engine's view of the window.
#pragma once

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/bookmarks.h"
#include "commands/commands.h"
#include "commands/find.h"
#include "commands/places.h"
#include "session/session_rows.h"
#include "session/state.h"
#include "session/window.h"
#include "ui/output_dialog.h"

class QCheckBox;
class QFileSystemWatcher;
class QComboBox;
class QDropEvent;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

namespace sieve::ui {

class FindBar;
class OffsetField;
class NoticeStrip;
class SessionList;
class WrappingButton;

// How the window runs its modal boxes. Tests replace the runners, so that
// nothing waits for a user; they see the boxes as the window built them.
struct Modals {
  std::function<void(QMessageBox&)> runBox;
  std::function<bool(QFileDialog&)> runDialog;  // true when confirmed
  std::function<bool(QDialog&)> runOutputs;     // "Output…"; true when confirmed
};

class MainWindow : public QWidget, public Window {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  Modals& modals() { return modals_; }
  const WorkingState& state() const { return state_; }

  // Where a command runs: here, for the quick ones; on a thread of its
  // own for those that read the source, with the event loop running and
  // Cancel offered once it takes long; and so, with the session table set
  // aside to put back on a cancel, for those that may build it anew.
  enum class CommandRun { kHere, kOnThread, kOnThreadTableAside };

  // The one boundary between the window and the engine: runs `command`
  // under the wait cursor and shows a failure in the standard error box, a
  // cancel in a word at the foot of the view. Lines the command put into
  // the session view reach it in any case.
  void runCommand(const std::function<void(WorkingState&, Window&)>& command,
                  CommandRun how = CommandRun::kHere);

  // Opens `path` as if it had just been confirmed in the file dialog, but
  // with the outputs in the file's own folder: the file named on the
  // command line or dropped on the window. A failure shows in the error box.
  void openFile(const QString& path);

  // "Remember marks" (remember_marks.cpp): after a confirmation, the marks,
  // the offset and a fixed encoding become the chosen file's preset in the
  // user's presets file.
  void rememberMarks();

  // The zoom keys: the session view's font a pixel larger, smaller, or as
  // at first.
  void zoomIn();
  void zoomOut();
  void resetZoom();
  int viewPixelSize() const { return viewPixelSize_; }
  // "Output…" (output_dialog.cpp): the line ends, the output encoding and
  // one file per session, saved in the user's settings.
  void chooseOutputs();
  // The find bar at the bottom of the session view (find_bar.h): Ctrl+F,
  // F3, Shift+F3, Esc.
  FindBar& findBar() { return *findBar_; }
  void openFindBar();
  void closeFindBar();
  void findNext();
  void findPrevious();
  // Ctrl+F9: the session list shows only the sessions the last search
  // found, or every session again.
  void switchListedSessions();
  bool listsFoundOnly() const { return listFoundOnly_; }

  // Bookmarks (Ctrl+D, F2, Shift+F2, Ctrl+Shift+F9): the shown session's
  // bookmark set or taken off, the next and previous bookmarked session,
  // and the session list of only the bookmarked sessions, or all.
  void toggleBookmark();
  void nextBookmark();
  void previousBookmark();
  void switchBookmarkedSessions();
  bool listsBookmarkedOnly() const { return listBookmarkedOnly_; }
  const Bookmarks& bookmarks() const { return bookmarks_; }
  // The sessions the last search found, when it searched the table, file,
  // offset, end mark and encoding in effect; else null.
  const FindResult* currentFound() const;

  using QWidget::setEnabled;

  // What the fields and boxes hold now, as the handlers pass them to the
  // commands: a field's text in UTF-8, the start mark field, the first line
  // offset, the cleaned copy's criteria.
  std::string fieldText(Field field) const;
  StartMarkField startMarkField() const { return {fieldText(Field::kStartMark)}; }
  int offsetValue() const;
  CleaningCriteria cleaningCriteria() const;

  // Window
  void setFieldText(Field field, const std::string& text) override;
  void setOffsetValue(int value) override;
  void setEnabled(Control control, bool enabled) override;
  void clearView() override;
  void appendViewLine(std::string_view line) override;
  void appendViewPiece(std::string_view piece) override;
  void refreshView() override;
  void redrawView() override;
  void setTitle(const ShownText& title) override;
  void showMessage(const ShownText& message) override;
  void showNote(const ShownText& note) override;
  std::optional<std::string> askForFile(const std::string& initialDir) override;

 private slots:
  void LastSessBtnClick();
  void MinusBtnClick();
  void PlusBtnClick();
  void begBtnClick();
  void chsBtnClick();
  void EncodingBoxChange(int index);
  void firstBtnClick();
  void saveBtnClick();
  void endBtnClick();
  void btnProceedClick();
  void btnExitClick();
  void DelBtnClick();
  void EditDelChange();
  void delEmptyBoxClick();
  void delSpaceBoxClick();
  void goSessBtnClick();
  void Edit3Change();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Takes the drags of files that reach the fields, which would take the
  // files' names as text.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The parts of the window, built in this order by the constructor.
  void applyLook();          // the title, the icon, the font, the background
  void placeControls();      // the design table: captions, fonts, hints
  void setUpControls();      // states, tab order, items, validators
  void createView();         // the session view
  void createSessionList();  // the session list beside it, hidden at first
  void createStrips();       // the lines at the foot of the view: progress, places
  void createFileDialog();   // the file open dialog
  void connectControls();    // each control to its command
  void takeDrops();          // files dropped on the window or its controls

  // The one place where the window's controls get their places: the
  // designed ones as designed, the view's area (window_layout.h) for the
  // window's size and the parts of it shown. Runs on every resize and
  // whenever one of those parts is shown or hidden.
  void layOut();
  // "Follow (F12)" (follow_source.cpp): the toggle, remembered among the
  // places; the file of the table watched while it is on, and each change
  // of it read as it comes.
  void createFollow();
  void watchSource();
  void lookAtSource();
  // After every command: the file watched again, the text of the session
  // shown noted, a look put off by the command taken.
  void afterCommandFollow();
  void noteShownSession();
  // The lines at the foot of the view's area, the lowest first.
  std::vector<QWidget*> viewAreaStrips() const;
  // The parts of the view's area that come and go: the list, the find bar
  // and the strips. The window watches them, to lay itself out again when
  // one is shown or hidden.
  std::vector<QWidget*> viewAreaParts() const;
  void setViewPixelSize(int size);
  // The session list's control: the list shown or hidden.
  void showSessionList(bool shown);
  // The list follows the table and the session shown, after every command.
  void refreshSessionList();
  // A click or Enter in the list: session k, as "Let's go !" shows it.
  void goToSession(int64_t k);
  // The line at the foot of the view's area, with an action or without.
  void tellInStrip(const QString& text, const QString& action = {});
  // After every command: the file chosen, the session shown and the marks
  // become the file's place, saved when they changed.
  void followPlace();
  // After a scan: the file's place from before, when it differs from the
  // session shown and the marks are the same, is offered in the strip.
  void offerPlace(const QString& notes = {});
  // Places the bookmarks on the table when they are not of it yet (on the
  // command's thread); what moved or was lost goes into bookmarkNotes_.
  void placeBookmarks(WorkingState& st, Window& win);
  // The bookmark actions, for the context menus of the view and the list.
  void addBookmarkActions(QMenu* menu);
  // Goes to the bookmark after (or before) the session shown.
  void followBookmark(bool forward);
  void savePlaces();
  // The command on its thread, and the progress strip while it runs.
  void runOnThread(const std::function<void(WorkingState&, Window&)>& command);
  void showProgress(bool first);
  void endProgress();
  // The view shows `lines` lines of the source's bytes `raw`, as before a
  // cancelled command.
  void showView(const std::string& raw, size_t lines);

  QLineEdit* field(Field f) const;
  // Puts the lines appended since the last batch into the view at once.
  void flushView();
  void showBox(QMessageBox& box);
  // The plain message box, as the engine's notices use it.
  void showNotice(const QString& text);
  // The keys and the Enter of the fields, each the click of its button.
  void bindKeys();
  // F1: the keys, listed in the plain message box.
  void showKeys();
  // True when `event`, a drag or a drop, carries files only: it is then
  // taken, and a drop is answered once the drag is over.
  bool takeFileDrag(QDropEvent* event);
  void takeDrop(const QStringList& paths);
  // The clean button follows the criteria the user has just changed.
  void criterionChanged(Criterion changed);
  // The selector's "Auto" item names the encoding detected for the file
  // chosen, as the working state has it after a command.
  void showDetectedEncoding();
  // `lines` lines of the source's bytes, joined by line feeds, as the view
  // takes them.
  QString viewText(std::string_view raw, size_t lines) const;

  QLabel* Label1;
  WrappingButton* LastSessBtn;
  QPlainTextEdit* Memo1;
  QLabel* SNumLabel;
  QLineEdit* sNumEdit;
  QPushButton* MinusBtn;
  QPushButton* PlusBtn;
  QLineEdit* Edit1;
  QPushButton* begBtn;
  QLineEdit* Edit2;
  QFileDialog* OpenDialog1;
  QPushButton* chsBtn;
  QComboBox* EncodingBox;
  QPushButton* endBtn;
  QPushButton* firstBtn;
  WrappingButton* saveBtn;
  OffsetField* SpinEdit1;
  QPushButton* btnProceed;
  QLabel* Label2;
  QPushButton* btnExit;
  QGroupBox* GroupBox1;
  QLineEdit* EditDel;
  WrappingButton* DelBtn;
  QCheckBox* delEmptyBox;
  QCheckBox* delSpaceBox;
  QLabel* ofLabel;
  QLineEdit* totSessEdit;
  QLabel* Label3;
  QLineEdit* Edit3;
  QPushButton* goSessBtn;
  QPushButton* SessListBtn;
  QPushButton* FollowBtn;
  QFileSystemWatcher* watcher_ = nullptr;
  bool lookPending_ = false;            // a change came while a command ran
  int64_t newSessions_ = 0;             // came since the view showed the last one
  bool stripOffersNew_ = false;         // the strip's action shows the last session
  std::optional<SessionRow> shownRow_;  // the text of the session shown
  FileIdentity shownRowOf_;             // in the file as it was then
  SessionList* sessionList_ = nullptr;
  SessionRows sessionRows_;  // the list's rows, read on demand
  NoticeStrip* placeStrip_ = nullptr;
  NoticeStrip* progressStrip_ = nullptr;
  bool stripEndsWithCommand_ = false;  // placeStrip_ goes at the next command
  std::atomic<bool> stop_{false};      // Cancel pressed: the reading stops
  std::atomic<uint64_t> readDone_{0}, readTotal_{0};
  std::map<QWidget*, bool> heldEnabled_;  // the controls a long command holds
  std::string placesPath_;                // empty: none is kept
  QStringList toldAtStart_;               // the settings and state not read
  Places places_;
  std::string placeSource_;       // the file the places follow
  std::optional<Place> offered_;  // its place from an earlier run
  FindBar* findBar_ = nullptr;
  bool listFoundOnly_ = false;       // the list shows the sessions found only
  bool listBookmarkedOnly_ = false;  // the list shows the bookmarked sessions only
  Bookmarks bookmarks_{bookmarksFolder()};
  std::vector<ShownText> bookmarkNotes_;  // what placing the bookmarks found, to tell
  bool bookmarksShown_ = false;           // the list's column shows bookmarks_
  // The notes gathered since they were last told, as one text.
  QString takeBookmarkNotes();

  WorkingState state_;
  // The "Output…" choices into the working state, under the presets.
  void applyOutputSettings();
  // What the chosen file's preset sets instead, for the dialog; or empty.
  QString outputInEffect() const;

  Modals modals_;
  OutputSettings outputSettings_;
  QString chosenPath_;      // the dialog's last confirmed path
  bool busy_ = false;       // a command is running
  int viewPixelSize_ = 11;  // the session view's font

  // Adds bytes of a session's text to what the view will show, up to
  // kMaxViewBytes; the rest is counted in hiddenBytes_.
  void addViewText(std::string_view bytes);

  // Lines appended but not yet in the view, each but the last followed by
  // a line feed.
  std::string pendingText_;
  size_t pendingLines_ = 0;
  bool lineOpen_ = false;     // the last pending line goes on in pieces
  bool viewEmpty_ = true;     // the view holds no line
  uint64_t viewBytes_ = 0;    // bytes the view got since it was cleared
  uint64_t hiddenBytes_ = 0;  // bytes past kMaxViewBytes, not shown
  // What the view shows, as the source's bytes, so that a change of
  // encoding can draw it again: at most kMaxViewBytes and the line that
  // counts the rest.
  std::string viewRaw_;
  size_t viewLines_ = 0;
};

}  // namespace sieve::ui
