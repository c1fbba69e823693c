// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "commands/commands.h"
#include "commands/messages.h"
#include "commands/places.h"
#include "io/error.h"
#include "l10n/translations.h"
#include "session/display.h"
#include "session/source.h"
#include "text/escaped.h"
#include "ui/app_title.h"
#include "ui/codec.h"
#include "ui/command_thread.h"
#include "ui/find_bar.h"
#include "ui/fitted_number.h"
#include "ui/notice_strip.h"
#include "ui/offset_field.h"
#include "ui/session_list.h"
#include "ui/settings_files.h"
#include "ui/window_layout.h"
#include "ui/wrapping_button.h"

namespace sieve::ui {
namespace {

// MS Sans Serif has no Linux build; Liberation Sans is the closest sans
// serif Debian ships, and every caption fits its control in it.
constexpr const char* kFontFamily = "Liberation Sans";

constexpr QSize kClientSize(911, 640);
// The inactive caption's gradient end colour of the classic desktop theme.
constexpr QRgb kBackground = qRgb(215, 228, 242);
constexpr QRgb kLime = qRgb(0, 255, 0);

constexpr QRgb kNoColour = 0;  // the window-text colour
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kTeal = qRgb(0, 128, 128);
constexpr QRgb kPurple = qRgb(128, 0, 128);
constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// Paragraphs one batch of view lines may add at most (see flushView).
constexpr size_t kMaxViewParagraphs = 50000;
// The most of a session's text the view holds.
constexpr uint64_t kMaxViewBytes = 64u << 20;

enum Style { kRegular = 0, kBold = 1, kUnderline = 2 };

// Place, size, caption and font of every control, in the units of a 96 dpi
// screen. A font size of 0 keeps the parent's font.
struct Design {
  const char* name;
  int left, top, width, height;
  const char* caption;
  int pixelSize;
  int style;
  QRgb colour;
};

// clang-format off
constexpr Design kDesign[] = {
    {"Label1", 368, 8, 89, 24, "Sieveline", 19, kBold | kUnderline, kNavy},
    {"chsBtn", 24, 16, 129, 41, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Choose file"), 19, kBold, kNoColour},
    {"EncodingBox", 176, 16, 185, 24, "", 13, kBold, kNoColour},
    {"saveBtn", 24, 72, 129, 49, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Save to file *_fil.txt"), 16, kBold, kNoColour},
    {"Edit1", 176, 56, 201, 24, "", 13, kBold, kRed},
    {"begBtn", 392, 56, 97, 25, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Start mark"), 13, kBold, kNoColour},
    {"Edit2", 176, 96, 201, 24, "", 13, kBold, kTeal},
    {"endBtn", 392, 96, 97, 25, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "End mark"), 13, kBold, kNoColour},
    {"Label2", 512, 51, 64, 32, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "First line offset"), 13, kBold, kNoColour},
    {"SpinEdit1", 512, 88, 65, 30, "0", 16, kBold, kPurple},
    {"firstBtn", 608, 16, 137, 33, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "First Session"), 16, kBold, kNoColour},
    {"SNumLabel", 608, 56, 135, 20, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Session number:"), 16, kBold, kNoColour},
    {"LastSessBtn", 608, 88, 137, 33, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Last Session"), 16, kBold, kNoColour},
    {"sNumEdit", 752, 56, 49, 24, "", 13, kBold, kNoColour},
    {"ofLabel", 808, 56, 17, 20, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "of"), 16, kBold, kNoColour},
    {"totSessEdit", 832, 56, 57, 24, "", 13, kBold, kNoColour},
    {"MinusBtn", 784, 16, 75, 25, "-", 19, kBold, kNoColour},
    {"PlusBtn", 784, 96, 75, 25, "+", 19, kBold, kNoColour},
    {"Label3", 688, 128, 154, 20, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Go to session No. :"), 16, kBold, kNoColour},
    {"Edit3", 848, 128, 49, 24, "", 13, kBold, kNoColour},
    {"goSessBtn", 688, 160, 209, 25, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Let's go !"), 16, kBold, kNoColour},
    {"btnExit", 688, 200, 209, 49, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Exit"), 19, kBold, kNoColour},
    {"btnProceed", 16, 160, 233, 57, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Proceed filtering !!!"), 19, kBold, kBlack},
    {"GroupBox1", 264, 136, 409, 105, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Delete lines, containing text..."), 13, kBold, kNoColour},
    {"EditDel", 16, 24, 209, 24, "", 13, kBold, kPurple},
    {"DelBtn", 272, 24, 121, 65, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Save to file *_bak.txt"), 16, kBold, kNoColour},
    {"delEmptyBox", 16, 56, 161, 17, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Delete empty lines"), 0, kRegular, kNoColour},
    {"delSpaceBox", 16, 80, 233, 17, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Delete lines with spaces only"), 0, kRegular, kNoColour},
    {"Memo1", 8, 264, 889, 353, "", 0, kRegular, kNoColour},
    {"SessListBtn", 16, 228, 233, 28, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Session list (F9)"), 13, kBold, kNoColour},
    {"FollowBtn", 16, 128, 233, 26, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Follow (F12)"), 13, kBold, kNoColour},
};
// clang-format on

// The order Tab moves in; the fields that are no tab stops are left out.
// clang-format off
constexpr const char* kTabOrder[] = {
    "chsBtn",   "EncodingBox", "saveBtn",  "Edit1",       "begBtn", "Edit2",
    "endBtn",   "firstBtn",    "PlusBtn",  "MinusBtn",    "LastSessBtn", "Memo1",
    "btnProceed", "SessListBtn", "FollowBtn", "btnExit",   "EditDel",  "DelBtn",      "delEmptyBox", "delSpaceBox",
    "Edit3",    "goSessBtn",
};
// clang-format on

struct Hint {
  const char* name;
  const char* text;
};

// clang-format off
constexpr Hint kHints[] = {
    {"chsBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Choose file to work with...")},
    {"EncodingBox", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Choose encoding of the file (Auto finds it out)...")},
    {"Edit1", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Choose the beginning markring to search and press button START MARK")},
    {"begBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Looks for a LAST session with choosed string")},
    {"Edit2", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Choose the end mark and press button END MARK")},
    {"SpinEdit1",
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Input offset value for strings to be filtered (to keep first line intact input 0, to "
     "delete first line input 1 etc...)")},
    {"MinusBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Press to scroll down")},
    {"PlusBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Press to scroll up")},
    {"LastSessBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Shows last session")},
    {"EditDel", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Put text here. Program will delete lines containing this text.")},
    {"DelBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Press to start delete lines !")},
};
// clang-format on

// Keys that click a button, or run an action of their own, and how the F1
// box names what they do. A key does nothing while its button is disabled.
struct KeyBinding {
  QKeyCombination key;
  const char* button;  // null for an action
  const char* what;
  void (MainWindow::*action)() = nullptr;
};

// clang-format off
const KeyBinding kKeys[] = {
    {Qt::CTRL | Qt::Key_O, "chsBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Choose file")},
    {Qt::CTRL | Qt::Key_Q, "btnExit", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Exit")},
    {Qt::ALT | Qt::Key_Home, "firstBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "First Session")},
    {Qt::ALT | Qt::Key_End, "LastSessBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Last Session")},
    {Qt::ALT | Qt::Key_Left, "MinusBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the previous session (-)")},
    {Qt::ALT | Qt::Key_Right, "PlusBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the next session (+)")},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_S, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Remember marks"),
     &MainWindow::rememberMarks},
    {Qt::Key_F9, "SessListBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the session list, shown or hidden")},
    {Qt::Key_F12, "FollowBtn", QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "follow the file as it grows, or not")},
    {Qt::CTRL | Qt::Key_F9, nullptr,
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the session list: only the sessions found, or all"),
     &MainWindow::switchListedSessions},
    {Qt::CTRL | Qt::Key_Plus, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "a larger font in the session view"),
     &MainWindow::zoomIn},
    {Qt::CTRL | Qt::Key_Minus, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "a smaller font in the session view"),
     &MainWindow::zoomOut},
    {Qt::CTRL | Qt::Key_0, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the session view's font as at first"),
     &MainWindow::resetZoom},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_O, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Output…"),
     &MainWindow::chooseOutputs},
    {Qt::CTRL | Qt::Key_F, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Find sessions holding a text"),
     &MainWindow::openFindBar},
    {QKeyCombination(Qt::Key_F3), nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Find next"), &MainWindow::findNext},
    {Qt::SHIFT | Qt::Key_F3, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Find previous"),
     &MainWindow::findPrevious},
    {QKeyCombination(Qt::Key_Escape), nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Close the find bar"),
     &MainWindow::closeFindBar},
    {Qt::CTRL | Qt::Key_D, nullptr,
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "bookmark the session shown, or take its bookmark off"),
     &MainWindow::toggleBookmark},
    {QKeyCombination(Qt::Key_F2), nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the next bookmark"),
     &MainWindow::nextBookmark},
    {Qt::SHIFT | Qt::Key_F2, nullptr, QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the previous bookmark"),
     &MainWindow::previousBookmark},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_F9, nullptr,
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "the session list: only the bookmarked sessions, or all"),
     &MainWindow::switchBookmarkedSessions},
};
// clang-format on

// Other keys for the same actions, not listed by F1: Ctrl and the key that
// bears "+" shifted on most layouts. (The keypad's keys match the main
// ones: a shortcut that finds no keypad binding is tried without it.)
// clang-format off
const KeyBinding kAlternativeKeys[] = {
    {Qt::CTRL | Qt::Key_Equal, nullptr, nullptr, &MainWindow::zoomIn},
};
// clang-format on

// Fields whose Enter (the main one or the keypad's) clicks a button.
struct EnterBinding {
  const char* field;
  const char* button;
  const char* what;
};

constexpr EnterBinding kEnters[] = {
    {"Edit1", "begBtn",
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Enter in the start mark field: Start mark")},
    {"Edit2", "endBtn",
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Enter in the end mark field: End mark")},
    {"Edit3", "goSessBtn",
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Enter in \"Go to session No. :\": Let's go !")},
    {"EditDel", "DelBtn",
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow",
                       "Enter in the field of the text to delete: Save to file *_bak.txt")},
    {"findField", "findNextBtn",
     QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Enter in the find field: Find next")},
};

constexpr QKeyCombination kKeysHelpKey = Qt::Key_F1;
// A command that runs longer than this shows its progress and Cancel,
// redrawn this often.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressTickMs = 100;

// Back to the place offered after a scan.
constexpr QKeyCombination kGoBackKey = Qt::Key_F8;

// `path` from the root, as the places name files.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

// The encoding selector's first item; the others are the supported
// encodings' names, in the order of kEncodings.
constexpr const char* kAutoItem = QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Auto");

// The window's own notices, in the manner of the engine's.
constexpr const char* kDropOneFile =
    QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Please drop one file only !!!");
constexpr const char* kDropNoFolder =
    QT_TRANSLATE_NOOP("sieve::ui::MainWindow", "Please drop a file, not a folder !!!");

// The number fields, whose font gets smaller when a number needs it.
constexpr const char* kNumberFields[] = {"sNumEdit", "totSessEdit", "Edit3"};

// The session view's font: the window's 11 px at first, changed a pixel a
// step by the zoom keys within these bounds.
constexpr int kViewPixelSize = 11;
constexpr int kSmallestViewPixelSize = 6;
constexpr int kLargestViewPixelSize = 48;

const Design& designOf(const char* name) {
  for (const Design& d : kDesign) {
    if (qstrcmp(d.name, name) == 0) return d;
  }
  Q_UNREACHABLE();
}

template <class T>
T* make(const char* name, QWidget* parent) {
  T* w = new T(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Colours the text of a control while it is enabled; a disabled control
// keeps the greyed text of the style.
void setTextColour(QWidget* w, QColor colour) {
  QPalette pal = w->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      pal.setColor(group, role, colour);
    }
  }
  w->setPalette(pal);
}

void setCaption(QWidget* w, const QString& caption) {
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(caption);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(caption);
  else if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(caption);
  else if (auto* o = qobject_cast<OffsetField*>(w))
    o->setText(caption);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(caption);
}

// The local files a drag carries; nothing when it carries anything else, or
// cannot be copied (a move would let the source delete the file).
std::optional<QStringList> draggedFiles(const QDropEvent& event) {
  if (!(event.possibleActions() & Qt::CopyAction) || !event.mimeData()->hasUrls()) {
    return std::nullopt;
  }
  QStringList paths;
  for (const QUrl& url : event.mimeData()->urls()) {
    if (!url.isLocalFile()) return std::nullopt;
    paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return std::nullopt;
  return paths;
}

// Keeps the wait cursor up while it lives.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The normal pointer over a modal box that opens while a command runs.
class NormalCursor {
 public:
  NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~NormalCursor() { QApplication::restoreOverrideCursor(); }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      Label1(make<QLabel>("Label1", this)),
      LastSessBtn(make<WrappingButton>("LastSessBtn", this)),
      Memo1(make<QPlainTextEdit>("Memo1", this)),
      SNumLabel(make<QLabel>("SNumLabel", this)),
      sNumEdit(make<QLineEdit>("sNumEdit", this)),
      MinusBtn(make<QPushButton>("MinusBtn", this)),
      PlusBtn(make<QPushButton>("PlusBtn", this)),
      Edit1(make<QLineEdit>("Edit1", this)),
      begBtn(make<QPushButton>("begBtn", this)),
      Edit2(make<QLineEdit>("Edit2", this)),
      // Qt's file dialog reads Qt's settings as it is made.
      OpenDialog1((qtSettingsProblem(), make<QFileDialog>("OpenDialog1", this))),
      chsBtn(make<QPushButton>("chsBtn", this)),
      EncodingBox(make<QComboBox>("EncodingBox", this)),
      endBtn(make<QPushButton>("endBtn", this)),
      firstBtn(make<QPushButton>("firstBtn", this)),
      saveBtn(make<WrappingButton>("saveBtn", this)),
      SpinEdit1(make<OffsetField>("SpinEdit1", this)),
      btnProceed(make<QPushButton>("btnProceed", this)),
      Label2(make<QLabel>("Label2", this)),
      btnExit(make<QPushButton>("btnExit", this)),
      GroupBox1(make<QGroupBox>("GroupBox1", this)),
      EditDel(make<QLineEdit>("EditDel", GroupBox1)),
      DelBtn(make<WrappingButton>("DelBtn", GroupBox1)),
      delEmptyBox(make<QCheckBox>("delEmptyBox", GroupBox1)),
      delSpaceBox(make<QCheckBox>("delSpaceBox", GroupBox1)),
      ofLabel(make<QLabel>("ofLabel", this)),
      totSessEdit(make<QLineEdit>("totSessEdit", this)),
      Label3(make<QLabel>("Label3", this)),
      Edit3(make<QLineEdit>("Edit3", this)),
      goSessBtn(make<QPushButton>("goSessBtn", this)),
      SessListBtn(make<QPushButton>("SessListBtn", this)),
      FollowBtn(make<QPushButton>("FollowBtn", this)) {
  applyLook();
  placeControls();
  setUpControls();
  createView();
  createSessionList();
  createFollow();
  createStrips();
  createFileDialog();
  connectControls();
  bindKeys();
  takeDrops();
  // The commands read the offset field when they need it, on their own
  // thread too: the read is made on the window's.
  state_.settings.offsetField = OffsetInput([this] {
    if (QThread::currentThread() == thread()) return offsetValue();
    int value = 0;
    QMetaObject::invokeMethod(
        this, [&] { value = offsetValue(); }, Qt::BlockingQueuedConnection);
    return value;
  });

  modals_.runBox = [](QMessageBox& box) { box.exec(); };
  modals_.runDialog = [](QFileDialog& d) { return d.exec() == QDialog::Accepted; };
  modals_.runOutputs = [](QDialog& d) { return d.exec() == QDialog::Accepted; };
  const LoadedOutputSettings loaded = loadOutputSettings();
  outputSettings_ = loaded.settings;
  applyOutputSettings();
  // What could not be read at the start, said once in the strip.
  if (!loaded.problem.isEmpty()) {
    toldAtStart_ << tr("The output choices in %1 were not read (%2); they are not saved there.")
                        .arg(outputSettingsPath(), loaded.problem);
  }
  if (!qtSettingsProblem().isEmpty()) {
    toldAtStart_ << tr("The file dialog's settings in %1 were not read (not a regular file); it "
                       "keeps none.")
                        .arg(qtSettingsProblem());
  }
  if (!toldAtStart_.isEmpty()) tellInStrip(toldAtStart_.join(QLatin1Char(' ')));

  // Larger, the view grows; smaller, controls would leave the window.
  setMinimumSize(kClientSize);
  resize(kClientSize);
  for (QWidget* part : viewAreaParts()) part->installEventFilter(this);
  layOut();
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  chsBtn->setFocus();
}

void MainWindow::applyLook() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(fromUtf8(kTitle));
  setWindowIcon(QIcon(QStringLiteral(":/icons/sieveline-32.png")));
  QFont windowFont(QString::fromLatin1(kFontFamily));
  windowFont.setPixelSize(11);
  setFont(windowFont);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(kBackground));
  setPalette(pal);
  setAutoFillBackground(true);
}

void MainWindow::placeControls() {
  for (const Design& d : kDesign) {
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(d.name));
    setCaption(w, tr(d.caption));
    if (d.pixelSize != 0) {
      QFont f(QString::fromLatin1(kFontFamily));
      f.setPixelSize(d.pixelSize);
      f.setBold(d.style & kBold);
      f.setUnderline(d.style & kUnderline);
      w->setFont(f);
    }
    if (d.colour != kNoColour) setTextColour(w, QColor(d.colour));
  }
  findBar_ = new FindBar(*this, Memo1);
  connect(findBar_, &FindBar::foundChanged, this, &MainWindow::refreshSessionList);
  for (const Hint& h : kHints) {
    findChild<QWidget*>(QString::fromLatin1(h.name))->setToolTip(tr(h.text));
  }
}

void MainWindow::setUpControls() {
  for (Control c : kControlsNeedingAFile) setEnabled(c, false);
  QWidget* previous = nullptr;
  for (const char* name : kTabOrder) {
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(name));
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }

