// SPDX-License-Identifier: GPL-3.0-or-later
// The files of settings the window reads as it starts: its own output
// choices, and Qt's, which its file dialog reads as it is made. Opening a
// FIFO waits for a writer, and a device or a folder is no settings file:
// such a path is looked at without opening it, told once, and left alone.
#pragma once

#include <QString>

namespace sieve::ui {

// Why the file at `path` is not read or written: empty when it is a
// regular file or there is none, "not a regular file" otherwise. Never
// opens it.
QString settingsFileProblem(const QString& path);

// Qt's own settings file ($XDG_CONFIG_HOME/QtProject.conf), which every
// file dialog reads as it is made and writes as it goes. When that is no
// regular file, Qt is pointed, for the rest of the process, at a folder
// that cannot hold one, and the return is the file's path; otherwise it is
// empty. Looked at once: call it before the first file dialog is made.
const QString& qtSettingsProblem();

}  // namespace sieve::ui
