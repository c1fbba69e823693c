// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace sieve::ui {

// Takes the message boxes' caption from the executable's own name, so renaming the program changes
// it: "SIEVE.Gui.exe" gives "Sieve", and a name that begins with a full stop gives an empty title.
QString applicationTitleFor(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString applicationTitle() { return applicationTitleFor(QCoreApplication::applicationFilePath()); }

}  // namespace sieve::ui
