// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom keys change the session view's font, within bounds, and only its.
#include "tests/ui/form_fixture.h"

namespace sieve::ui::testing {
namespace {

// Sends zoom shortcuts as key clicks and reads the result back as the pixel size of the Memo1
// widget's font. Key presses within a test build on each other, so every expected size depends on
// the presses before it, and Ctrl+0 returns the font to 11 pixels.
class Zoom : public FormTest {
 protected:
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    // With no widget focused, focusWidget() is null and the form itself receives the key.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
  }
  int viewSize() { return w("Memo1")->font().pixelSize(); }
};

TEST_F(Zoom, TheKeysChangeTheViewsFontAPixelAStep) {
  ASSERT_EQ(viewSize(), 11);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int size;
  } steps[] = {
      {Qt::Key_Plus, Qt::ControlModifier, 12},
      {Qt::Key_Equal, Qt::ControlModifier, 13},  // "+" unshifted
      {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 14},
      {Qt::Key_Minus, Qt::ControlModifier, 13},
      {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 12},
      {Qt::Key_0, Qt::ControlModifier, 11},
  };
  for (const auto& s : steps) {
    press(s.key, s.modifiers);
    EXPECT_EQ(viewSize(), s.size) << s.size;
  }
  EXPECT_EQ(w("Memo1")->geometry(), QRect(8, 264, 889, 353));
  EXPECT_EQ(w("chsBtn")->font().pixelSize(), 19);
  EXPECT_EQ(form->font().pixelSize(), 11);
}

TEST_F(Zoom, TheFontStaysWithinBounds) {
  // Sixty presses overshoot on purpose: 11 to 48 takes 37 one-pixel steps and 48 to 6 takes 42, so
  // the rest push against the bound.
  for (int i = 0; i < 60; ++i) press(Qt::Key_Plus);
  EXPECT_EQ(viewSize(), 48);
  for (int i = 0; i < 60; ++i) press(Qt::Key_Minus);
  EXPECT_EQ(viewSize(), 6);
  press(Qt::Key_0);
  EXPECT_EQ(viewSize(), 11);
}

}  // namespace
}  // namespace sieve::ui::testing
