// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout: wherever the find bar, the session list and the
// line at the foot come and go, at whatever size, the designed controls
// stay as designed, the view's area is shared without a part over another
// or outside the window, and the list's columns show their texts.
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <map>

#include "tests/ui/form_fixture.h"
#include "ui/find_bar.h"
#include "ui/notice_strip.h"
#include "ui/session_list.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;

constexpr QSize kDesignSize(911, 640);
// The view's place at the design size: the view's area grows from it.
constexpr QRect kDesignView(8, 264, 889, 353);

// What a step of a case does.
enum class Do {
  kOpenBar,             // Ctrl+F
  kCloseBar,            // Esc
  kList,                // F9: the list shown or hidden
  kResize,              // to `size`
  kSearch,              // `text` typed into the bar's field, Enter; the label then says `said`
  kRestartWithANotice,  // a new window that tells in its line that the places were not read
  kScanForNothing,      // a scan that finds no session, which the notice line says
  kScanAgain,           // the digest's sessions again, the notice gone
};

struct Step {
  Do what;
  QSize size = {};
  const char* text = "";
  const char* said = "";
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const QSize kLarger = kDesignSize + QSize(200, 200);
const QSize kScreen(1280, 1000);  // as maximised on the screen the wm tests use

const Case kCases[] = {
    {"the bar open, the window larger and as maximised, back, then Esc",
     {{Do::kOpenBar},
      {Do::kResize, kLarger},
      {Do::kResize, kScreen},
      {Do::kResize, kDesignSize},
      {Do::kResize, kLarger},
      {Do::kCloseBar},
      {Do::kResize, kDesignSize}}},
    {"the bar, then the list",
     {{Do::kOpenBar},
      {Do::kList},
      {Do::kSearch, {}, "nothing like it", "Not found"},
      {Do::kResize, kScreen},
      {Do::kSearch, {}, "body", "Found in 3 of 3 sessions; shown: 1 of 3"},
      {Do::kResize, kDesignSize},
      {Do::kCloseBar},
      {Do::kList}}},
    {"the list, then the bar",
     {{Do::kList},
      {Do::kOpenBar},
      {Do::kSearch, {}, "nothing like it", "Not found"},
      {Do::kList},
      {Do::kList},
      {Do::kResize, kLarger},
      {Do::kCloseBar}}},
    {"a notice, the bar open",
     {{Do::kRestartWithANotice},
      {Do::kOpenBar},
      {Do::kList},
      {Do::kResize, kLarger},
      {Do::kResize, kDesignSize},
      {Do::kCloseBar}}},
    {"the bar open, a notice of a scan comes and goes",
     {{Do::kOpenBar},
      {Do::kScanForNothing},
      {Do::kResize, kLarger},
      {Do::kList},
      {Do::kScanAgain},
      {Do::kScanForNothing},
      {Do::kCloseBar},
      {Do::kResize, kDesignSize}}},
};

class WindowLayout : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (QObject* o : form->children()) {
      auto* c = qobject_cast<QWidget*>(o);
      if (c != nullptr && !c->isWindow() && c->isVisibleTo(form.get()) && c != w("Memo1"))
        designed[c->objectName()] = c->geometry();
    }
    ASSERT_EQ(designed.size(), 26u);  // the designed controls but the view and the group's own
    openDigest();
  }
  void openDigest() {
    choose(dir.write("d.txt", joinLines({"#S 1", "body", "#S 2", "body", "#S 3", "body"})));
    type("Edit1", "#S");
    click("begBtn");
    click("btnProceed");
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
  }
  void run(const Step& step);
  // The find bar's label is seen: shown, its text in its room, nothing over it.
  void expectTheLabelSeen() {
    auto* label = w<QLabel>("findLabel");
    EXPECT_TRUE(label->isVisible());
    const QRect room = label->contentsRect();
    EXPECT_TRUE(room.contains(label->fontMetrics().boundingRect(
        room, int(label->alignment()) | Qt::TextWordWrap, label->text())))
        << label->text().toStdString();
    EXPECT_EQ(form->childAt(label->mapTo(form.get(), room.center())), label);
  }
  // Where everything stands is right, whatever is shown.
  void expectLaidOut();

  std::map<QString, QRect> designed;
};

