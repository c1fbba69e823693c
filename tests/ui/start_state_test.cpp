// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it opens: every control's place, look and state, the tab
// order, the hints, and how the controls follow a resize.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QToolTip>

#include "tests/ui/form_fixture.h"

namespace sieve::ui::testing {
namespace {

// Holds the opening window to one table, kControls, whose rows name a control and give its parent,
// place, text, font, state and colour. Tests look each control up by object name; the row's kind
// then tells caption() which Qt class to cast to and textColour() which palette role to read. The
// caption test measures the same rows against the room each control has, and the resize test pairs
// rows by index with places recorded at the start. Tab order, hints, encodings and the offset
// field's arrows have expectations of their own inside their tests. Adding or moving a control
// therefore usually means changing its row here and the tab lists too.
enum Kind { kButton, kEdit, kLabel, kCheck, kGroup, kMemo, kSpin, kCombo };

// One control's design values. The kind must match the widget's real class, because caption()
// casts by it without a check.
struct Expected {
  const char* name;
  Kind kind;
  // Object name of the direct parent. The geometry is in this parent's coordinates, so EditDel at
  // {16, 24} is measured from GroupBox1's corner, not the window's.
  const char* parent;
  QRect geometry;
  const char* caption;
  int pixelSize;  // 0: the window's 11 px
  bool bold;
  bool enabled;
  // A 0 cannot be mistaken for black, which is 0xff000000 with its alpha. For a 0, the colour is
  // compared with the window's text colour on edit fields only; on other kinds it goes unchecked.
  QRgb colour;  // 0: the default text colour
};

constexpr QRgb kRed = 0xffff0000, kTeal = 0xff008080, kPurple = 0xff800080, kNavy = 0xff000080,
               kBlack = 0xff000000;

// Row order carries no tab order. It matters only in that the resize test matches row i with the
// i-th recorded rectangle.
const Expected kControls[] = {
    {"Label1", kLabel, "Form1", {368, 8, 89, 24}, "Sieveline", 19, true, true, kNavy},
    {"chsBtn", kButton, "Form1", {24, 16, 129, 41}, "Choose file", 19, true, true, 0},
    {"EncodingBox", kCombo, "Form1", {176, 16, 185, 24}, "Auto", 13, true, true, 0},
    {"saveBtn", kButton, "Form1", {24, 72, 129, 49}, "Save to file *_fil.txt", 16, true, false, 0},
    {"Edit1", kEdit, "Form1", {176, 56, 201, 24}, "", 13, true, true, kRed},
    {"begBtn", kButton, "Form1", {392, 56, 97, 25}, "Start mark", 13, true, true, 0},
    {"Edit2", kEdit, "Form1", {176, 96, 201, 24}, "", 13, true, true, kTeal},
    {"endBtn", kButton, "Form1", {392, 96, 97, 25}, "End mark", 13, true, true, 0},
    {"Label2", kLabel, "Form1", {512, 51, 64, 32}, "First line offset", 13, true, true, 0},
    {"SpinEdit1", kSpin, "Form1", {512, 88, 65, 30}, "0", 16, true, true, kPurple},
    {"firstBtn", kButton, "Form1", {608, 16, 137, 33}, "First Session", 16, true, false, 0},
    {"SNumLabel", kLabel, "Form1", {608, 56, 135, 20}, "Session number:", 16, true, true, 0},
    {"LastSessBtn", kButton, "Form1", {608, 88, 137, 33}, "Last Session", 16, true, false, 0},
    {"sNumEdit", kEdit, "Form1", {752, 56, 49, 24}, "", 13, true, true, 0},
    {"ofLabel", kLabel, "Form1", {808, 56, 17, 20}, "of", 16, true, true, 0},
    {"totSessEdit", kEdit, "Form1", {832, 56, 57, 24}, "", 13, true, true, 0},
    {"MinusBtn", kButton, "Form1", {784, 16, 75, 25}, "-", 19, true, false, 0},
    {"PlusBtn", kButton, "Form1", {784, 96, 75, 25}, "+", 19, true, false, 0},
    {"Label3", kLabel, "Form1", {688, 128, 154, 20}, "Go to session No. :", 16, true, true, 0},
    {"Edit3", kEdit, "Form1", {848, 128, 49, 24}, "", 13, true, true, 0},
    {"goSessBtn", kButton, "Form1", {688, 160, 209, 25}, "Let's go !", 16, true, true, 0},
    {"btnExit", kButton, "Form1", {688, 200, 209, 49}, "Exit", 19, true, true, 0},
    {"btnProceed",
     kButton,
     "Form1",
     {16, 160, 233, 57},
     "Proceed filtering !!!",
     19,
     true,
     false,
     kBlack},
    {"GroupBox1",
     kGroup,
     "Form1",
     {264, 136, 409, 105},
     "Delete lines, containing text...",
     13,
     true,
     true,
     0},
    {"EditDel", kEdit, "GroupBox1", {16, 24, 209, 24}, "", 13, true, false, kPurple},
    {"DelBtn",
     kButton,
     "GroupBox1",
     {272, 24, 121, 65},
     "Save to file *_bak.txt",
     16,
     true,
     false,
     0},
    {"delEmptyBox",
     kCheck,
     "GroupBox1",
     {16, 56, 161, 17},
     "Delete empty lines",
     13,
     true,
     false,
     0},
    {"delSpaceBox",
     kCheck,
     "GroupBox1",
     {16, 80, 233, 17},
     "Delete lines with spaces only",
     13,
     true,
     false,
     0},
    {"Memo1", kMemo, "Form1", {8, 264, 889, 353}, "", 0, false, true, 0},
    {"SessListBtn", kButton, "Form1", {16, 228, 233, 28}, "Session list (F9)", 13, true, true, 0},
    {"FollowBtn", kButton, "Form1", {16, 128, 233, 26}, "Follow (F12)", 13, true, true, 0},
};

// Reads the text a user sees, through the accessor that the control's class has for it. Buttons
// and check boxes share QAbstractButton, so one cast serves both.
QString caption(QWidget* w, Kind kind) {
  switch (kind) {
    case kButton:
    case kCheck: return static_cast<QAbstractButton*>(w)->text();
    case kEdit: return static_cast<QLineEdit*>(w)->text();
    case kSpin: return static_cast<OffsetField*>(w)->text();
    case kLabel: return static_cast<QLabel*>(w)->text();
    case kGroup: return static_cast<QGroupBox*>(w)->title();
    case kMemo: return static_cast<QPlainTextEdit*>(w)->toPlainText();
    case kCombo: return static_cast<QComboBox*>(w)->currentText();
  }
  // Reached only by a value outside the enumerators, since the switch handles each of them.
  return {};
}

// Picks the palette role by which the kind is coloured: ButtonText for buttons, WindowText for
// labels and group boxes, Text for the rest.
QColor textColour(QWidget* w, Kind kind) {
  const QPalette::ColorRole role = kind == kButton                    ? QPalette::ButtonText
                                   : kind == kLabel || kind == kGroup ? QPalette::WindowText
                                                                      : QPalette::Text;
  // The Active group is named outright, so a disabled control still reports its design colour.
  // EditDel starts disabled, yet its row can ask for purple instead of the greyed shade.
  return w->palette().color(QPalette::Active, role);
}

using StartState = FormTest;

// Window-wide values come first, then one pass over the table, then the properties the table has
// no column for, such as underlining, read-only fields and the view's wrapping.
TEST_F(StartState, EveryControlAsDesigned) {
  EXPECT_EQ(form->size(), QSize(911, 640));
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4");
  EXPECT_EQ(form->palette().color(QPalette::Window), QColor(215, 228, 242));
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_FALSE(form->windowIcon().isNull());
  // QIcon never scales a pixmap up, so getting the full 32 by 32 shows that the icon has an image
  // at least that large.
  EXPECT_EQ(form->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  const QColor plainText = form->palette().color(QPalette::Active, QPalette::Text);

  for (const Expected& e : kControls) {
    SCOPED_TRACE(e.name);
    QWidget* c = w(e.name);
    // Must be an ASSERT: the lines below dereference the pointer. A missing control ends the whole
    // test, leaving the later rows unchecked.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parentWidget()->objectName(), e.parent);
    if (e.kind == kLabel && QString(e.name) == "Label1") {
      EXPECT_EQ(c->pos(), e.geometry.topLeft());  // sized to its text
    } else {
      EXPECT_EQ(c->geometry(), e.geometry);
    }
    EXPECT_EQ(caption(c, e.kind), e.caption);
    EXPECT_EQ(c->font().pixelSize(), e.pixelSize ? e.pixelSize : 11);
    EXPECT_EQ(c->font().bold(), e.bold);
    EXPECT_EQ(c->isEnabled(), e.enabled);
    const QColor colour = textColour(c, e.kind);
    if (e.colour != 0) {
      EXPECT_EQ(colour, QColor::fromRgb(e.colour));
    } else if (e.kind == kEdit) {
      EXPECT_EQ(colour, plainText);
    }
  }
  EXPECT_TRUE(w<QLabel>("Label1")->font().underline());
  EXPECT_EQ(w<QGroupBox>("GroupBox1")->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_TRUE(w<QGroupBox>("GroupBox1")->autoFillBackground());
  EXPECT_FALSE(w<QCheckBox>("delEmptyBox")->isChecked());
  EXPECT_FALSE(w<QCheckBox>("delSpaceBox")->isChecked());
  EXPECT_TRUE(w<QLineEdit>("sNumEdit")->isReadOnly());
  EXPECT_TRUE(w<QLineEdit>("totSessEdit")->isReadOnly());

  auto* memo = w<QPlainTextEdit>("Memo1");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // With equal highlight colours, a selection in the view looks the same when the focus is
  // elsewhere.
  EXPECT_EQ(memo->palette().color(QPalette::Inactive, QPalette::Highlight),
            memo->palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(QApplication::focusWidget(), w("chsBtn"));
}

// QRect's right() and bottom() are the last pixel inside, hence the ones added and subtracted. At
// the design size of 65 by 30, an arrow 15 wide may start at x 47 to 50, and the two together must
// be at least 24 high.
TEST_F(StartState, ArrowsSitInsideTheOffsetFieldsRightEdge) {
  OffsetField* f = spin();
  QToolButton* up = f->upArrow();
  QToolButton* down = f->downArrow();
  EXPECT_EQ(up->width(), 15);
  EXPECT_EQ(down->width(), 15);
  EXPECT_EQ(up->x(), down->x());
  EXPECT_LE(up->geometry().right(), f->width() - 1);
  EXPECT_GE(up->x(), f->width() - 15 - 3);            // inside the frame, at the edge
  EXPECT_EQ(up->geometry().bottom() + 1, down->y());  // up above down
  EXPECT_GE(up->height() + down->height(), f->height() - 6);
}

// The substitute font must leave room for every caption.
TEST_F(StartState, EveryCaptionFitsItsControl) {
  QStyleOptionButton opt;
  // A check box draws its mark and a gap before the text. Both come from the style, so the room
  // left follows whichever style is running.
  const int indicator = form->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                        form->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
  for (const Expected& e : kControls) {
    if (e.kind == kEdit || e.kind == kMemo || e.kind == kSpin || e.kind == kCombo ||
        *e.caption == 0) {
      continue;  // the selector's items have a test of their own
    }
    SCOPED_TRACE(e.name);
    QWidget* c = w(e.name);
    const QFontMetrics fm(c->font());
    const QString text = QString::fromLatin1(e.caption);
    // These captions may break over several lines; the others must fit on one.
    const bool wraps = QString(e.name) == "saveBtn" || QString(e.name) == "DelBtn" ||
                       QString(e.name) == "LastSessBtn" || QString(e.name) == "Label2";
    const int margin = e.kind == kButton ? 8 : 0;
    // Buttons give up 8 pixels for their frame. For saveBtn that leaves 129 - 8 = 121 pixels of
    // width, and further down 49 - 4 = 45 of height; Label2 keeps its full 64 by 32.
    const int room = c->width() - margin - (e.kind == kCheck ? indicator : 0);
    if (wraps) {
      // The 1000 pixel height lets the text wrap as far as it needs, so the result is its true
      // height. Wrapping happens between words only, so a single word that is too long shows up as
      // a width above the room.
      const QRect r =
          fm.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap | Qt::AlignCenter, text);
      EXPECT_LE(r.width(), room);
      EXPECT_LE(r.height(), c->height() - (e.kind == kButton ? 4 : 0));
    } else {
      EXPECT_LE(fm.horizontalAdvance(text), room);
      EXPECT_LE(fm.height(), c->height());
    }
  }
  // "First line offset" takes two lines in its 64 pixels.
  const QFontMetrics fm(w("Label2")->font());
  EXPECT_GT(fm.horizontalAdvance("First line offset"), 64);
}

// "Auto", then the supported encodings by their names, each fitting the
// box's text field, as does the longest "Auto (NAME)" a detection shows; the
// box ends before the title label.
TEST_F(StartState, EncodingSelectorListsTheEncodingsAndFits) {
  auto* box = w<QComboBox>("EncodingBox");
  EXPECT_EQ(box->accessibleName(), "Encoding");
  QStringList expected{"Auto"};
  for (const char* name :
       {"UTF-8", "windows-1251", "KOI8-R", "KOI8-U", "IBM866", "ISO-8859-5", "x-mac-cyrillic"}) {
    expected << name;
  }
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  EXPECT_EQ(items, expected);
  EXPECT_EQ(box->currentIndex(), 0);
  // The box spans x 176 to 360, and the title starts at 368.
  EXPECT_LE(box->geometry().right(), w("Label1")->x() - 1);

  QStyleOptionComboBox opt;
  // Takes the box's size and state into the option, from which the style works out the text field:
  // the part left after the frame and the drop-down arrow.
  opt.initFrom(box);
  opt.editable = false;
  const QRect field =
      box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  const QFontMetrics fm(box->font());
  // Added only after the comparison with the items above, because these texts are not entries of a
  // freshly opened list. They are measured along with the entries.
  expected << "Auto (x-mac-cyrillic)"
           << "Auto (windows-1251)"
           << "Auto (UTF-16LE)";
  for (const QString& text : expected) {
    EXPECT_LE(fm.horizontalAdvance(text), field.width()) << text.toStdString();
  }
  EXPECT_LE(fm.height(), field.height());
}

TEST_F(StartState, TabVisitsTheEnabledTabStopsInOrder) {
  // Starts at chsBtn and collects names until Tab comes back to it. The limit of 25 exceeds the
  // longest expected round, 22 stops, and ends the loop if the focus never returns; the list then
  // fails to match.
  auto tabRound = [&] {
    std::vector<std::string> seen;
    w("chsBtn")->setFocus();
    for (int i = 0; i < 25; ++i) {
      seen.push_back(QApplication::focusWidget()->objectName().toStdString());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (QApplication::focusWidget() == w("chsBtn")) break;
    }
    return seen;
  };
  EXPECT_EQ(tabRound(), (std::vector<std::string>{"chsBtn", "EncodingBox", "Edit1", "begBtn",
                                                  "Edit2", "endBtn", "Memo1", "SessListBtn",
                                                  "FollowBtn", "btnExit", "Edit3", "goSessBtn"}));
  // Choosing a file enables the controls that Tab skipped before, so the second round grows from
  // 12 stops to 22, with the new ones in between the old.
  choose(dir.write("a.txt", "x\r\n"));
  EXPECT_EQ(tabRound(),
            (std::vector<std::string>{
                "chsBtn",      "EncodingBox", "saveBtn",   "Edit1",    "begBtn",      "Edit2",
                "endBtn",      "firstBtn",    "PlusBtn",   "MinusBtn", "LastSessBtn", "Memo1",
                "btnProceed",  "SessListBtn", "FollowBtn", "btnExit",  "EditDel",     "DelBtn",
                "delEmptyBox", "delSpaceBox", "Edit3",     "goSessBtn"}));
}

TEST_F(StartState, ElevenControlsShowHintsAlsoWhileDisabled) {
  const std::pair<const char*, const char*> hints[] = {
      {"chsBtn", "Choose file to work with..."},
      {"EncodingBox", "Choose encoding of the file (Auto finds it out)..."},
      {"Edit1", "Choose the beginning markring to search and press button START MARK"},
      {"begBtn", "Looks for a LAST session with choosed string"},
      {"Edit2", "Choose the end mark and press button END MARK"},
      {"SpinEdit1",
       "Input offset value for strings to be filtered (to keep first line intact input 0, to "
       "delete "
       "first line input 1 etc...)"},
      {"MinusBtn", "Press to scroll down"},
      {"PlusBtn", "Press to scroll up"},
      {"LastSessBtn", "Shows last session"},
      {"EditDel", "Put text here. Program will delete lines containing this text."},
      {"DelBtn", "Press to start delete lines !"},
  };
  int withHint = 0;
  // findChildren goes down through all descendants, including those of a child dialog, so the
  // window() test keeps only this window's own. The total and the check by name work together: a
  // hint on any further control would make it 12.
  for (QWidget* c : form->findChildren<QWidget*>()) {
    if (!c->toolTip().isEmpty() && c->window() == form.get())
      ++withHint;  // the dialog's are its own
  }
  EXPECT_EQ(withHint, 11);
  EXPECT_TRUE(form->toolTip().isEmpty());
  for (const auto& [name, hint] : hints) EXPECT_EQ(w(name)->toolTip(), hint) << name;

  // The hint comes up when the mouse rests on a control that is still
  // disabled.
  QWidget* last = w("LastSessBtn");
  ASSERT_FALSE(last->isEnabled());
  QTest::mouseMove(last, QPoint(10, 10));
  // Qt shows a tooltip only after a delay, so this runs the event loop and polls, for up to 3
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
  EXPECT_EQ(QToolTip::text(), "Shows last session");
  // The tooltip belongs to the application, not to this form, and would otherwise stay up after
  // the test.
  QToolTip::hideText();
}

// Larger than designed, the session view grows to the right and down with
// the window and every other control keeps its design place and size; the
// window is never smaller than designed.
TEST_F(StartState, OnlyTheViewFollowsAResize) {
  // Recorded from the live window, not taken from the table, because Label1 is sized to its text
  // and its table size need not hold.
  std::vector<QRect> before;
  for (const Expected& e : kControls) before.push_back(w(e.name)->geometry());
  // With the session list shown too, the view and the list share the
  // view's area.
  for (const bool listShown : {false, true}) {
    if (listShown) click("SessListBtn");
    for (const QSize grown : {QSize(0, 0), QSize(100, 60), QSize(369, 384)}) {
      SCOPED_TRACE(std::to_string(listShown) + " " + std::to_string(grown.width()));
      form->resize(QSize(911, 640) + grown);
      QApplication::processEvents();
      for (size_t i = 0; i < std::size(kControls); ++i) {
        const Expected& e = kControls[i];
        SCOPED_TRACE(e.name);
        QRect expected = before[i];
        QRect actual = w(e.name)->geometry();
        if (QString(e.name) == "Memo1") {
          // setSize keeps the top left corner. Growing by 100 by 60 turns the view's 889 by 353
          // into 989 by 413.
          expected.setSize(expected.size() + grown);
          // The bounding rectangle of both must equal the view's area alone, so a gap between them
          // does not count as a difference.
          if (listShown) actual = actual.united(w("SessionList")->geometry());
        }
        EXPECT_EQ(actual, expected);
      }
    }
  }
  EXPECT_EQ(form->minimumSize(), QSize(911, 640));
  // Asks for less than the minimum; the window has to stop at 911 by 640.
  form->resize(800, 500);
  QApplication::processEvents();
  EXPECT_EQ(form->size(), QSize(911, 640));
  // The list is still shown from the loop, so this click hides it, and the view must take back its
  // full design area.
  click("SessListBtn");
  EXPECT_EQ(w("Memo1")->geometry(), QRect(8, 264, 889, 353));
}

}  // namespace
}  // namespace sieve::ui::testing
