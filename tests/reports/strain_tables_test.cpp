/*
 * Checks, character for character, the tab-separated text that the strain table writers print into
 * a stream captured in memory. The cases cover the header, fixed-width number formats, metric
 * conversion of modulus and locations, strains below a floor printed as zero, the choice of the
 * smallest strain among analysis locations, and how many rows each axle and load location yields.
 */
#include "reports/strain_tables.h"

#include <gtest/gtest.h>

#include "tests/support/memory_stream.h"

#include <cstdio>
#include <string>

TEST(StrainTables, TensileRowsCarryTheSmallestStrainAndItsLocation) {
  velmo::EvalPointSet points;
  points.nPoints = 3;
  points.x[0] = 0.0;
  points.x[1] = 3.0;
  points.x[2] = 6.0;
  // Static with an empty initializer, so every entry not set below reads as zero.
  static velmo::TensileStrainTable strains = {};
  strains[0][0][0] = -1.0e-4;
  strains[0][1][0] = -1.234e-4;  // smallest: location 1 (x = 3 in)
  strains[0][2][0] = -1.234e-4;  // a tie: the first location wins
  const double factors[1] = {0.0};
  const std::string text = test_support::CaptureStream([&](std::FILE* f) {
    velmo::WriteStrainTable(f, 10.0, factors, points, 0, 1, 1, 1, 3, strains, 0, 350000.0, 1);
  });
  const std::string header =
      "Month\t    SubMonth\t    SubSeason\t    Axle Number\t       AC Modulus\t    Load loc\t"
      "Analysis loc\t  Strain\t    \n";
  // The modulus 350000 prints as 3.500e+05, and the analysis location is the one of the first tied
  // minimum, 3.0.
  const std::string row = "       1\t       1\t       1\t       1\t 3.500e+05\t   0.0      \t"
                          "   3.0      \t-1.234e-04\t\n";
  EXPECT_EQ(text, header + row);
}

TEST(StrainTables, UnitSystemsConvertOrDropTheLocationColumns) {
  velmo::EvalPointSet points;
  points.x[0] = 1.0;
  static velmo::VerticalStrainTable strains = {};
  strains[0][0] = -12.0;  // below -10 prints as 0.0
  strains[0][1] = -1.5;   // printed unchanged
  const double factors[2] = {0.0, 1.0};
  const std::string metric = test_support::CaptureStream([&](std::FILE* f) {
    // Unit argument 1 is metric: modulus 1000 times 0.00689 prints as 6.890e+00, and load location
    // 2.0 times factor 1.0 is 2.0 in, which prints as 5.1 (2.0 x 2.54 = 5.08).
    velmo::WriteStrainTableByLoad(f, 2.0, factors, 0, 2, 1, 1, 10, strains, 1, 1000.0, 0);
  });
  EXPECT_EQ(metric,
            "       2\t       1\t       1\t       1\t 6.890e+00\t   0.0      \t 0.000e+00\t\n"
            "       2\t       1\t       1\t       1\t 6.890e+00\t   5.1      \t-1.500e+00\t\n");
  const std::string other = test_support::CaptureStream([&](std::FILE* f) {
    // With unit argument 2 the location column is gone and the modulus prints unconverted.
    velmo::WriteStrainTableByLoad(f, 2.0, factors, 0, 2, 1, 1, 10, strains, 0, 1000.0, 2);
  });
  EXPECT_EQ(other, "       2\t       1\t       1\t       1\t 1.000e+03\t 0.000e+00\t\n");
}

TEST(StrainTables, TensileStrainBelowMinusOnePrintsAsZeroAndEveryAxleGetsRows) {
  velmo::EvalPointSet points;
  static velmo::TensileStrainTable strains = {};
  strains[0][0][0] = -1.5;
  const double factors[21] = {};
  const std::string text = test_support::CaptureStream([&](std::FILE* f) {
    velmo::WriteStrainTable(f, 0.0, factors, points, 3, 2, 1, 1, 1, strains, 20, 1.0, 1);
  });
  int rows = 0;
  for (char c : text) rows += c == '\n';
  EXPECT_EQ(rows, 84);  // 4 axle types x 21 load locations, no header after the first step
  // The strain of -1.5 lies below -1, so it is printed as zero and never appears as text.
  EXPECT_EQ(text.find("-1.5"), std::string::npos);
}

TEST(StrainTables, GridByDepthWritesOneRowPerMidDepthAfterTheStepHeader) {
  velmo::EvalPointSet points;
  points.x[0] = 0.0;
  points.x[1] = 6.5;
  static double values[velmo::kAxleTypes * 13 * 30] = {};
  // Values are laid out as point x 30 + mid-depth index, so each row of the grid reads one
  // mid-depth across all points.
  values[0 * 30 + 1] = 1.5e-4;  // point 0, mid-depth 1
  values[1 * 30 + 0] = -2.0e-5;  // point 1, mid-depth 0
  const double mid[2] = {0.25, 3.0};
  const velmo::DepthLists depths{0.0, 2, mid};
  const std::string text = test_support::CaptureStream([&](std::FILE* f) {
    velmo::WriteStrainGridByDepth(f, points, 0, 3, 1, 2, 2, values, depths);
  });
  EXPECT_EQ(text,
            "\nMonth     #:  3 \nSubMonth  #:  1 \nSubSeason #:  2 \nAxle      #:  1 \n"
            "Depth / HorDist\t  0.000in      6.500in    \n"  // "% 7.3f": width 7
            " 0.250in         0.000e+00  -2.000e-05  \n"
            " 3.000in         1.500e-04   0.000e+00  \n");
}