void WindowLayout::run(const Step& step) {
  switch (step.what) {
    case Do::kOpenBar: press(Qt::Key_F, Qt::ControlModifier); break;
    case Do::kCloseBar: press(Qt::Key_Escape); break;
    case Do::kList: press(Qt::Key_F9); break;
    case Do::kResize:
      form->resize(step.size);
      QApplication::processEvents();
      ASSERT_EQ(form->size(), step.size);
      break;
    case Do::kSearch: {
      auto* field = w<QLineEdit>("findField");
      field->setText(QString::fromUtf8(step.text));
      QTest::keyClick(field, Qt::Key_Return);
      EXPECT_EQ(w<QLabel>("findLabel")->text(), QString::fromUtf8(step.said));
      expectTheLabelSeen();
      break;
    }
    case Do::kScanForNothing:
    case Do::kScanAgain:
      type("Edit1", step.what == Do::kScanAgain ? "#S" : "no such mark");
      click("begBtn");
      click("btnProceed");
      EXPECT_EQ(w("PlaceStrip")->isVisible(), step.what == Do::kScanForNothing);
      break;
    case Do::kRestartWithANotice: {
      std::filesystem::create_directories(stateDir.path() / "sieveline");
      stateDir.write("sieveline/places.toml", "[[x");
      form.reset();
      openWindow();
      ASSERT_TRUE(w("PlaceStrip")->isVisible());
      openDigest();
      break;
    }
  }
}

void WindowLayout::expectLaidOut() {
  EXPECT_EQ(layoutFaults(), std::vector<std::string>());
  for (const auto& [name, place] : designed) {
    EXPECT_EQ(w(name.toLatin1().constData())->geometry(), place) << name.toStdString();
  }
  const QRect area(kDesignView.topLeft(), kDesignView.size() + (form->size() - kDesignSize));
  const QRect view = w("Memo1")->geometry();
  QWidget* list = w("SessionList");
  QWidget* bar = w("findBar");
  EXPECT_EQ(view.topLeft(), area.topLeft());
  // The view with the list beside it, as high as it.
  QRect top = view;
  if (list->isVisible()) {
    EXPECT_EQ(list->geometry().top(), view.top());
    EXPECT_EQ(list->geometry().bottom(), view.bottom());
    EXPECT_EQ(list->geometry().right(), area.right());
    top = top.united(list->geometry());
  }
  EXPECT_EQ(top.width(), area.width());
  // Under them the bar, across both, all its controls inside it; at the
  // foot the strips, across the area, the lowest at its bottom.
  int bottom = top.bottom();
  if (bar->isVisible()) {
    EXPECT_EQ(bar->geometry(), QRect(area.left(), top.bottom() + 1, area.width(), 30));
    for (QWidget* c : bar->findChildren<QWidget*>()) {
      if (c->isVisibleTo(bar)) {
        EXPECT_TRUE(bar->rect().contains(c->geometry())) << c->objectName().toStdString();
      }
    }
    bottom = bar->geometry().bottom();
  }
  for (const char* name : {"PlaceStrip", "ProgressStrip"}) {
    const QRect strip = w(name)->geometry();
    if (!w(name)->isVisible()) continue;
    EXPECT_EQ(strip.left(), area.left());
    EXPECT_EQ(strip.width(), area.width());
    EXPECT_GT(strip.top(), bottom);
    EXPECT_LE(strip.top(), bottom + 8) << "a gap between the parts";
    bottom = strip.bottom();
  }
  EXPECT_EQ(bottom, area.bottom()) << "the area's foot is left empty";
}

TEST_F(WindowLayout, EveryPartInItsPlaceAfterEveryStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    form.reset();
    openWindow();
    openDigest();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("after step " + std::to_string(i + 1));
      run(c.steps[i]);
      expectLaidOut();
    }
  }
}

