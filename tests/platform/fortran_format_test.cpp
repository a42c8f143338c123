// Expected texts are what a Fortran run-time library prints for the same
// format and value (worked out by hand from the editing rules, confirmed
// against the gfortran run-time).
#include "platform/fortran_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

// Non-finite inputs, used to check how infinities and NaN are sized to the field.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One edit case: the value, the field width w, the decimal count d and the exact text expected.
// The F and E tests both use it.
struct FixedCase {
  double value;
  int width;
  int decimals;
  const char* expected;
};

TEST(FortranFormat, FixedPointRoundsAndFillsWithAsterisks) {
  const FixedCase cases[] = {
      {-20.0, 12, 1, "       -20.0"},
      {1.0, 12, 3, "       1.000"},
      {0.3521f, 6, 4, "0.3521"},
      {0.5, 4, 2, "0.50"},
      {0.5, 3, 2, ".50"},      // the leading zero is optional
      {-0.5, 5, 2, "-0.50"},
      {-0.5, 4, 2, "-.50"},
      {-0.5, 3, 2, "***"},
      {-0.001, 5, 2, "-0.00"},  // the sign of a value that rounds to zero stays
      {99.96, 5, 1, "100.0"},
      {12.5, 6, 0, "   12."},    // ties go to even on the exact binary value
      {999.4, 3, 0, "***"},
      {0.4, 2, 0, "0."},
      {0.0, 1, 0, "*"},          // with no decimals the zero is not optional
      {-0.0, 2, 0, "**"},
      {12.3456, 6, 4, "******"},
      {1.0e20, 12, 3, "************"},
      {1.25, 5, 1, "  1.2"},
      {0.25f, 5, 1, "  0.2"},
      {0.35f, 5, 1, "  0.3"},   // 0.35f is 0.34999999...
      {-0.05f, 5, 1, " -0.1"},  // -0.05f is -0.0500000007...
      {1.05, 4, 1, " 1.1"},
      {1.0, 3, 1, "1.0"},
      {0.1, 2, 1, ".1"},
      {-3.14159f, 0, 3, "-3.142"},  // F0.d: minimal width
      {kInf, 8, 3, "Infinity"},
      {kNaN, 8, 3, "     NaN"},
      {-kInf, 5, 1, " -Inf"},
      {kNaN, 2, 1, "**"},
  };
  // The descriptor and value are streamed on failure so that a failing row can be told apart from
  // the others.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatF(c.value, c.width, c.decimals), c.expected)
        << "F" << c.width << "." << c.decimals << " of " << c.value;
  }
}

