/*
 * Checks each field helper against snprintf with the same conversion, width and precision.
 * ExpectAsPrintf covers a grid of widths and decimal counts for the fixed and scientific forms,
 * with the space flag, and several precisions for %g. The values come from a list of ties, signed
 * zeros, extremes and non-finite values, and from random bit patterns. Integers are compared the
 * same way under a zero precision.
 */
#include "platform/printf_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Width and decimals go in as "*" arguments. 512 bytes hold even %f of the largest double, which
// has 309 integer digits.
std::string Printf(const char* format, int width, int decimals, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, width, decimals, value);
  return text;
}

// Every field against printf itself, for the widths and decimals given.
void ExpectAsPrintf(double value) {
  for (int width : {0, 6, 12}) {
    for (int decimals : {0, 1, 3, 6}) {
      std::string e, f;
      platform::AppendSpacedScientific(e, value, width, decimals);
      platform::AppendSpacedFixed(f, value, width, decimals);
      // The space flag writes a blank where a minus would go, so positive and negative values line
      // up.
      ASSERT_EQ(e, Printf("% *.*e", width, decimals, value)) << value;
      ASSERT_EQ(f, Printf("% *.*f", width, decimals, value)) << value;
    }
  }
  for (int digits : {1, 6, 17}) {
    std::string g;
    platform::AppendGeneral(g, value, digits);
    ASSERT_EQ(g, Printf("%*.*g", 0, digits, value)) << value;
  }
}

TEST(PrintfFields, RealsAsPrintfAtTiesSignsExtremesAndNonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  // The list holds exact binary ties such as 0.125 and 2.5, where printf rounds on the exact
  // value. It also holds the smallest subnormal, the smallest normal, the largest double, and NaN
  // with either sign.
  const double cases[] = {
      0.0, -0.0, 1.0, -1.0, 0.05, 0.25, 0.125, 2.5, -2.5, 3.5, 0.45, 1.0005, 9.9995, 9.99949,
      99.95, 1e22, 1e23, -1.234e-4, 5e-324, -5e-324, 2.2250738585072014e-308,
      std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 123456789.0,
      33.5, -19.8, 2.477e6, inf, -inf, std::nan(""), -std::nan("")};
  for (double value : cases) ExpectAsPrintf(value);
}

TEST(PrintfFields, RealsAsPrintfOverEveryMagnitude) {
  // The fixed seed makes a failing value reproducible.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Even iterations use raw bit patterns, so every exponent appears, along with subnormals,
    // infinities and NaN. Odd iterations scale 53 random bits by 2^-53 to 2^-112, which gives
    // values below 1 with long decimal expansions.
    if (i % 2) value = std::ldexp(static_cast<double>(bits >> 11), -53 - static_cast<int>(i % 60));
    ExpectAsPrintf(value);
  }
}

TEST(PrintfFields, IntegersAsPrintfWithNoDigitsForZero) {
  const long long cases[] = {0, 1, -1, 7, 12345678, -1234567, 123456789,
                             std::numeric_limits<long long>::max(),
                             std::numeric_limits<long long>::min()};
  for (long long value : cases) {
    for (int width : {0, 1, 8, 25}) {
      std::string field;
      platform::AppendSpacedInteger(field, value, width);
      char text[64];
      // With precision 0 printf writes no digits for the value 0, and the helper must give the
      // same text.
      std::snprintf(text, sizeof text, "% *.lli", width, value);
      EXPECT_EQ(field, text) << value << ", width " << width;
    }
  }
}

}  // namespace
