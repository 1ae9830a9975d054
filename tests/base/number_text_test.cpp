#include "base/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace velk {
namespace {

struct TextCase {
  double value;
  int digits;
  const char* text;
};

TEST(NumberText, FormsEveryDocumentedShape) {
  const TextCase cases[] = {
      {0, 7, " 0 "},
      {15, 7, " 15 "},
      {-1, 7, "-1 "},
      {1, 7, " 1 "},
      {19200, 7, " 19200 "},
      {1500000, 7, " 1500000 "},
      {12345678, 7, " 1.234568E+7 "},
      {12345678, 15, " 12345678 "},
      {10000000, 7, " 1E+7 "},
      {0.00000001f, 7, " 1E-8 "},
      {0.0000001f, 7, " .0000001 "},  // f = 7 digits after the point: still plain
      {0.5, 7, " .5 "},
      {-0.5, 7, "-.5 "},
      {0.05f, 7, " .05 "},
      {2.9f, 7, " 2.9 "},
      {0.01234567f, 7, " 1.234567E-2 "},
      {1234.5678f, 7, " 1234.568 "},
      {-5, 15, "-5 "},
      {2147483647, 15, " 2147483647 "},
      {-2147483648.0, 15, "-2147483648 "},
      {2147483647, 7, " 2.147484E+9 "},
      {999999999999999, 15, " 999999999999999 "},
      {1e15, 15, " 1E+15 "},
      {123456789012345678.0, 15, " 1.23456789012346E+17 "},
  };
  for (const TextCase& c : cases) EXPECT_EQ(NumberText(c.value, c.digits), c.text) << c.value;
}

TEST(NumberText, SinglePrecisionValuesPrintTheFloatTheyAreStoredIn) {
  // The binary value of 0.1f is 0.100000001490116...; it must not leak.
  EXPECT_EQ(NumberText(0.1f, 7), " .1 ");
  EXPECT_EQ(NumberText(1.15f, 7), " 1.15 ");
  EXPECT_EQ(NumberText(-3.3f, 7), "-3.3 ");
  // 16777217 is not a float; stored as one it is 16777216.
  EXPECT_EQ(NumberText(static_cast<float>(16777217), 7), " 1.677722E+7 ");
  EXPECT_EQ(NumberText(0.1, 15), " .1 ");
}

// The digits are those of the exact binary value, rounded once: a float
// whose shortest decimal ends in a 5 at the eighth digit must not round up
// when the value itself lies below that 5.
TEST(NumberText, RoundsTheExactValueOnce) {
  const TextCase cases[] = {
      {1.0000005f, 7, " 1 "},          // 1.00000047683...
      {5.0000005f, 7, " 5 "},          // 5.00000047683...
      {0.12345675f, 7, " .1234567 "},  // .123456746339...
      {12.345675f, 7, " 12.34568 "},   // 12.3456754684...: up
      {8.0000005f, 7, " 8.000001 "},   // 8.00000095367...: up
      {1e-45f, 7, " 1.401298E-45 "},   // the smallest single, 1.40129846...E-45
  };
  for (const TextCase& c : cases) EXPECT_EQ(NumberText(c.value, c.digits), c.text) << c.value;
}

TEST(NumberText, RoundsHalfUpAndCarriesIntoANewDigit) {
  EXPECT_EQ(NumberText(1234567.5f, 7), " 1234568 ");  // a following 5 rounds up
  EXPECT_EQ(NumberText(1234567.25f, 7), " 1234567 ");
  EXPECT_EQ(NumberText(9.96, 2), " 10 ");
  EXPECT_EQ(NumberText(0.9999999999999999, 15), " 1 ");
}

TEST(NumberText, NonFiniteValuesStillReadBackAsNumbers) {
  EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity(), 7), " 3.402823E+38 ");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity(), 7), "-3.402823E+38 ");
  EXPECT_EQ(NumberText(std::nan(""), 7), " 0 ");
  EXPECT_TRUE(std::isfinite(static_cast<float>(TextToNumber(NumberText(HUGE_VAL, 7)))));
  EXPECT_TRUE(std::isfinite(TextToNumber(NumberText(HUGE_VAL, 15))));
}