  EncodingBox->setAccessibleName(tr("Encoding"));
  EncodingBox->addItem(tr(kAutoItem));
  for (Encoding e : kEncodings) EncodingBox->addItem(QString::fromLatin1(encodingName(e)));
  EncodingBox->setMaxVisibleItems(EncodingBox->count());

  Label1->setAlignment(Qt::AlignCenter);
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setWordWrap(true);

  for (QLineEdit* e : {Edit1, Edit2, Edit3, EditDel}) {
    e->setValidator(new EncodableValidator([this] { return state_.settings.encoding; }, e));
  }
  for (QLineEdit* e : {sNumEdit, totSessEdit}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);  // no tab stops
  }
  for (const char* name : kNumberFields) {
    fitNumbers(findChild<QLineEdit*>(QString::fromLatin1(name)), designOf(name).pixelSize);
  }

  GroupBox1->setAutoFillBackground(true);
  QPalette lime = GroupBox1->palette();
  lime.setColor(QPalette::Window, QColor(kLime));
  GroupBox1->setPalette(lime);
}

void MainWindow::createView() {
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setTabChangesFocus(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The selection stays as visible when the view loses the focus.
  QPalette memo = Memo1->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    memo.setColor(QPalette::Inactive, role, memo.color(QPalette::Active, role));
  }
  Memo1->setPalette(memo);
  // Its menu also holds the bookmarks' actions.
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    std::unique_ptr<QMenu> menu(Memo1->createStandardContextMenu());
    menu->setObjectName(QStringLiteral("viewMenu"));
    menu->addSeparator();
    addBookmarkActions(menu.get());
    menu->exec(Memo1->viewport()->mapToGlobal(at));
  });
}