// The bar's label says the longest it says, of a table of six digits, in
// its room at the design size, the list shown or not.
TEST_F(WindowLayout, TheLongestCountFitsTheBarsLabel) {
  std::string text;
  for (int s = 0; s < 150'000; ++s) text += "#S\nx\n";
  choose(dir.write("many.txt", text));
  type("Edit1", "#S");
  click("begBtn");
  press(Qt::Key_F, Qt::ControlModifier);
  auto* label = w<QLabel>("findLabel");
  w<QLineEdit>("findField")->setText(QStringLiteral("x"));
  press(Qt::Key_Return);  // scans, finds, shows session 1
  for (const bool listShown : {false, true}) {
    SCOPED_TRACE(listShown);
    if (listShown) press(Qt::Key_F9);
    w("findField")->setFocus();
    press(Qt::Key_F3, Qt::ShiftModifier);  // from session 1 back to the last
    ASSERT_EQ(label->text().toStdString(),
              "Found in 150000 of 150000 sessions; shown: 150000 of 150000 On from the end.");
    expectTheLabelSeen();
    expectLaidOut();
    press(Qt::Key_F3);  // back to session 1, for the next round
  }
}

// The list takes its share of a larger window as the view does, and at any
// size its columns of numbers show them whole; a text that is cut has its
// whole text as the cell's tooltip.
TEST_F(WindowLayout, TheListGrowsWithTheWindowAndItsColumnsShowTheirTexts) {
  // Line numbers of seven digits, a session of six digits' lines, a long
  // first line and a date line to end at.
  std::string text(1'200'000 * 2, '\n');
  for (size_t i = 0; i < text.size(); i += 2) text[i] = 'x';
  text += "#S " + std::string(200, 'a') + "\n";
  for (int i = 0; i < 123'456; ++i) text += "y\n";
  text += "14 \xF1\xE5\xED\xF2\xFF\xE1\xF0\xFF: end\n#S 2\nz\n";  // in windows-1251
  choose(dir.write("long.txt", text));
  type("Edit1", "#S");
  click("begBtn");
  click("btnProceed");
  ASSERT_EQ(st().table.sessTotal, 2);
  press(Qt::Key_F9);
  auto* list = w<SessionList>("SessionList");
  QTableView* table = list->table();
  const QRect atDesign = list->geometry(), viewAtDesign = w("Memo1")->geometry();
  for (const QSize size : {kDesignSize, kLarger, kScreen}) {
    SCOPED_TRACE(std::to_string(size.width()));
    form->resize(size);
    QApplication::processEvents();
    if (size != kDesignSize) {
      EXPECT_GT(list->width(), atDesign.width());
      EXPECT_GT(w("Memo1")->width(), viewAtDesign.width());
    }
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(0, SessionPageModel::kLine).data().toString(), "1200001");
    EXPECT_EQ(table->model()->index(0, SessionPageModel::kLength).data().toString().size(), 6);
    EXPECT_EQ(table->model()->index(0, SessionPageModel::kTrailer).data().toString(),
              "14 сентября");
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < SessionPageModel::kColumns; ++column) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        const QModelIndex cell = table->model()->index(row, column);
        const QString shown = cell.data().toString();
        const bool whole =
            table->fontMetrics().horizontalAdvance(shown) + margin <= table->columnWidth(column);
        if (column != SessionPageModel::kText) {
          EXPECT_TRUE(whole) << shown.toStdString();
        }
        if (!whole) {
          EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), shown);
        }
      }
    }
    // The headers too.
    for (int column = 0; column < SessionPageModel::kColumns; ++column) {
      QHeaderView* header = table->horizontalHeader();
      EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    }
    // The columns fill the list's width.
    EXPECT_EQ(table->horizontalHeader()->length(), table->viewport()->width());
  }
  // The next window shows the list from its start, its columns fitted when
  // it has its width.
  form.reset();
  openWindow();
  ASSERT_TRUE(w("SessionList")->isVisible());
  QHeaderView* header = w<SessionList>("SessionList")->table()->horizontalHeader();
  for (int column = 0; column < SessionPageModel::kColumns; ++column)
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
}

}  // namespace
}  // namespace sieve::ui::testing
