// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: every control of the program, wired to the commands of
// the engine, and the engine's view of the window.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "commands/commands.h"
#include "session/state.h"
#include "session/window.h"

class QCheckBox;
class QComboBox;
class QDropEvent;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

namespace sieve::ui {

class FindBar;
class OffsetField;
class WrappingButton;

// How the window runs its modal boxes. Tests replace the runners, so that
// nothing waits for a user; they see the boxes as the window built them.
struct Modals {
  std::function<void(QMessageBox&)> runBox;
  std::function<bool(QFileDialog&)> runDialog;  // true when confirmed
};

class MainWindow : public QWidget, public Window {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  Modals& modals() { return modals_; }
  const WorkingState& state() const { return state_; }

  // The one boundary between the window and the engine: runs `command`
  // under the wait cursor and shows a failure in the standard error box.
  // Lines the command put into the session view reach it in any case.
  void runCommand(const std::function<void(WorkingState&, Window&)>& command);

  // Opens `path` as if it had just been confirmed in the file dialog, but
  // with the outputs in the file's own folder: the file named on the
  // command line or dropped on the window. A failure shows in the error box.
  void openFile(const QString& path);

  // "Remember marks" (remember_marks.cpp): after a confirmation, the marks,
  // the offset and a fixed encoding become the chosen file's preset in the
  // user's presets file.
  void rememberMarks();

  // The find bar at the bottom of the session view (find_bar.h): Ctrl+F,
  // F3, Shift+F3, Esc.
  FindBar& findBar() { return *findBar_; }
  void openFindBar();
  void closeFindBar();
  void findNext();
  void findPrevious();

  using QWidget::setEnabled;

  // Window
  std::string fieldText(Field field) override;
  void setFieldText(Field field, const std::string& text) override;
  int offsetValue() override;
  void setOffsetValue(int value) override;
  bool isChecked(Box box) override;
  void setEnabled(Control control, bool enabled) override;
  void clearView() override;
  void appendViewLine(std::string_view line) override;
  void appendViewPiece(std::string_view piece) override;
  void refreshView() override;
  void redrawView() override;
  void setTitle(const ShownText& title) override;
  void showMessage(const ShownText& message) override;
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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Takes the drags of files that reach the fields, which would take the
  // files' names as text.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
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
  FindBar* findBar_ = nullptr;

  WorkingState state_;
  Modals modals_;
  QString chosenPath_;  // the dialog's last confirmed path
  bool busy_ = false;   // a command is running

  // Adds bytes of a session's text to what the view will show, up to
  // kMaxViewBytes; the rest is counted in hiddenBytes_.
  void addViewText(std::string_view bytes);

  // Lines appended but not yet in the view, each but the last followed by
  // a line feed.
  std::string pendingText_;
  size_t pendingLines_ = 0;
  bool lineOpen_ = false;   // the last pending line goes on in pieces
  bool viewEmpty_ = true;   // the view holds no line
  uint64_t viewBytes_ = 0;  // bytes the view got since it was cleared
  uint64_t hiddenBytes_ = 0;  // bytes past kMaxViewBytes, not shown
  // What the view shows, as the source's bytes, so that a change of
  // encoding can draw it again: at most kMaxViewBytes and the line that
  // counts the rest.
  std::string viewRaw_;
  size_t viewLines_ = 0;
};

}  // namespace sieve::ui