void MainWindow::createSessionList() {
  sessionList_ = new SessionList(
      [this](int64_t k) -> const SessionRow* {
        // A command that lets the window draw itself may be changing the
        // table; its rows wait for its end.
        if (busy_) return nullptr;
        try {
          return &sessionRows_.row(state_, k);
        } catch (const std::exception&) {
          return nullptr;  // the source cannot be read now: the row shows "?"
        }
      },
      [this](std::string_view bytes) { return sourceText(bytes, state_.settings.encoding); }, this);
  sessionList_->setObjectName(QStringLiteral("SessionList"));
  sessionList_->model()->setBookmarked(
      [this](int64_t k) { return !busy_ && bookmarksShown_ && bookmarks_.has(k); });
  QTableView* rows = sessionList_->table();
  rows->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(rows, &QWidget::customContextMenuRequested, this, [this, rows](const QPoint& at) {
    QMenu menu;
    menu.setObjectName(QStringLiteral("listMenu"));
    addBookmarkActions(&menu);
    menu.exec(rows->viewport()->mapToGlobal(at));
  });
  sessionList_->hide();
  SessListBtn->setCheckable(true);
  connect(SessListBtn, &QPushButton::toggled, this, &MainWindow::showSessionList);
  connect(sessionList_, &SessionList::sessionChosen, this, &MainWindow::goToSession);
}

void MainWindow::showSessionList(bool shown) {
  sessionList_->setVisible(shown);
  if (places_.sessionList != shown) {
    places_.sessionList = shown;
    savePlaces();
  }
  refreshSessionList();
}

