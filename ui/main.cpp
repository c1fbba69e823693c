// SPDX-License-Identifier: GPL-3.0-or-later
// Sieveline: cuts text files into sessions and writes cleaned copies.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <string>

#include "io/temp_files.h"
#include "l10n/translations.h"
#include "ui/command_line.h"
#include "ui/main_window.h"

namespace {

using sieve::ui::CommandLine;

QStringList argumentsOf(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// Answers a command line that opens no window.
int answer(const CommandLine& line) {
  if (line.action == CommandLine::Action::kUsageError) {
    std::fprintf(stderr, "sieveline: %s\n%s\n", qPrintable(line.text),
                 qPrintable(QCoreApplication::translate(
                     "sieve::ui::CommandLine", "Try 'sieveline --help' for more information.")));
    return 2;
  }
  std::fputs(qPrintable(line.text), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The help and the version need no display, and the window's application
  // object does: they are answered with one that needs none, which speaks
  // the user's language as the window does (Qt's texts of the help too).
  CommandLine line = sieve::ui::readCommandLine(argumentsOf(argc, argv));
  if (line.action == CommandLine::Action::kPrintHelp ||
      line.action == CommandLine::Action::kPrintVersion) {
    QCoreApplication core(argc, argv);
    sieve::l10n::loadForLocale();
    return answer(sieve::ui::readCommandLine(argumentsOf(argc, argv)));
  }
  // A signal leaves no temporary file of an output behind.
  sieve::temp_files::removeOnSignals();
  QApplication app(argc, argv);  // takes Qt's own options out of the arguments
  sieve::l10n::loadForLocale();
  line = sieve::ui::readCommandLine(QCoreApplication::arguments());
  if (line.action != CommandLine::Action::kOpenWindow) return answer(line);

  sieve::ui::MainWindow form;
  // For the benchmark of the follow under a window manager: each new text of
  // the total field, as it is set, flushed.
  if (qEnvironmentVariableIsSet("SIEVELINE_REPORT_TOTAL")) {
    auto* total = form.findChild<QLineEdit*>(QStringLiteral("totSessEdit"));
    QObject::connect(total, &QLineEdit::textChanged, &form, [](const QString& text) {
      std::printf("total %s\n", qPrintable(text));
      std::fflush(stdout);
    });
  }
  form.show();
  if (line.file) QTimer::singleShot(0, &form, [&] { form.openFile(*line.file); });
  app.exec();
  // For the test under a window manager: the session the view showed last.
  if (qEnvironmentVariableIsSet("SIEVELINE_REPORT_SESSION")) {
    std::printf("session %s of %s\n", form.fieldText(sieve::Field::kSessionNumber).c_str(),
                form.fieldText(sieve::Field::kSessionTotal).c_str());
  }
  // And where the window's parts stood at the end: its size, the view's and
  // the session list's place (or "hidden"), the view's font size, and the
  // find bar's place.
  if (qEnvironmentVariableIsSet("SIEVELINE_REPORT_LAYOUT")) {
    const auto place = [](const QWidget* w) {
      if (w == nullptr || w->isHidden()) return std::string("hidden");
      const QRect r = w->geometry();
      return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) +
             " " + std::to_string(r.height());
    };
    const QWidget* view = form.findChild<QWidget*>(QStringLiteral("Memo1"));
    std::printf("window %d %d view %s list %s font %d bar %s\n", form.width(), form.height(),
                place(view).c_str(),
                place(form.findChild<QWidget*>(QStringLiteral("SessionList"))).c_str(),
                view->font().pixelSize(),
                place(form.findChild<QWidget*>(QStringLiteral("findBar"))).c_str());
  }
  return 0;  // every way of closing the window ends the program normally
}
