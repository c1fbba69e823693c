// SPDX-License-Identifier: GPL-3.0-or-later
// The first line offset field: one character of text, a value from -7 to 7,
// and a pair of arrow buttons inside its right edge.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace sieve::ui {

class OffsetField : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMin = -7;
  static constexpr int kMax = 7;
  static constexpr int kArrowWidth = 15;

  explicit OffsetField(QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);

  // The text read as a whole decimal number; text that is no number counts
  // as the lower bound. Out-of-range numbers count as themselves: they only
  // last while the field has the focus.
  int value() const;
  void setValue(int value);

  QLineEdit* editor() const;
  QToolButton* upArrow() const { return up_; }
  QToolButton* downArrow() const { return down_; }

 public slots:
  // The value plus or minus one, brought into the range.
  void stepUp() { step(1); }
  void stepDown() { step(-1); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Editor;

  void step(int delta);

  // The arrows are the editor's siblings, not its children, so that a click
  // on them leaves the keyboard focus where it is.
  Editor* editor_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace sieve::ui