void MainWindow::refreshSessionList() {
  sessionRows_.forget();
  bookmarksShown_ = bookmarks_.areOf(state_);
  if (sessionList_->isHidden()) return;
  if (listBookmarkedOnly_ && bookmarksShown_) {
    auto sessions = std::make_shared<const std::vector<int64_t>>(bookmarks_.sessions());
    sessionList_->setSessions(
        ListedSessions{static_cast<int64_t>(sessions->size()),
                       [sessions](int64_t i) { return (*sessions)[static_cast<size_t>(i)]; }},
        state_.table.sessNum);
    return;
  }
  // Every session of the table, or with the switch on those the last
  // search found (a list of the table it searched: a new table is searched
  // anew at the next search).
  const FindResult* found = currentFound();
  if (listFoundOnly_ && found != nullptr) {
    // A copy of its own: the bar's list goes when it searches again.
    auto sessions = std::make_shared<const std::vector<int64_t>>(found->sessions);
    sessionList_->setSessions(
        ListedSessions{static_cast<int64_t>(sessions->size()),
                       [sessions](int64_t i) { return (*sessions)[static_cast<size_t>(i)]; }},
        state_.table.sessNum);
    return;
  }
  sessionList_->setSessions(ListedSessions{state_.table.sessTotal, {}}, state_.table.sessNum);
}

void MainWindow::goToSession(int64_t k) {
  if (busy_) return;
  // As "Let's go !" with the number typed.
  Edit3->setText(QString::number(k));
  goSessBtnClick();
}

void MainWindow::createStrips() {
  progressStrip_ = new NoticeStrip(this);
  progressStrip_->setObjectName(QStringLiteral("ProgressStrip"));
  progressStrip_->setClosable(false);  // it goes when the command ends
  // Its button cancels; the strip stays until the command has stopped.
  connect(progressStrip_, &NoticeStrip::actionClicked, this, [this] {
    stop_ = true;
    progressStrip_->show();
    showProgress(false);
  });
  placeStrip_ = new NoticeStrip(this);
  placeStrip_->setObjectName(QStringLiteral("PlaceStrip"));
  connect(placeStrip_, &NoticeStrip::actionClicked, this, [this] {
    if (stripOffersNew_) {
      stripOffersNew_ = false;
      LastSessBtnClick();
      return;
    }
    if (offered_) goToSession(offered_->session);
    offered_.reset();
  });
  connect(new QShortcut(QKeySequence(kGoBackKey), this), &QShortcut::activated, this, [this] {
    if (!placeStrip_->isHidden() && placeStrip_->actionButton()->isVisible())
      placeStrip_->actionButton()->click();
  });

  placesPath_ = placesFile();
  if (placesPath_.empty()) return;
  const PlacesRead read = readPlaces(placesPath_);
  places_ = read.places;
  if (!read.problem.empty()) {
    toldAtStart_ << (tr("The places of earlier runs in %1 were not read (%2); the file is replaced "
                        "at the next save.")
                         .arg(QFile::decodeName(QByteArray::fromStdString(placesPath_)),
                              QString::fromStdString(read.problem)));
  }
  if (places_.viewPixelSize != 0) setViewPixelSize(places_.viewPixelSize);
  if (places_.sessionList) SessListBtn->setChecked(true);
  if (places_.follow) FollowBtn->setChecked(true);
}

void MainWindow::tellInStrip(const QString& text, const QString& action) {
  placeStrip_->tell(text, action);
  stripEndsWithCommand_ = !action.isEmpty();
}

void MainWindow::savePlaces() {
  if (placesPath_.empty()) return;
  try {
    writePlaces(placesPath_, places_);
  } catch (const std::exception&) {
    // The places are a convenience: a state folder that cannot be written
    // loses them, and the work goes on.
  }
}

void MainWindow::followPlace() {
  const std::string& path = state_.source.srcPath;
  if (path != placeSource_) {
    // Another file: its place from before, if any, to offer once it is
    // scanned with the same marks.
    placeSource_ = path;
    offered_.reset();
    if (!path.empty()) {
      const FileIdentity id = identityOf(path);
      if (const Place* p = findPlace(places_, absolutePath(path), id.device, id.inode))
        offered_ = *p;
    }
  }
  if (path.empty() || state_.table.sessTotal <= 0 || state_.table.sessNum < 1 ||
      state_.table.sessNum > state_.table.sessTotal || !tableIsOfChosenFile(state_)) {
    return;
  }
  const FileIdentity id = identityOf(path);
  Place now{absolutePath(path),
            static_cast<uint64_t>(id.device),
            static_cast<uint64_t>(id.inode),
            state_.table.sessNum,
            state_.settings.startMark,
            static_cast<int>(state_.table.lineOffset),
            state_.settings.encodingChoice.kind == EncodingChoice::Kind::kAuto
                ? std::string("auto")
                : std::string(encodingName(state_.settings.encodingChoice.encoding))};
  if (!places_.places.empty() && places_.places.front() == now) return;
  notePlace(places_, std::move(now));
  savePlaces();
}

void MainWindow::offerPlace(const QString& notes) {
  const QString before = notes.isEmpty() ? notes : notes + u' ';
  // Only for the same start mark and offset, and a session the table has.
  if (!offered_ || offered_->path != absolutePath(state_.source.srcPath) ||
      offered_->startMark != state_.settings.startMark ||
      offered_->offset != state_.table.lineOffset || offered_->session > state_.table.sessTotal ||
      offered_->session == state_.table.sessNum) {
    if (!notes.isEmpty()) tellInStrip(notes);
    return;
  }
  tellInStrip(before + tr("Last time you read session %1 of this file.").arg(offered_->session),
              tr("Go back (F8)"));
  stripOffersNew_ = false;
}

void MainWindow::placeBookmarks(WorkingState& st, Window& win) {
  if (bookmarks_.areOf(st) || st.table.sessTotal <= 0 || !tableIsOfChosenFile(st)) return;
  for (ShownText& note : placedNotes(bookmarks_.place(st, win)))
    bookmarkNotes_.push_back(std::move(note));
}

QString MainWindow::takeBookmarkNotes() {
  QStringList texts;
  for (const ShownText& note : bookmarkNotes_) {
    texts << fromUtf8(withControlsEscaped(toUtf8(shownText(note)), true)) + u'.';
  }
  bookmarkNotes_.clear();
  return texts.join(u' ');
}

void MainWindow::toggleBookmark() {
  if (busy_) return;
  const int64_t k = state_.table.sessNum;
  if (k < 1 || k > state_.table.sessTotal || !tableIsOfChosenFile(state_)) {
    tellInStrip(tr("Scan the file and show a session to bookmark it."));
    return;
  }
  std::string problem;
  std::optional<bool> set;
  runCommand(
      [this, k, &problem, &set](WorkingState& st, Window& win) {
        placeBookmarks(st, win);
        set = bookmarks_.toggle(st, k, &problem);
      },
      CommandRun::kOnThread);
  if (!set) return;  // failed or cancelled: said already
  if (!problem.empty())
    bookmarkNotes_.push_back(ShownText("The bookmarks could not be saved: ").addValue(problem));
  const QString notes = takeBookmarkNotes();
  const QString done = *set ? tr("Session %1 bookmarked.").arg(k)
                            : tr("The bookmark of session %1 was taken off.").arg(k);
  tellInStrip(notes.isEmpty() ? done : notes + u' ' + done);
  stripEndsWithCommand_ = true;
}

void MainWindow::followBookmark(bool forward) {
  if (busy_) return;
  if (!bookmarks_.areOf(state_)) {
    runCommand([this](WorkingState& st, Window& win) { placeBookmarks(st, win); },
               CommandRun::kOnThread);
    if (const QString notes = takeBookmarkNotes(); !notes.isEmpty()) tellInStrip(notes);
  }
  const std::optional<int64_t> to = bookmarks_.areOf(state_)
                                        ? (forward ? bookmarks_.after(state_.table.sessNum)
                                                   : bookmarks_.before(state_.table.sessNum))
                                        : std::nullopt;
  if (!to) {
    tellInStrip(forward ? tr("No bookmark after this session.")
                        : tr("No bookmark before this session."));
    stripEndsWithCommand_ = true;
    return;
  }
  goToSession(*to);
}

