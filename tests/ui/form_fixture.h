// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, shown off screen, with its modal boxes answered by
// the test instead of a user.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "ui/main_window.h"
#include "ui/offset_field.h"

namespace sieve::ui::testing {

// A message or error box as the window built it.
struct ShownBox {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
  int buttons;  // number of buttons
  bool okIsDefaultAndEscape;
  bool arrowCursor;  // the pointer over it was the normal one
};

// A run of the file dialog as the window prepared it.
struct DialogRun {
  QString folder;
  QString prefilled;  // the name box
  QFileDialog::FileMode mode;
  QStringList filters;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes `form`, shown and active, with its boxes answered by the test.
  void openWindow();

  template <class T = QWidget>
  T* w(const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  OffsetField* spin() { return w<OffsetField>("SpinEdit1"); }

  void click(const char* name) { QTest::mouseClick(w(name), Qt::LeftButton); }
  // Replaces a field's text as a user would: select all, type.
  void type(const char* name, const QString& text);
  // The next dialog run confirms `path` (or cancels, for nothing).
  void answer(std::optional<std::string> path) { answers.push_back(std::move(path)); }
  void choose(const std::string& path) {
    answer(path);
    click("chsBtn");
  }
  std::string viewText() { return w<QPlainTextEdit>("Memo1")->toPlainText().toStdString(); }
  // What is wrong with the places of the window's controls that are shown:
  // one that lies outside the window, two that overlap. Empty when none.
  std::vector<std::string> layoutFaults();
  const WorkingState& st() { return form->state(); }

  ::sieve::testing::TempDir dir;
  ::sieve::testing::TempDir stateDir;  // XDG_STATE_HOME: the window's places
  std::unique_ptr<MainWindow> form;
  std::vector<ShownBox> boxes;
  std::vector<DialogRun> dialogs;
  std::deque<std::optional<std::string>> answers;

 private:
  std::filesystem::path savedCwd_;
};

}  // namespace sieve::ui::testing
