// The number-field conversion: every accepted form and every refusal.
#include <gtest/gtest.h>

#include "raster/exceptions.h"
#include "widgets/numbers.h"

namespace {

// Runs StrToInt over two tables, one of texts with their values and one of texts it must refuse
// with EConvertError. Together they fix the grammar: leading spaces, at most one sign, then
// decimal digits or hex digits after $, x or 0x, with nothing behind them.
struct Accepted {
  const char* text;
  std::int32_t value;
};

class AcceptedNumber : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedNumber, ConvertsToItsValue) {
  EXPECT_EQ(StrToInt(QString::fromUtf8(GetParam().text)), GetParam().value) << GetParam().text;
}

// Hex digits fill the 32 bits as a pattern, so $FFFFFFFF is -1, while decimals must fit the signed
// range. Leading zeros don't count towards the size.
INSTANTIATE_TEST_SUITE_P(Forms, AcceptedNumber,
                         ::testing::Values(Accepted{"0", 0}, Accepted{"12", 12}, Accepted{"   12", 12},
                                           Accepted{"+7", 7}, Accepted{"-50", -50}, Accepted{"007", 7},
                                           Accepted{"2147483647", 2147483647}, Accepted{"-2147483648", INT32_MIN},
                                           Accepted{"$10", 16}, Accepted{"x1f", 31}, Accepted{"X1F", 31},
                                           Accepted{"0x1F", 31}, Accepted{"0XaB", 171}, Accepted{"$FFFFFFFF", -1},
                                           Accepted{"$80000000", INT32_MIN}, Accepted{"-$10", -16},
                                           Accepted{"  -0x10", -16}, Accepted{"$00000000FF", 255}, Accepted{"-0", 0}));

class RefusedNumber : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedNumber, FailsWithTheFieldText) {
  const QString text = QString::fromUtf8(GetParam());
  try {
    StrToInt(text);
    FAIL() << "accepted " << GetParam();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
  }
}

// Spaces are refused at the end though allowed in front, a tab even there. $100000000 needs a 33rd
// bit, and digits of other scripts don't count.
INSTANTIATE_TEST_SUITE_P(Forms, RefusedNumber,
                         ::testing::Values("", " ", "12 ", "1 2", "+", "-", "$", "0x", "x", "1.5", "1e3", "2147483648",
                                           "-2147483649", "99999999999999999999", "$100000000", "$G", "0x-1", "--1",
                                           "+-1", "\t1", "١٢", "Текст", "12abc"));

}  // namespace