void MainWindow::nextBookmark() { followBookmark(true); }
void MainWindow::previousBookmark() { followBookmark(false); }

void MainWindow::switchBookmarkedSessions() {
  if (busy_) return;
  listBookmarkedOnly_ = !listBookmarkedOnly_;
  if (listBookmarkedOnly_) {
    listFoundOnly_ = false;
    runCommand([this](WorkingState& st, Window& win) { placeBookmarks(st, win); },
               CommandRun::kOnThread);
    if (const QString notes = takeBookmarkNotes(); !notes.isEmpty()) tellInStrip(notes);
  }
  refreshSessionList();
}

void MainWindow::addBookmarkActions(QMenu* menu) {
  const bool onSession =
      !busy_ && state_.table.sessNum >= 1 && state_.table.sessNum <= state_.table.sessTotal;
  const bool marked = onSession && bookmarks_.areOf(state_) && bookmarks_.has(state_.table.sessNum);
  QAction* toggle = menu->addAction(
      marked ? tr("Take the bookmark off (Ctrl+D)") : tr("Bookmark this session (Ctrl+D)"), this,
      &MainWindow::toggleBookmark);
  toggle->setObjectName(QStringLiteral("toggleBookmark"));
  toggle->setEnabled(onSession);
  menu->addAction(tr("Next bookmark (F2)"), this, &MainWindow::nextBookmark)
      ->setObjectName(QStringLiteral("nextBookmark"));
  menu->addAction(tr("Previous bookmark (Shift+F2)"), this, &MainWindow::previousBookmark)
      ->setObjectName(QStringLiteral("previousBookmark"));
  QAction* only = menu->addAction(tr("Only the bookmarked sessions in the list (Ctrl+Shift+F9)"),
                                  this, &MainWindow::switchBookmarkedSessions);
  only->setObjectName(QStringLiteral("bookmarkedOnly"));
  only->setCheckable(true);
  only->setChecked(listBookmarkedOnly_);
}

void MainWindow::createFileDialog() {
  OpenDialog1->setWindowModality(Qt::WindowModal);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);  // one file, which need not exist
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setSizeGripEnabled(true);

  // Qt's own dialog confirms a typed path on Enter while the name field's
  // completion list is still open: the list is a window of its own, closed
  // when the field loses the focus, and the dialog hides with the focus
  // still in the field. Left open, the list would take the next click.
  connect(OpenDialog1, &QDialog::finished, this, [this] {
    const auto* name = OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (QCompleter* c = name ? name->completer() : nullptr; c && c->popup()) c->popup()->hide();
  });
}

void MainWindow::connectControls() {
  connect(LastSessBtn, &QPushButton::clicked, this, &MainWindow::LastSessBtnClick);
  connect(MinusBtn, &QPushButton::clicked, this, &MainWindow::MinusBtnClick);
  connect(PlusBtn, &QPushButton::clicked, this, &MainWindow::PlusBtnClick);
  connect(begBtn, &QPushButton::clicked, this, &MainWindow::begBtnClick);
  connect(chsBtn, &QPushButton::clicked, this, &MainWindow::chsBtnClick);
  connect(EncodingBox, &QComboBox::currentIndexChanged, this, &MainWindow::EncodingBoxChange);
  connect(firstBtn, &QPushButton::clicked, this, &MainWindow::firstBtnClick);
  connect(saveBtn, &QPushButton::clicked, this, &MainWindow::saveBtnClick);
  connect(endBtn, &QPushButton::clicked, this, &MainWindow::endBtnClick);
  connect(btnProceed, &QPushButton::clicked, this, &MainWindow::btnProceedClick);
  connect(btnExit, &QPushButton::clicked, this, &MainWindow::btnExitClick);
  connect(DelBtn, &QPushButton::clicked, this, &MainWindow::DelBtnClick);
  connect(EditDel, &QLineEdit::textChanged, this, &MainWindow::EditDelChange);
  connect(delEmptyBox, &QCheckBox::toggled, this, &MainWindow::delEmptyBoxClick);
  connect(delSpaceBox, &QCheckBox::toggled, this, &MainWindow::delSpaceBoxClick);
  connect(goSessBtn, &QPushButton::clicked, this, &MainWindow::goSessBtnClick);
  connect(Edit3, &QLineEdit::textChanged, this, &MainWindow::Edit3Change);
}

void MainWindow::takeDrops() {
  setAcceptDrops(true);
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->window() == this) w->installEventFilter(this);  // not the dialog's
  }
}

MainWindow::~MainWindow() {
  // The fields' validators ask this window for the encoding in effect, and
  // QWidget's destructor still lets a field lose the focus, which validates
  // it, after this part of the window is gone.
  for (QLineEdit* e : {Edit1, Edit2, Edit3, EditDel}) e->setValidator(nullptr);
}

void MainWindow::LastSessBtnClick() { runCommand(sieve::showLast, CommandRun::kOnThread); }
void MainWindow::MinusBtnClick() { runCommand(sieve::showPrevious, CommandRun::kOnThread); }
void MainWindow::PlusBtnClick() { runCommand(sieve::showNext, CommandRun::kOnThread); }
void MainWindow::begBtnClick() {
  runCommand([typed = fieldText(Field::kStartMark)](WorkingState& st, Window&) {
    takeStartMark(st, typed);
  });
}
void MainWindow::chsBtnClick() { runCommand(sieve::chooseFile); }
void MainWindow::EncodingBoxChange(int index) {
  const EncodingChoice choice =
      index <= 0 ? EncodingChoice{EncodingChoice::Kind::kAuto, Encoding::kWindows1251}
                 : EncodingChoice{EncodingChoice::Kind::kFixed,
                                  kEncodings[static_cast<size_t>(index - 1)]};
  runCommand([choice](WorkingState& st, Window& win) { chooseEncoding(st, win, choice); });
}
void MainWindow::firstBtnClick() { runCommand(sieve::showFirst, CommandRun::kOnThread); }
void MainWindow::saveBtnClick() {
  // With "Only the sessions found" and a search of this table, just those.
  const FindResult* found = currentFound();
  if (outputSettings_.bookmarkedOnly) {
    // The bookmarked sessions; with "Only the sessions found" too, those of
    // them the search found.
    std::optional<std::vector<int64_t>> foundToo;
    if (outputSettings_.foundOnly && found != nullptr) foundToo = found->sessions;
    runCommand(
        [this, foundToo, field = startMarkField()](WorkingState& st, Window& win) {
          placeBookmarks(st, win);
          std::vector<int64_t> marked =
              bookmarks_.areOf(st) ? bookmarks_.sessions() : std::vector<int64_t>();
          if (foundToo) {
            std::vector<int64_t> both;
            std::set_intersection(marked.begin(), marked.end(), foundToo->begin(), foundToo->end(),
                                  std::back_inserter(both));
            marked = std::move(both);
          }
          exportSelected(st, win, field, marked);
        },
        CommandRun::kOnThreadTableAside);
    if (const QString notes = takeBookmarkNotes(); !notes.isEmpty()) tellInStrip(notes);
    return;
  }
  if (outputSettings_.foundOnly && found != nullptr) {
    const std::vector<int64_t> sessions = found->sessions;
    runCommand([sessions, field = startMarkField()](
                   WorkingState& st, Window& win) { exportSelected(st, win, field, sessions); },
               CommandRun::kOnThreadTableAside);
    return;
  }
  runCommand(
      [field = startMarkField()](WorkingState& st, Window& win) { exportSessions(st, win, field); },
      CommandRun::kOnThreadTableAside);
}
void MainWindow::endBtnClick() {
  runCommand(
      [typed = fieldText(Field::kEndMark)](WorkingState& st, Window&) { takeEndMark(st, typed); });
}
void MainWindow::btnProceedClick() {
  runCommand(
      [this, field = startMarkField()](WorkingState& st, Window& win) {
        // The scan, with the sessions' hashes in its pass where the
        // bookmarks will be found again.
        bookmarks_.scan(st, win, field);
        placeBookmarks(st, win);
      },
      CommandRun::kOnThreadTableAside);
  offerPlace(takeBookmarkNotes());
}
void MainWindow::btnExitClick() { close(); }
void MainWindow::DelBtnClick() {
  runCommand([drop = cleaningCriteria()](WorkingState& st,
                                         Window& win) { writeCleanedCopy(st, win, drop); },
             CommandRun::kOnThread);
}
void MainWindow::EditDelChange() { criterionChanged(Criterion::kDeleteText); }
void MainWindow::delEmptyBoxClick() { criterionChanged(Criterion::kDropEmpty); }
void MainWindow::delSpaceBoxClick() { criterionChanged(Criterion::kDropBlank); }
void MainWindow::goSessBtnClick() {
  runCommand([number = fieldText(Field::kGoToNumber)](WorkingState& st,
                                                      Window& win) { goTo(st, win, number); },
             CommandRun::kOnThread);
}
void MainWindow::Edit3Change() {}

