// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_files.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace sieve::ui {

QString settingsFileProblem(const QString& path) {
  struct stat info {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
  return S_ISREG(info.st_mode) ? QString() : QStringLiteral("not a regular file");
}

const QString& qtSettingsProblem() {
  static const QString told = [] {
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("QtProject.conf"));
    if (settingsFileProblem(path).isEmpty()) return QString();
    // Below a device no file can be made: Qt reads nothing there at once
    // and its writes fail, which it takes in silence.
    for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(f, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
    return path;
  }();
  return told;
}

}  // namespace sieve::ui
