// SPDX-License-Identifier: GPL-3.0-or-later
// The application title: the caption of the message and error boxes.
#pragma once

#include <QString>

namespace sieve::ui {

// The title the platform derives from an executable's path: the file name
// without its folder, cut at its first full stop, its first character kept
// as it is and every later letter in lower case.
QString applicationTitleFor(const QString& executablePath);

// The title of this process, from its executable.
QString applicationTitle();

}  // namespace sieve::ui