void MainWindow::openFindBar() { findBar_->openBar(); }
const FindResult* MainWindow::currentFound() const {
  const std::optional<FindResult>& found = findBar_->found();
  // Of this table, file, offset, end mark and encoding: another one is
  // searched anew at the next search.
  if (!found || found->stamp != findStamp(state_, found->stamp.query)) return nullptr;
  return &*found;
}

void MainWindow::switchListedSessions() {
  listFoundOnly_ = !listFoundOnly_;
  if (listFoundOnly_) listBookmarkedOnly_ = false;
  refreshSessionList();
}
void MainWindow::closeFindBar() { findBar_->closeBar(); }
void MainWindow::findNext() {
  if (!busy_) findBar_->findNext();
}
void MainWindow::findPrevious() {
  if (!busy_) findBar_->findPrevious();
}

void MainWindow::bindKeys() {
  // A key is the click of its button, which a disabled button ignores.
  auto clickOf = [this](const char* name) {
    auto* button = findChild<QAbstractButton*>(QString::fromLatin1(name));
    return [button] { button->click(); };
  };
  for (std::span<const KeyBinding> table :
       {std::span<const KeyBinding>(kKeys), std::span<const KeyBinding>(kAlternativeKeys)}) {
    for (const KeyBinding& k : table) {
      auto* shortcut = new QShortcut(QKeySequence(k.key), this);
      if (k.button == nullptr)
        connect(shortcut, &QShortcut::activated, this, k.action);
      else
        connect(shortcut, &QShortcut::activated, this, clickOf(k.button));
    }
  }
  for (const EnterBinding& e : kEnters) {
    connect(findChild<QLineEdit*>(QString::fromLatin1(e.field)), &QLineEdit::returnPressed, this,
            clickOf(e.button));
  }
  connect(new QShortcut(QKeySequence(kKeysHelpKey), this), &QShortcut::activated, this,
          &MainWindow::showKeys);
}

void MainWindow::showKeys() {
  QStringList lines;
  auto keyName = [](QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
  };
  for (const KeyBinding& k : kKeys) {
    lines << keyName(k.key) + QStringLiteral(": ") + tr(k.what);
  }
  lines << keyName(kGoBackKey) + tr(": back to the session offered after a scan");
  for (const EnterBinding& e : kEnters) lines << tr(e.what);
  lines << keyName(kKeysHelpKey) + tr(": these keys");
  showNotice(lines.join(u'\n'));
}

void MainWindow::openFile(const QString& path) {
  const std::string bytes = QFile::encodeName(path).toStdString();
  // On a thread of its own: the window is drawn meanwhile, and a compressed
  // file's decompression shows its progress and can be cancelled.
  runCommand(
      [this, &bytes, &path](WorkingState& st, Window& win) {
        chooseGivenFile(st, win, bytes);
        // As after the dialog: the file's path, also when srcPath opens the
        // text of a compressed one.
        chosenPath_ = st.source.sourceCopy
                          ? QFileInfo(path).absoluteFilePath()
                          : QFile::decodeName(QByteArray::fromStdString(st.source.srcPath));
      },
      CommandRun::kOnThread);
}

bool MainWindow::takeFileDrag(QDropEvent* event) {
  const std::optional<QStringList> files = draggedFiles(*event);
  if (!files) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The source of the drag waits until the drop returns; a box must not
  // keep it waiting.
  if (event->type() == QEvent::Drop) {
    QMetaObject::invokeMethod(
        this, [this, paths = *files] { takeDrop(paths); }, Qt::QueuedConnection);
  }
  return true;
}

