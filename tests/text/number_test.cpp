// SPDX-License-Identifier: GPL-3.0-or-later
// The whole numbers typed into the go-to field: the forms taken and the
// ones refused.
#include "text/number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/text_errors.h"

namespace sieve {
namespace {

// Runs textToInt over two tables. The first pairs each text with the int32_t it must give; the
// second lists texts that must raise ConversionError, whose whole message is compared as well.
TEST(Number, Accepted) {
  struct Case {
    std::string text;
    int32_t value;
  };
  // Hex digits fill all 32 bits, so $FFFFFFFF gives -1, while decimal stops at 2147483647. Leading
  // zeros do not count towards the limit: $00000000A has nine digits and still gives 10.
  const Case cases[] = {
      {"0", 0},
      {"12", 12},
      {"  7", 7},
      {"+5", 5},
      {"-3", -3},
      {"$A", 10},
      {"0x0A", 10},
      {"0X1f", 31},
      {"x10", 16},
      {"X10", 16},
      {"-$A", -10},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"007", 7},
      {"$00000000A", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(textToInt(c.text), c.value) << c.text;
}

TEST(Number, Refused) {
  const std::string cases[] = {
      "",   " ",  "12abc",      "1.5",         "3 ",         "+",   "-",   "+-1", "$",
      "0x", "$G", "2147483648", "-2147483649", "$100000000", "\t1", "1e3", "--1"};
  for (const std::string& text : cases) {
    try {
      textToInt(text);
      // ADD_FAILURE does not throw, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace sieve