// Found by the number text fuzz target: a negative value below the single
// range became "-0 ", which reads back as a zero written " 0 ".
TEST(NumberText, NegativeValuesShownAsZeroHaveNoMinusSign) {
  EXPECT_EQ(NumberText(-1.5656548862935474e-148, 7), " 0 ");
  EXPECT_EQ(NumberText(-1e-46, 7), " 0 ");
  EXPECT_EQ(NumberText(-0.0, 7), " 0 ");
  EXPECT_EQ(NumberText(-1e-45, 7), "-1.401298E-45 ");  // the smallest single
  EXPECT_EQ(NumberText(-1e-300, 15), "-1E-300 ");
}

// Found by the number text fuzz target: rounding the largest doubles to 15
// digits went past the double range, and the text read back as infinity.
TEST(NumberText, LargestDoublesRoundDownToStayInRange) {
  const double largest = std::numeric_limits<double>::max();
  EXPECT_EQ(NumberText(largest, 15), " 1.79769313486231E+308 ");
  EXPECT_EQ(NumberText(-largest, 15), "-1.79769313486231E+308 ");
  EXPECT_EQ(NumberText(1.797693134862315e308, 15), " 1.79769313486231E+308 ");
  EXPECT_EQ(NumberText(largest, 7), " 1.797693E+308 ");
  EXPECT_EQ(NumberText(1.5e308, 15), " 1.5E+308 ");
  for (double v : {largest, 1.797693134862315e308, 1.7976931348623e308})
    EXPECT_TRUE(std::isfinite(TextToNumber(NumberText(v, 15)))) << v;
}

struct ParseCase {
  const char* text;
  double value;
};

TEST(TextToNumber, ReadsSignPointExponentAndStopsAtTheFirstMisfit) {
  const ParseCase cases[] = {
      {"15", 15},
      {" 15 ", 15},
      {" \t\n 15", 15},
      {"-1", -1},
      {"+2.5", 2.5},
      {"1.5E3", 1500},
      {"1.5e3", 1500},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"2E+1", 20},
      {"2.5E", 2.5},
      {"2.5E-", 2.5},
      {"1.2.3", 1.2},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"12abc", 12},
      {"1 2", 1},
      {"3-4", 3},
      {"0.1", 0.1},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"E5", 0},
      {"\r15", 0},
      {"1E-400", 0},
      {"-&H10", 0},
      {"00012", 12},
      {"1.5E+01x", 15},
      {"2147483647", 2147483647.0},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(TextToNumber("1E400"), HUGE_VAL);
  EXPECT_EQ(TextToNumber("-1E400"), -HUGE_VAL);
}

TEST(TextToNumber, ReadsBasedNumbers) {
  const ParseCase cases[] = {
      {"&H1F", 31}, {"&hff", 255}, {"&HFFFF", 65535}, {"&O17", 15},  {"&Q17", 15},
      {"&q7", 7},   {"&B101", 5},  {"&b2", 0},        {"&17", 15},   {"&18", 1},
      {"&H", 0},    {"&HG", 0},    {"&", 0},          {" &H10", 16}, {"&H1F.5", 31},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToNumber, ReadsBackWhatNumberTextWrote) {
  for (float v : {0.1f, 2.9f, 1234567.0f, 0.00000001f, -7.25f, 3.3e-20f, 1.0e30f}) {
    EXPECT_EQ(static_cast<float>(TextToNumber(NumberText(v, SingleDigits))), v) << v;
  }
  for (double v : {2147483647.0, -2147483648.0, 0.0, -5.0}) {
    EXPECT_EQ(TextToNumber(NumberText(v, StatDigits)), v);
  }
}

TEST(RoundToInt32, RoundsHalvesToEvenAndClamps) {
  const struct {
    double value;
    int whole;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {2.4999, 2},
      {2.6, 3},
      {-0.4, 0},
      {-2.6, -3},
      {7, 7},
      {1e10, INT_MAX},
      {-1e10, INT_MIN},
      {2147483647.4, INT_MAX},
      {2147483647.5, INT_MAX},
      {-2147483648.4, INT_MIN},
      {-2147483648.6, INT_MIN},
      {2147483646.5, 2147483646},
      {HUGE_VAL, INT_MAX},
      {-HUGE_VAL, INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.value), c.whole) << c.value;
  EXPECT_EQ(RoundToInt32(std::nan("")), 0);
}

}  // namespace
}  // namespace velk
