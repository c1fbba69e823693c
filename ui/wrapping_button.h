// SPDX-License-Identifier: GPL-3.0-or-later
// A push button whose caption wraps at the button's width.
#pragma once

#include <QPushButton>

namespace sieve::ui {

class WrappingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace sieve::ui
