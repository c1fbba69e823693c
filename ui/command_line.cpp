// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "commands/version.h"

namespace sieve::ui {

// Turns the argument list into one of four outcomes and leaves acting on it to the caller: nothing
// is printed here and the process is not ended. The tests run in order of rank (help, version,
// parse error, surplus files, then the single file), so the first that holds decides the action
// and its text. The two option objects are added to the parser before parsing and serve as keys to
// ask it afterwards.
CommandLine readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "sieve::ui::CommandLine", "Cuts text files into sessions and writes cleaned copies."));
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QCoreApplication::translate(
          "sieve::ui::CommandLine",
          "The text file to open, as if chosen with \"Choose file\"; its new "
          "files go into its own folder."),
      QStringLiteral("[FILE]"));
  const QCommandLineOption help(
      {QStringLiteral("h"), QStringLiteral("help")},
      QCoreApplication::translate("sieve::ui::CommandLine", "Display this help and exit."));
  const QCommandLineOption version(
      QStringLiteral("version"),
      QCoreApplication::translate("sieve::ui::CommandLine",
                                  "Output version information and exit."));
  parser.addOption(help);
  parser.addOption(version);

  CommandLine line;
  // parse, unlike process, reports a bad option by its result instead of ending the program. The
  // result is kept rather than tested at once, because options it did recognise are still set
  // after a failure: "--help --bogus" prints the help, not the error.
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(help)) {
    line.action = CommandLine::Action::kPrintHelp;
    // Qt names the program in the usage line as it was started, folder and
    // all; the help names it as the user types it.
    line.text =
        QCoreApplication::translate("sieve::ui::CommandLine", "Usage: sieveline [options] [FILE]") +
        u'\n' + parser.helpText().section(u'\n', 1);
  } else if (parser.isSet(version)) {
    line.action = CommandLine::Action::kPrintVersion;
    line.text =
        QStringLiteral("sieveline ") +
        QString::fromUtf8(kShownVersion.data(), static_cast<qsizetype>(kShownVersion.size())) +
        QStringLiteral("\n");
  } else if (!parsed) {
    line.action = CommandLine::Action::kUsageError;
    line.text = parser.errorText();
  } else if (parser.positionalArguments().size() > 1) {
    line.action = CommandLine::Action::kUsageError;
    line.text =
        QCoreApplication::translate("sieve::ui::CommandLine", "Only one file can be opened.");
  } else if (!parser.positionalArguments().isEmpty()) {
    // In the form the file dialog gives a path: absolute, without "." and
    // ".." steps.
    line.file = QFileInfo(parser.positionalArguments().front()).absoluteFilePath();
  }
  return line;
}

}  // namespace sieve::ui
