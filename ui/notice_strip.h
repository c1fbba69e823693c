// SPDX-License-Identifier: GPL-3.0-or-later
// A line at the foot of the session view's area that tells something
// without a box: a text, an optional action button and a close button.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

namespace sieve::ui {

class NoticeStrip : public QFrame {
  Q_OBJECT

 public:
  explicit NoticeStrip(QWidget* parent);

  // Shows `text`; with an `action` caption, its button too.
  void tell(const QString& text, const QString& action = {});
  QString text() const;
  // Whether the strip has its close button (shown by default).
  void setClosable(bool closable);
  QPushButton* actionButton() const { return action_; }
  QSize sizeHint() const override;

 signals:
  void actionClicked();
  // The strip was hidden by its close button or by the action.
  void closed();

 private:
  QLabel* label_;
  QPushButton* action_;
  QToolButton* close_;
};

}  // namespace sieve::ui
