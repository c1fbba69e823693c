// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace sieve::ui {

// The style paints the button first, then the wrapped caption goes on top; the reverse order would
// let the bevel cover the text.
void WrappingButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();  // the bevel without the one-line caption
  p.drawControl(QStyle::CE_PushButton, opt);
  const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
  // The caption comes from text(), since opt.text is already empty here.
  p.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text(),
                 QPalette::ButtonText);
}

}  // namespace sieve::ui
