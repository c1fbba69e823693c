// SPDX-License-Identifier: GPL-3.0-or-later
// The real file dialog, run and answered through the keyboard and the
// mouse: however it closes, nothing of it stays on screen, and the next
// click reaches the window.
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QTimer>
#include <functional>

#include "tests/ui/form_fixture.h"

namespace sieve::ui::testing {
namespace {

using ::sieve::testing::joinLines;

const std::string kThreeSessions = joinLines({"head", "#S a", "x1", "#S b", "x2", "#S c", "x3"});

// Where the keyboard's keys go: an open popup takes them.
QWidget* keyTarget() {
  QWidget* popup = QApplication::activePopupWidget();
  return popup ? popup : QApplication::focusWidget();
}

// A click as the mouse makes it, through the window system: an open popup
// sees it first.
void mouseAt(QWidget* w, QPoint pos, bool twice = false) {
  QWindow* window = w->window()->windowHandle();
  const QPoint at = w->mapTo(w->window(), pos);
  if (twice)
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
  else
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

void clickButton(QFileDialog& d, QDialogButtonBox::StandardButton which) {
  QPushButton* b = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
  mouseAt(b, b->rect().center());
}

// The dialog's list of files, as it shows now.
QAbstractItemView* fileView(QFileDialog& d) {
  for (const char* name : {"treeView", "listView"}) {
    auto* v = d.findChild<QAbstractItemView*>(QString::fromLatin1(name));
    if (v && v->isVisible()) return v;
  }
  return nullptr;
}

void doubleClickEntry(QFileDialog& d, const QString& path) {
  QAbstractItemView* view = fileView(d);
  ASSERT_NE(view, nullptr);
  auto* model = qobject_cast<QFileSystemModel*>(view->model());
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return view->visualRect(model->index(path)).isValid(); }, 5000));
  mouseAt(view->viewport(), view->visualRect(model->index(path)).center(), true);
}

struct Closing {
  const char* how;
  std::string typed;  // in the dialog's name field, relative to the test's folder
  std::function<void(QFileDialog&, const std::string& dir)> act;
  std::string chosen;  // the source afterwards
};

const Closing kClosings[] = {
    {"Enter on a typed path", "sub/far.txt",
     [](QFileDialog&, const std::string&) { QTest::keyClick(keyTarget(), Qt::Key_Return); },
     "sub/far.txt"},
    {"Open", "sub/far.txt",
     [](QFileDialog& d, const std::string&) { clickButton(d, QDialogButtonBox::Open); },
     "sub/far.txt"},
    {"a double click", "ne",
     [](QFileDialog& d, const std::string& dir) {
       doubleClickEntry(d, QString::fromStdString(dir + "/near.txt"));
     },
     "near.txt"},
    {"Cancel", "sub/far.txt",
     [](QFileDialog& d, const std::string&) { clickButton(d, QDialogButtonBox::Cancel); },
     "first.txt"},
    {"Esc", "sub/far.txt",
     [](QFileDialog&, const std::string&) { QTest::keyClick(keyTarget(), Qt::Key_Escape); },
     "first.txt"},
};

// Types `c.typed` into the dialog's name field and closes the dialog the
// way `c` says; what went wrong, or nothing.
const char* drive(QFileDialog& d, const Closing& c, const std::string& root, bool& listShown) {
  if (!QTest::qWaitForWindowActive(&d)) return "the dialog never became active";
  auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QAbstractItemView* view = fileView(d);
  if (name == nullptr || view == nullptr) return "no name field or file list";
  // A user types once the folder shows: the dialog puts the name of the
  // file last chosen into the field when it has read the folder.
  if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 5000)) {
    return "the folder never showed";
  }
  QTest::qWait(50);
  // The dialog starts in the test's folder; a path is typed in full.
  const QString typed = QString::fromStdString(
      c.typed.find('/') != std::string::npos ? root + "/" + c.typed : c.typed);
  for (int i = 0; i < 3 && !listShown; ++i) {
    name->setFocus();
    name->clear();
    for (QChar ch : typed) QTest::keyClick(keyTarget(), ch.toLatin1());
    // What came of the wait is read below: a list shown over the typed name.
    (void)QTest::qWaitFor(
        [&] { return QApplication::activePopupWidget() || name->text() != typed; }, 5000);
    listShown = QApplication::activePopupWidget() && name->text() == typed;
  }
  // A click or an Esc while the list is open closes the list only; the
  // user does it again.
  for (int i = 0; i < 3 && d.isVisible(); ++i) {
    c.act(d, root);
    QTest::qWait(20);
  }
  return d.isVisible() ? "the dialog stayed open" : nullptr;
}

using FileDialog = FormTest;

TEST_F(FileDialog, NothingOfItStaysAndTheNextClickCounts) {
  std::filesystem::create_directory(dir.file("sub"));
  for (const char* name : {"first.txt", "near.txt", "sub/far.txt"}) dir.write(name, kThreeSessions);
  const std::string root = dir.path().string();
  type("Edit1", "#S");
  click("begBtn");
  int proceeds = 0;
  QObject::connect(w<QPushButton>("btnProceed"), &QPushButton::clicked, [&] { ++proceeds; });

  for (const Closing& c : kClosings) {
    SCOPED_TRACE(c.how);
    form->openFile(QString::fromStdString(dir.file("first.txt")));  // back in the test's folder
    bool listShown = false;
    form->modals().runDialog = [&](QFileDialog& d) {
      QTimer::singleShot(0, &d, [&] {
        const char* stuck = drive(d, c, root, listShown);
        if (stuck != nullptr) {
          ADD_FAILURE() << stuck;
          d.reject();  // the suite goes on
        }
      });
      return d.exec() == QDialog::Accepted;
    };
    click("chsBtn");

    EXPECT_TRUE(listShown);
    EXPECT_EQ(st().source.srcPath, dir.file(c.chosen));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (QWidget* t : QApplication::topLevelWidgets()) {
      if (t != form.get()) {
        EXPECT_FALSE(t->isVisible()) << t->metaObject()->className();
      }
    }
    const int before = proceeds;
    QPushButton* proceed = w<QPushButton>("btnProceed");
    mouseAt(proceed, proceed->rect().center());
    EXPECT_EQ(proceeds, before + 1);
    EXPECT_EQ(w<QLineEdit>("totSessEdit")->text(), "3");
  }
  EXPECT_TRUE(boxes.empty());
}

// A compressed file given to the window: its title, and the name the next
// dialog offers, are the file's own, never the path of its text's copy.
TEST_F(FileDialog, ACompressedFileGivenIsOfferedByItsOwnPath) {
  // "#S a\r\nx\r\n#S b\r\ny\r\n" through gzip -9n.
  const std::string gz = dir.write(
      "digest.txt.gz",
      std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x53\x0e\x56\x48\xe4\xe5\xaa\xe0\xe5\x52"
                  "\x0e\x56\x48\xe2\xe5\xaa\xe4\xe5\x02\x00\x0a\xe9\xdb\x25\x12\x00\x00\x00",
                  38));
  form->openFile(QString::fromStdString(gz));
  EXPECT_EQ(form->windowTitle(), "Sieveline Version 2.4 - digest.txt");
  QString offered;
  form->modals().runDialog = [&](QFileDialog& d) {
    if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      offered = name->text();
    return false;
  };
  click("chsBtn");
  EXPECT_EQ(offered.toStdString(), gz);
}

}  // namespace
}  // namespace sieve::ui::testing