// E editing writes a 0.dddd mantissa and a four-character exponent. When the exponent has three
// digits the letter E is dropped to keep that width, so 1.0e100 gives "0.1000+101". 9.99996f is
// 0.999996E+01, which rounds to 1.0000, so it is renormalised to 0.1000E+02. -5.0 needs "-.5E+01",
// seven characters, so E6.1 gives asterisks.
TEST(FortranFormat, ExponentFormKeepsWidthAndDropsLetterForThreeDigits) {
  const FixedCase cases[] = {
      {12.34f, 12, 4, "  0.1234E+02"},
      {12.34f, 10, 4, "0.1234E+02"},
      {12.34f, 9, 4, ".1234E+02"},
      {-12.34f, 11, 4, "-0.1234E+02"},
      {0.0, 12, 4, "  0.0000E+00"},
      {1.0e100, 12, 4, "  0.1000+101"},
      {1.0e-100, 12, 4, "  0.1000E-99"},
      {9.99996f, 12, 4, "  0.1000E+02"},
      {5.0, 8, 1, " 0.5E+01"},
      {-5.0, 7, 1, "-.5E+01"},
      {-5.0, 6, 1, "******"},
      {-kInf, 12, 4, "   -Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatE(c.value, c.width, c.decimals), c.expected)
        << "E" << c.width << "." << c.decimals << " of " << c.value;
  }
}

// Integers are right-justified. Width 0 means the minimal width, and a value that does not fit
// fills the field with asterisks: -1000 needs five characters, so I4 gives "****". FormatA pads on
// the left when the text is shorter than the field and keeps the leftmost characters when it is
// longer. FormatX(n) gives n blanks.
TEST(FortranFormat, IntegerTextAndBlanks) {
  EXPECT_EQ(FormatI(42, 5), "   42");
  EXPECT_EQ(FormatI(-42, 3), "-42");
  EXPECT_EQ(FormatI(1000, 3), "***");
  EXPECT_EQ(FormatI(0, 1), "0");
  EXPECT_EQ(FormatI(-999, 4), "-999");
  EXPECT_EQ(FormatI(-1000, 4), "****");
  EXPECT_EQ(FormatI(-57, 0), "-57");
  EXPECT_EQ(FormatA("abc", 5), "  abc");
  EXPECT_EQ(FormatA("abc", 2), "ab");
  EXPECT_EQ(FormatA("xyz", 1), "x");
  EXPECT_EQ(FormatX(2) + FormatA("x", 1), "  x");
}

// One list-directed case; single selects the float overload rather than the double one.
struct ListCase {
  double value;
  bool single;
  const char* expected;
};

// Float fields are 16 characters and double fields 25, with nine and seventeen significant digits.
// In fixed form the field ends with blanks as wide as an exponent ("E+09" or "E+009"), so the
// columns line up. The boundary rows show the switch: 0.1 prints in fixed form while 9.99999e-2f
// and 0.0999999999 take the exponent form; 1.0e8f is fixed while 1.0e9f is not.
TEST(FortranFormat, ListDirectedRealsSwitchBetweenFixedAndExponentForm) {
  const ListCase cases[] = {
      {1.0, true, "  1.00000000    "},
      {1.0e-6f, true, "  9.99999997E-07"},
      {-2.5e7f, true, " -25000000.0    "},
      {0.0, true, "  0.00000000    "},
      {-0.0, true, " -0.00000000    "},
      {123456.7f, true, "  123456.703    "},
      {1.0e8f, true, "  100000000.    "},
      {1.0e9f, true, "  1.00000000E+09"},
      {0.1f, true, " 0.100000001    "},
      {9.99999e-2f, true, "  9.99998972E-02"},
      {99999999.5f, true, "  100000000.    "},  // rounds up to 10^8 as a float
      {3.40282347e38f, true, "  3.40282347E+38"},
      {kInf, true, "        Infinity"},
      {-kInf, true, "       -Infinity"},
      {kNaN, true, "             NaN"},
      {1.0, false, "  1.0000000000000000     "},
      {1.0e-6, false, "  9.9999999999999995E-007"},
      {0.0, false, "  0.0000000000000000     "},
      {-123456.7, false, " -123456.70000000000     "},
      {1.0e16, false, "  10000000000000000.     "},
      {0.1, false, " 0.10000000000000001     "},
      {1.0e-100, false, "  1.0000000000000000E-100"},
      {9.999999999e8, false, "  999999999.89999998     "},
      {0.0999999999, false, "  9.9999999899999997E-002"},
      {-1.7976931348623157e308, false, " -1.7976931348623157E+308"},
      {kInf, false, "                 Infinity"},
  };
  for (const auto& c : cases) {
    // The cast rounds the double to the nearest float before formatting. That is why 99999999.5
    // prints as 10^8.
    const std::string field = c.single ? ListField(static_cast<float>(c.value)) : ListField(c.value);
    EXPECT_EQ(field, c.expected) << (c.single ? "float " : "double ") << c.value;
  }
}

// Every item gets one separating blank before it, except a text that directly follows a text.
// Integers fill 11 characters and reals their ListField width. For example, (7, 3, "   [No. of]")
// becomes blank plus "          7", blank plus "          3", then blank plus the text. An empty
// call gives an empty record.
TEST(FortranFormat, ListRecordSeparatesItemsButNotConsecutiveTexts) {
  EXPECT_EQ(ListDirected("abc", 5), " abc           5");
  EXPECT_EQ(ListDirected(5, "abc"), "           5 abc");
  EXPECT_EQ(ListDirected("abc", "def"), " abcdef");
  EXPECT_EQ(ListDirected(1.0f, 2.0f), "   1.00000000       2.00000000    ");
  EXPECT_EQ(ListDirected("ETAv =", -3.2e10f), " ETAv =  -3.20000000E+10");
  EXPECT_EQ(ListDirected(7, 3, "   [No. of]"), "           7           3    [No. of]");
  EXPECT_EQ(ListDirected(-2147483647), " -2147483647");
  EXPECT_EQ(ListDirected(1.5f, "xx", 2.5f), "   1.50000000     xx   2.50000000    ");
  EXPECT_EQ(ListDirected(), "");
}

}  // namespace
}  // namespace platform
