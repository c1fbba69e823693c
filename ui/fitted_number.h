// SPDX-License-Identifier: GPL-3.0-or-later
// Number fields that show their whole text in a fixed place: the design
// leaves no room beside them, so a number too wide for the field's font is
// drawn in a smaller one.
#pragma once

#include <QString>

class QFont;
class QLineEdit;

namespace sieve::ui {

// The width a line edit has for its text, as Qt lays it out: the contents
// rectangle of its style less the text margins and the edit's own margin
// on either side, and a pixel for the caret.
int textRoom(const QLineEdit& field);

// The largest pixel size, from `designSize` down to the smallest legible
// one, in which `text` fits `room` pixels in `font`'s family and weight.
int fittingPixelSize(const QFont& font, const QString& text, int room, int designSize);

// Keeps `field`'s whole text visible: its font follows the text, in
// `designSize` pixels while the text fits and smaller when it needs it.
void fitNumbers(QLineEdit* field, int designSize);

}  // namespace sieve::ui
