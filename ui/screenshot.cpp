// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the main window into a PNG, for looking at it without a desktop:
//   sieveline_screenshot [--file PATH] [--dialog DIALOG.png] [--mark TEXT] [--scan]
//                        [--list] [--find TEXT] [--size WxH] [--maximize] [--normal]
//                        OUT.png
// --file chooses PATH as if through the dialog, --dialog draws the dialog
// as it opens for that into DIALOG.png, --mark types TEXT into the start
// mark field and takes it, --scan presses "Proceed filtering !!!". Then, in
// the order given: --list shows or hides the session list, --find opens
// the find bar and finds TEXT, --size resizes the window, --maximize and
// --normal maximise it and bring it back (they need a window manager:
// tests/ui/with_openbox.sh).
// Boxes the commands open are printed instead of shown.
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "l10n/translations.h"
#include "ui/main_window.h"

namespace {

// Lets the window and the window manager answer what was just done.
void settle(int ms = 300) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  sieve::l10n::loadForLocale();  // in the language the program would speak
  QString file, dialogOut, mark, out;
  bool scan = false;
  using Step = std::function<void(sieve::ui::MainWindow&)>;
  std::vector<Step> steps;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--file" && i + 1 < args.size())
      file = args[++i];
    else if (args[i] == "--dialog" && i + 1 < args.size())
      dialogOut = args[++i];
    else if (args[i] == "--mark" && i + 1 < args.size())
      mark = args[++i];
    else if (args[i] == "--scan")
      scan = true;
    else if (args[i] == "--list")
      steps.push_back(
          [](auto& form) { form.template findChild<QPushButton*>("SessListBtn")->click(); });
    else if (args[i] == "--find" && i + 1 < args.size()) {
      steps.push_back([text = args[++i]](auto& form) {
        form.openFindBar();
        form.template findChild<QLineEdit*>("findField")->setText(text);
        form.findNext();
      });
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      const QStringList wh = args[++i].split(u'x');
      if (wh.size() == 2) {
        const QSize size(wh[0].toInt(), wh[1].toInt());
        steps.push_back([size](auto& form) { form.resize(size); });
      }
    } else if (args[i] == "--maximize")
      steps.push_back([](auto& form) { form.showMaximized(); });
    else if (args[i] == "--normal")
      steps.push_back([](auto& form) { form.showNormal(); });
    else
      out = args[i];
  }
  if (out.isEmpty()) {
    std::fprintf(stderr,
                 "usage: sieveline_screenshot [--file PATH] [--dialog DIALOG.png] [--mark TEXT] "
                 "[--scan] [--list] [--find TEXT] [--size WxH] [--maximize] [--normal] OUT.png\n");
    return 2;
  }

  // A window as at first: the places and settings of earlier runs (the
  // list shown, the font) would change the picture.
  QTemporaryDir state;
  qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
  sieve::ui::MainWindow form;
  form.modals().runBox = [](QMessageBox& box) {
    std::fprintf(stderr, "box: %s\n", qPrintable(box.text()));
  };
  form.modals().runDialog = [&file, &dialogOut](QFileDialog& d) {
    if (!dialogOut.isEmpty()) {
      d.show();
      settle();
      if (!d.grab().save(dialogOut))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(dialogOut));
      d.hide();
    }
    d.selectFile(QFileInfo(file).absoluteFilePath());
    return true;
  };
  form.show();
  settle();

  auto click = [&form](const char* name) { form.findChild<QPushButton*>(name)->click(); };
  if (!file.isEmpty()) click("chsBtn");
  if (!mark.isEmpty()) {
    form.findChild<QLineEdit*>("Edit1")->setText(mark);
    click("begBtn");
  }
  if (scan) click("btnProceed");
  for (const Step& step : steps) {
    step(form);
    settle();
  }

  if (!form.grab().save(out)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
