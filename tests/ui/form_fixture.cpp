// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/form_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <cstdlib>

namespace sieve::ui::testing {
namespace {

// One application object for the whole suite.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The platform plugin is picked while QApplication is constructed, so the default has to be in
    // the environment before that. A value already set is kept, which lets the suite run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static
    // instead of locals of this method.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    // Tests close and rebuild their window while the application object lives on; closing the last
    // one must not ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
  }
  // Destroyed here, while main still runs, and not along with the static objects at exit.
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// The initializer registers the environment before main starts the tests. GoogleTest owns the
// object and deletes it, so the pointer must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void FormTest::SetUp() {
  savedCwd_ = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Each test's window starts without the places of another's.
  qputenv("XDG_STATE_HOME", QFile::encodeName(QString::fromStdString(stateDir.path().string())));
  openWindow();
}

// A test may call this again after resetting `form`. The recorded boxes, dialogs and pending
// answers belong to the fixture and carry over to the new window. The hooks capture `this`, so the
// window must not outlive the fixture.
void FormTest::openWindow() {
  form = std::make_unique<MainWindow>();
  // The box is recorded and not executed, so no modal loop blocks the test. Its cursor is read
  // now, as the override may be gone once the command returns.
  form->modals().runBox = [this](QMessageBox& box) {
    const QCursor* cursor = QApplication::overrideCursor();
    boxes.push_back({box.icon(), box.windowTitle(), box.text(),
                     static_cast<int>(box.buttons().size()),
                     box.defaultButton() == box.button(QMessageBox::Ok) &&
                         box.escapeButton() == box.button(QMessageBox::Ok),
                     cursor == nullptr || cursor->shape() == Qt::ArrowCursor});
  };
  form->modals().runDialog = [this](QFileDialog& d) {
    const auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    dialogs.push_back({d.directory().absolutePath(), name ? name->text() : QString(), d.fileMode(),
                       d.nameFilters()});
    // An empty queue and a queued nullopt both cancel the dialog, but only the latter uses up an
    // entry.
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    d.selectFile(QString::fromStdString(*answers.front()));
    answers.pop_front();
    return true;
  };
  form->show();
  form->activateWindow();
  // Without an active window QApplication has no focus widget, and tests that send keys to the
  // focus would miss their field.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void FormTest::TearDown() {
  form.reset();
  std::filesystem::current_path(savedCwd_);
}

// The first key typed replaces the selection. An empty text would send no key and leave the old
// content, hence the explicit Delete.
void FormTest::type(const char* name, const QString& text) {
  auto* edit = w<QLineEdit>(name);
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

}  // namespace sieve::ui::testing

namespace sieve::ui::testing {

// Compares the geometry of the form's direct children only; these share the form's coordinates, so
// the rectangles need no mapping. Nested widgets are not looked at.
std::vector<std::string> FormTest::layoutFaults() {
  std::vector<QWidget*> shown;
  for (QObject* o : form->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (c != nullptr && !c->isWindow() && c->isVisibleTo(form.get())) shown.push_back(c);
  }
  std::vector<std::string> faults;
  for (QWidget* a : shown) {
    if (!form->rect().contains(a->geometry()))
      faults.push_back(a->objectName().toStdString() + " leaves the window");
    for (QWidget* b : shown) {
      // Ordering by address reports each overlapping pair once and keeps a widget from being
      // compared with itself.
      if (a < b && a->geometry().intersects(b->geometry()))
        faults.push_back(a->objectName().toStdString() + " covers " +
                         b->objectName().toStdString());
    }
  }
  return faults;
}

}  // namespace sieve::ui::testing