void MainWindow::takeDrop(const QStringList& paths) {
  if (busy_) {  // a command lets events through to draw its title: after it
    QMetaObject::invokeMethod(
        this, [this, paths] { takeDrop(paths); }, Qt::QueuedConnection);
    return;
  }
  if (paths.size() != 1)
    showNotice(tr(kDropOneFile));
  else if (QFileInfo(paths.front()).isDir())
    showNotice(tr(kDropNoFolder));
  else
    openFile(paths.front());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!takeFileDrag(event)) event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!takeFileDrag(event)) event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!takeFileDrag(event)) event->ignore();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      // A part of the view's area came or went: the others make room or
      // take it back.
      if (const auto parts = viewAreaParts();
          std::find(parts.begin(), parts.end(), watched) != parts.end()) {
        layOut();
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (takeFileDrag(static_cast<QDropEvent*>(event))) return true;
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::criterionChanged(Criterion changed) {
  runCommand([changed, now = cleaningCriteria()](WorkingState&, Window& win) {
    updateCleanButton(win, now, changed);
  });
}

void MainWindow::runCommand(const std::function<void(WorkingState&, Window&)>& command,
                            CommandRun how) {
  // One command at a time: the window's input is held while one runs, and
  // nothing else may start another.
  if (busy_) return;
  QString failure;
  bool cancelled = false;
  int64_t filesKept = 0;  // of one file per session, by a cancel
  // An offer of a place, or the word of a cancel, holds until the next
  // command.
  if (!placeStrip_->isHidden() && stripEndsWithCommand_) placeStrip_->hide();
  {
    WaitCursor wait;
    busy_ = true;
    // What a cancel puts back: the table (for the commands that may build it
    // anew), the counters, the view, the numbers and the title.
    std::optional<ScannedTable> aside;
    const int64_t sessNum = state_.table.sessNum, lineOffset = state_.table.lineOffset;
    const KeptLine curLine = how == CommandRun::kHere ? KeptLine{} : state_.table.curLine;
    const std::string shownRaw = how == CommandRun::kHere ? std::string() : viewRaw_;
    const size_t shownLines = viewLines_;
    const QString number = sNumEdit->text(), total = totSessEdit->text(), title = windowTitle();
    try {
      if (how == CommandRun::kHere) {
        command(state_, *this);
      } else {
        if (how == CommandRun::kOnThreadTableAside) aside = setTableAside(state_);
        runOnThread(command);
      }
    } catch (const Cancelled& e) {
      cancelled = true;
      filesKept = e.filesKept();
    } catch (const Error& e) {
      // A file name or a text from a file may hold control characters.
      failure = fromUtf8(withControlsEscaped(errorBoxText(l10n::errorMessage(e)), true));
    } catch (const std::bad_alloc&) {
      failure = fromUtf8(errorBoxText(l10n::engineWording(ioErrorMessage(io_code::kOutOfMemory))));
    } catch (const std::exception& e) {
      failure = fromUtf8(withControlsEscaped(errorBoxText(e.what()), true));
    }
    busy_ = false;
    if (!failure.isNull() || cancelled) state_.discardOutputs();
    if (cancelled) {
      if (aside) putTableBack(state_, std::move(*aside));
      state_.table.sessNum = sessNum;
      state_.table.lineOffset = lineOffset;
      state_.table.curLine = curLine;
      if (state_.source.srcFile.isOpen()) state_.source.srcFile.close();
      showView(shownRaw, shownLines);
      sNumEdit->setText(number);
      totSessEdit->setText(total);
      setWindowTitle(title);
    }
    flushView();
    showDetectedEncoding();
    refreshSessionList();
    followPlace();
    afterCommandFollow();
  }
  if (cancelled) {
    // Not a fault: said in a word at the foot of the view, with the files
    // of a split that stay.
    tellInStrip(filesKept > 0
                    ? tr("Cancelled. Files written before, which stay: %1.").arg(filesKept)
                    : tr("Cancelled."));
    stripEndsWithCommand_ = true;
    return;
  }
  if (failure.isNull()) return;
  QMessageBox box(QMessageBox::Critical, applicationTitle(), failure, QMessageBox::Ok, this);
  showBox(box);
}

void MainWindow::runOnThread(const std::function<void(WorkingState&, Window&)>& command) {
  stop_ = false;
  readDone_ = readTotal_ = 0;
  state_.source.srcFile.stopWhen(&stop_);
  MarshalledWindow win(*this, this, [this](uint64_t done, uint64_t total) {
    readTotal_ = total;
    readDone_ = done;
  });
  const InputHold hold(this, progressStrip_, [this] { stop_ = true; });
  // A short command shows nothing of this; a long one its progress and
  // Cancel, with the other controls disabled.
  QTimer shown;
  shown.setSingleShot(true);
  connect(&shown, &QTimer::timeout, this, [this] { showProgress(true); });
  shown.start(kProgressDelayMs);
  QTimer ticks;
  connect(&ticks, &QTimer::timeout, this, [this] { showProgress(false); });
  ticks.start(kProgressTickMs);
  try {
    runWhileEventsFlow([&] { command(state_, win); });
  } catch (...) {
    endProgress();
    throw;
  }
  endProgress();
}

void MainWindow::showProgress(bool first) {
  if (first) {
    // The controls as they stand now come back at the end, with the
    // changes the command makes meanwhile.
    for (QObject* o : children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w == nullptr || w->isWindow() || w == progressStrip_ || w == placeStrip_) continue;
      heldEnabled_[w] = w->isEnabled();
      w->setEnabled(false);
    }
    progressStrip_->tell(QString(), tr("Cancel (Esc)"));
  }
  if (progressStrip_->isHidden()) return;
  const uint64_t done = readDone_, total = readTotal_;
  const QLocale locale;
  QString text;
  if (stop_)
    text = tr("Cancelling...");
  else if (total == 0)
    text = tr("Working... %1 read").arg(locale.formattedDataSize(static_cast<qint64>(done)));
  else
    text = tr("Working... %1 of %2 (%3%)")
               .arg(locale.formattedDataSize(static_cast<qint64>(done)),
                    locale.formattedDataSize(static_cast<qint64>(total)))
               .arg(static_cast<int>(100 * std::min(done, total) / total));
  progressStrip_->tell(text, tr("Cancel (Esc)"));
}

void MainWindow::endProgress() {
  state_.source.srcFile.stopWhen(nullptr);
  for (const auto& [w, enabled] : heldEnabled_) w->setEnabled(enabled);
  heldEnabled_.clear();
  progressStrip_->hide();
}

void MainWindow::showView(const std::string& raw, size_t lines) {
  pendingText_.clear();
  pendingLines_ = 0;
  lineOpen_ = false;
  hiddenBytes_ = 0;
  viewRaw_ = raw;
  viewLines_ = lines;
  viewBytes_ = raw.size();
  viewEmpty_ = lines == 0;
  Memo1->setPlainText(viewEmpty_ ? QString() : viewText(viewRaw_, viewLines_));
}

void MainWindow::showDetectedEncoding() {
  QString item = tr(kAutoItem);
  if (state_.settings.encodingChoice.kind == EncodingChoice::Kind::kAuto &&
      !state_.source.srcPath.empty()) {
    // A UTF-16 or UTF-32 file is named too: the commands refuse it.
    const std::string_view name = state_.settings.unsupportedEncoding.empty()
                                      ? encodingName(state_.settings.encoding)
                                      : std::string_view(state_.settings.unsupportedEncoding);
    item = tr("Auto (%1)").arg(QString::fromLatin1(name));
  }
  EncodingBox->setItemText(0, item);
}

void MainWindow::showBox(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  NormalCursor normal;
  modals_.runBox(box);
}

QLineEdit* MainWindow::field(Field f) const {
  switch (f) {
    case Field::kStartMark: return Edit1;
    case Field::kEndMark: return Edit2;
    case Field::kGoToNumber: return Edit3;
    case Field::kDeleteText: return EditDel;
    case Field::kSessionNumber: return sNumEdit;
    case Field::kSessionTotal: return totSessEdit;
  }
  return nullptr;
}

std::string MainWindow::fieldText(Field f) const { return toUtf8(field(f)->text()); }

void MainWindow::setFieldText(Field f, const std::string& text) {
  field(f)->setText(fromUtf8(text));
}

int MainWindow::offsetValue() const { return SpinEdit1->value(); }

void MainWindow::setOffsetValue(int value) { SpinEdit1->setValue(value); }

CleaningCriteria MainWindow::cleaningCriteria() const {
  return {fieldText(Field::kDeleteText), delEmptyBox->isChecked(), delSpaceBox->isChecked()};
}

void MainWindow::setEnabled(Control control, bool enabled) {
  QWidget* w = nullptr;
  switch (control) {
    case Control::kExportButton: w = saveBtn; break;
    case Control::kScanButton: w = btnProceed; break;
    case Control::kCleanButton: w = DelBtn; break;
    case Control::kFirstButton: w = firstBtn; break;
    case Control::kLastButton: w = LastSessBtn; break;
    case Control::kPreviousButton: w = MinusBtn; break;
    case Control::kNextButton: w = PlusBtn; break;
    case Control::kDeleteTextField: w = EditDel; break;
    case Control::kDropEmptyBox: w = delEmptyBox; break;
    case Control::kDropBlankBox: w = delSpaceBox; break;
  }
  // While a long command holds the controls, its changes wait for its end.
  if (auto held = heldEnabled_.find(w); held != heldEnabled_.end())
    held->second = enabled;
  else
    w->setEnabled(enabled);
}

