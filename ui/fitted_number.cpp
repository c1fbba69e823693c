// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fitted_number.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace sieve::ui {
namespace {

// Below this the digits of Liberation Sans run together.
constexpr int kSmallestPixelSize = 6;
// QLineEdit keeps this many pixels free at either end of its text.
constexpr int kEditMargin = 2;

void fit(QLineEdit* field, int designSize) {
  QFont font = field->font();
  // The search restarts from `designSize` on every call, not from the current font, so the digits
  // grow back when the text gets shorter.
  const int size = fittingPixelSize(font, field->text(), textRoom(*field), designSize);
  if (font.pixelSize() == size) return;
  font.setPixelSize(size);
  field->setFont(font);
}

}  // namespace

int textRoom(const QLineEdit& field) {
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.rect();
  // `initFrom` leaves the frame width unset, so it is filled in here for the style to inset the
  // contents by.
  option.lineWidth = field.hasFrame()
                         ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                         : 0;
  const QRect contents = field.style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, &field)
                             .marginsRemoved(field.textMargins());
  return contents.width() - 2 * kEditMargin - 1;
}

int fittingPixelSize(const QFont& font, const QString& text, int room, int designSize) {
  QFont f = font;
  // Sizes are tried downwards: from 13, the text is measured at 13 to 7, and 6 is returned
  // unmeasured, even if the text is still too wide or `designSize` is below 6.
  for (int size = designSize; size > kSmallestPixelSize; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).horizontalAdvance(text) <= room) return size;
  }
  return kSmallestPixelSize;
}

void fitNumbers(QLineEdit* field, int designSize) {
  // Only a text change refits, so the field needs its geometry before this call; a later resize
  // alone leaves the font as it is.
  QObject::connect(field, &QLineEdit::textChanged, field,
                   [field, designSize] { fit(field, designSize); });
  // Text already in the field has sent its signal, so it is fitted once here.
  fit(field, designSize);
}

}  // namespace sieve::ui
