// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/notice_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace sieve::ui {

// Builds a one-row strip of a stretching text label, an action button and a close button, and
// keeps it hidden until tell() fills and shows it. Either button hides the strip and ends with
// closed(); the action button emits actionClicked() before that. The child widgets hold the state,
// so a second tell() simply replaces the text and caption of the first.
NoticeStrip::NoticeStrip(QWidget* parent)
    : QFrame(parent),
      label_(new QLabel(this)),
      action_(new QPushButton(this)),
      close_(new QToolButton(this)) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 250, 205));  // a light yellow, as notes are
  setPalette(pal);
  label_->setObjectName(QStringLiteral("noticeText"));
  action_->setObjectName(QStringLiteral("noticeAction"));
  close_->setObjectName(QStringLiteral("noticeClose"));
  label_->setTextFormat(Qt::PlainText);
  close_->setText(QStringLiteral("\u00D7"));
  close_->setAutoRaise(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 2, 2);
  layout->addWidget(label_, 1);
  layout->addWidget(action_);
  layout->addWidget(close_);
  connect(action_, &QPushButton::clicked, this, [this] {
    // Hidden before the signals go out, so a slot that calls tell() again leaves the strip
    // visible.
    hide();
    emit actionClicked();
    emit closed();
  });
  connect(close_, &QToolButton::clicked, this, [this] {
    hide();
    emit closed();
  });
  hide();
}

void NoticeStrip::tell(const QString& text, const QString& action) {
  label_->setText(text);
  action_->setText(action);
  action_->setVisible(!action.isEmpty());
  show();
}

QString NoticeStrip::text() const { return label_->text(); }

void NoticeStrip::setClosable(bool closable) { close_->setVisible(closable); }

QSize NoticeStrip::sizeHint() const {
  const QSize hint = QFrame::sizeHint();
  // With a font 16 pixels high, a layout hint of 24 becomes 28.
  return {hint.width(), std::max(hint.height(), fontMetrics().height() + 12)};
}

}  // namespace sieve::ui