void MainWindow::clearView() {
  pendingText_.clear();
  pendingLines_ = 0;
  lineOpen_ = false;
  Memo1->clear();
  viewEmpty_ = true;
  viewRaw_.clear();
  viewLines_ = 0;
  viewBytes_ = hiddenBytes_ = 0;
}

void MainWindow::addViewText(std::string_view bytes) {
  const uint64_t room = viewBytes_ < kMaxViewBytes ? kMaxViewBytes - viewBytes_ : 0;
  const size_t shown = static_cast<size_t>(std::min<uint64_t>(room, bytes.size()));
  pendingText_.append(bytes.substr(0, shown));
  viewBytes_ += shown;
  hiddenBytes_ += bytes.size() - shown;
}

void MainWindow::appendViewPiece(std::string_view piece) {
  if (!lineOpen_) {
    if (pendingLines_ != 0) addViewText("\n");
    ++pendingLines_;
    lineOpen_ = true;
  }
  addViewText(piece);
}

void MainWindow::appendViewLine(std::string_view line) {
  appendViewPiece(line);
  lineOpen_ = false;
}

void MainWindow::flushView() {
  if (hiddenBytes_ > 0 && !lineOpen_) {
    // The view holds a session's first kMaxViewBytes; a last line says how
    // much more there was. The outputs have it all.
    // The line is in the source's encoding, as the rest of the view's bytes.
    const QString more = tr("[%1 more bytes of this session not shown]").arg(hiddenBytes_);
    pendingText_ +=
        "\n" + encode(toUtf8(more), state_.settings.encoding).value_or(more.toStdString());
    ++pendingLines_;
    hiddenBytes_ = 0;
  }
  if (pendingLines_ == 0) return;
  const QString text = viewText(pendingText_, pendingLines_);
  if (!viewEmpty_) viewRaw_ += '\n';
  viewRaw_ += pendingText_;
  viewLines_ += pendingLines_;
  pendingText_.clear();
  pendingLines_ = 0;
  if (viewEmpty_)
    Memo1->setPlainText(text);
  else
    Memo1->appendPlainText(text);
  viewEmpty_ = false;
}

QString MainWindow::viewText(std::string_view raw, size_t lines) const {
  QString text = sourceText(raw, state_.settings.encoding);
  // The view's document spends microseconds on each paragraph it adds, too
  // much for a session of a million lines. A long batch therefore goes in
  // as paragraphs of several lines, held apart by line separators, which
  // show and copy as line breaks.
  const size_t perParagraph = (lines + kMaxViewParagraphs - 1) / kMaxViewParagraphs;
  if (perParagraph > 1) {
    QChar* p = text.data();
    size_t breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (p[i] == u'\n' && ++breaks % perParagraph != 0) p[i] = QChar::LineSeparator;
    }
  }
  return text;
}

void MainWindow::redrawView() {
  flushView();
  if (viewEmpty_) return;
  // The same lines in the same place, only read in another encoding.
  QScrollBar* bar = Memo1->verticalScrollBar();
  const int at = bar->value();
  Memo1->setPlainText(viewText(viewRaw_, viewLines_));
  bar->setValue(at);
}

void MainWindow::refreshView() {
  flushView();
  Memo1->setFocus();
  Memo1->moveCursor(QTextCursor::Start);
  Memo1->ensureCursorVisible();
  findBar_->highlight();
}

void MainWindow::setTitle(const ShownText& title) {
  setWindowTitle(shownText(title));
  // Lets the new title be drawn while a command runs; input waits.
  if (busy_) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::showMessage(const ShownText& message) {
  // Its file names and the presets files' problems may hold control
  // characters.
  showNotice(fromUtf8(withControlsEscaped(toUtf8(shownText(message)), true)));
}

void MainWindow::showNote(const ShownText& note) {
  // Held until the next command, as the word of a cancel is.
  tellInStrip(fromUtf8(withControlsEscaped(toUtf8(shownText(note)), true)));
  stripEndsWithCommand_ = true;
}

void MainWindow::showNotice(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, this);
  showBox(box);
}

std::optional<std::string> MainWindow::askForFile(const std::string& initialDir) {
  OpenDialog1->setDirectory(QFile::decodeName(QByteArray::fromStdString(initialDir)));
  OpenDialog1->selectFile(QString());
  // The name box holds the last confirmed path as it was, folder included.
  if (auto* name = OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    name->setText(chosenPath_);
  }
  bool confirmed;
  {
    NormalCursor normal;
    confirmed = modals_.runDialog(*OpenDialog1);
  }
  const QStringList chosen = OpenDialog1->selectedFiles();
  if (!confirmed || chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  chosenPath_ = chosen.front();
  return QFile::encodeName(chosenPath_).toStdString();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A command's thread uses the window until it ends: closing cancels it,
  // and the window closes once it has stopped.
  if (busy_) {
    stop_ = true;
    event->ignore();
    QTimer::singleShot(kProgressTickMs, this, &QWidget::close);
    return;
  }
  QWidget::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void MainWindow::layOut() {
  ViewAreaParts parts;
  parts.sessionList = !sessionList_->isHidden();
  if (!findBar_->isHidden()) parts.findBar = findBar_->sizeHint().height();
  const std::vector<QWidget*> strips = viewAreaStrips();
  for (QWidget* strip : strips) {
    if (!strip->isHidden()) parts.strips.push_back(strip->sizeHint().height());
  }
  // The controls above keep their design places; the view's area takes all
  // the window gives beyond the design size.
  const Design& memo = designOf("Memo1");
  const QSize grown = (size() - kClientSize).expandedTo(QSize(0, 0));
  const ViewAreaPlaces places = placeViewArea(
      QRect(memo.left, memo.top, memo.width + grown.width(), memo.height + grown.height()), parts);
  for (const Design& d : kDesign) {
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(d.name));
    if (w == Memo1)
      w->setGeometry(places.view);
    else if (w == Label1)  // the title sizes itself to its text
      w->setGeometry(QRect(QPoint(d.left, d.top), Label1->sizeHint()));
    else
      w->setGeometry(d.left, d.top, d.width, d.height);
  }
  if (parts.sessionList) sessionList_->setGeometry(places.sessionList);
  if (parts.findBar) findBar_->setGeometry(places.findBar);
  auto place = places.strips.begin();
  for (QWidget* strip : strips) {
    if (!strip->isHidden()) strip->setGeometry(*place++);
  }
}

std::vector<QWidget*> MainWindow::viewAreaStrips() const { return {progressStrip_, placeStrip_}; }

std::vector<QWidget*> MainWindow::viewAreaParts() const {
  return {sessionList_, findBar_, progressStrip_, placeStrip_};
}

void MainWindow::zoomIn() { setViewPixelSize(viewPixelSize_ + 1); }
void MainWindow::zoomOut() { setViewPixelSize(viewPixelSize_ - 1); }
void MainWindow::resetZoom() { setViewPixelSize(kViewPixelSize); }

void MainWindow::setViewPixelSize(int size) {
  viewPixelSize_ = std::clamp(size, kSmallestViewPixelSize, kLargestViewPixelSize);
  QFont f = Memo1->font();
  f.setPixelSize(viewPixelSize_);
  Memo1->setFont(f);
  const int remembered = viewPixelSize_ == kViewPixelSize ? 0 : viewPixelSize_;
  if (places_.viewPixelSize != remembered) {
    places_.viewPixelSize = remembered;
    savePlaces();
  }
}

}  // namespace sieve::ui
