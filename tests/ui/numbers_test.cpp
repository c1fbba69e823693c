// SPDX-License-Identifier: GPL-3.0-or-later
// The number fields show every session number whole at their design place
// and size, in a smaller font when the number needs it.
#include "tests/ui/form_fixture.h"

namespace sieve::ui::testing {
namespace {

struct NumberField {
  const char* name;
  QRect geometry;
  Field field;
};

const NumberField kNumberFields[] = {
    {"sNumEdit", {752, 56, 49, 24}, Field::kSessionNumber},
    {"totSessEdit", {832, 56, 57, 24}, Field::kSessionTotal},
    {"Edit3", {848, 128, 49, 24}, Field::kGoToNumber},
};

// What the field draws of its text, found as Qt lays it out: the caret
// positions at its left and right inner edges.
std::pair<int, int> shownDigits(QLineEdit* e) {
  const int middle = e->height() / 2;
  return {e->cursorPositionAt(QPoint(3, middle)),
          e->cursorPositionAt(QPoint(e->width() - 3, middle))};
}

using Numbers = FormTest;

TEST_F(Numbers, EveryNumberShowsWholeInTheDesignedField) {
  for (const NumberField& f : kNumberFields) {
    auto* edit = w<QLineEdit>(f.name);
    for (const char* number : {"7", "3000000", "3204000", "99999999"}) {
      SCOPED_TRACE(std::string(f.name) + " " + number);
      form->setFieldText(f.field, number);
      QApplication::processEvents();
      EXPECT_EQ(edit->geometry(), f.geometry);
      EXPECT_EQ(shownDigits(edit), std::make_pair(0, static_cast<int>(strlen(number))));
      EXPECT_GE(edit->font().pixelSize(), 6);
    }
    // A short number keeps the design font; the field's font follows the
    // number back when it gets short again.
    form->setFieldText(f.field, "12");
    EXPECT_EQ(edit->font().pixelSize(), 13) << f.name;
    EXPECT_TRUE(edit->font().bold());
  }
}

TEST_F(Numbers, ATypedGoToNumberStaysWholeAsItGrows) {
  auto* edit = w<QLineEdit>("Edit3");
  edit->setEnabled(true);
  type("Edit3", "99999999");
  EXPECT_EQ(edit->text(), "99999999");
  EXPECT_EQ(shownDigits(edit), std::make_pair(0, 8));
  EXPECT_LT(edit->font().pixelSize(), 13);
}

}  // namespace
}  // namespace sieve::ui::testing
