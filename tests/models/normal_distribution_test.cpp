#include "models/normal_distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/run_error.h"

namespace {

// Rational approximations good to a few units in the last place.
constexpr double kDoubleRelTol = 2e-15;
// Beyond |x| = 4 the asymptotic form uses 1/sqrt(3.14159265), pi to 9 digits:
// that alone shifts the tail by up to about 6e-10 relative.
constexpr double kTailRelTol = 1e-9;

double ReferenceCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

}  // namespace

TEST(NormalCdf, MatchesHighPrecisionValues) {
  EXPECT_EQ(velmo::NormalCdf(0.0), 0.5);
  EXPECT_NEAR(velmo::NormalCdf(-1.0), 0.15865525393145705, 0.15865525393145705 * kDoubleRelTol);
  EXPECT_NEAR(velmo::NormalCdf(1.0), 0.84134474606854293, 0.84134474606854293 * kDoubleRelTol);
  EXPECT_NEAR(velmo::NormalCdf(-10.0), 7.6198530241605261e-24, 7.6198530241605261e-24 * kTailRelTol);
  EXPECT_NEAR(velmo::NormalCdf(-5.0), 2.8665157187919391e-07, 2.8665157187919391e-07 * kTailRelTol);
}

TEST(NormalCdf, AgreesWithTheErrorFunctionOverEveryBranch) {
  for (double x = -12.0; x <= 8.0; x += 0.03125) {
    const double expected = ReferenceCdf(x);
    const double tol = (std::fabs(x) > 4.0 ? kTailRelTol : 4 * kDoubleRelTol) * expected;
    EXPECT_NEAR(velmo::NormalCdf(x), expected, tol) << "x = " << x;
  }
  // The branch borders: 0.46875 sqrt 2 and 4, approached from both sides.
  for (double border : {0.46875 * std::sqrt(2.0), 4.0}) {
    for (double x : {std::nextafter(border, 0.0), border, std::nextafter(border, 10.0)}) {
      EXPECT_NEAR(velmo::NormalCdf(-x), ReferenceCdf(-x), ReferenceCdf(-x) * kTailRelTol);
    }
  }
}

TEST(NormalCdf, IsSymmetricAboutZero) {
  for (double x : {0.1, 0.66, 0.67, 1.5, 3.9, 4.1, 6.0}) {
    constexpr double kOneRounding = 1e-16;  // 1 - P carries the rounding of P near 1
    EXPECT_NEAR(velmo::NormalCdf(-x), 1.0 - velmo::NormalCdf(x), kOneRounding) << "x = " << x;
  }
}

TEST(InverseNormalCdf, MatchesHighPrecisionValuesAndIsOddAboutOneHalf) {
  EXPECT_EQ(velmo::InverseNormalCdf(0.5), 0.0);
  // The refined inverse is good to a few ulps of values near 2.
  constexpr double kRefinedInverse = 1e-14;
  EXPECT_NEAR(velmo::InverseNormalCdf(0.975), 1.959963984540054, kRefinedInverse);
  EXPECT_NEAR(velmo::InverseNormalCdf(0.9), 1.2815515655446004, kRefinedInverse);
  // Probabilities whose complement is exact in binary, tail and central.
  for (double p : {0x1p-40, 0x1p-20, 0x1p-6, 3.0 / 128.0, 0.125, 0.25, 0.375, 0.4921875}) {
    EXPECT_EQ(velmo::InverseNormalCdf(1.0 - p), -velmo::InverseNormalCdf(p))
        << "p = " << p;
  }
}

TEST(InverseNormalCdf, RoundTripsThroughTheDistributionFunction) {
  for (double p : {1e-300, 1e-20, 1e-9, 1e-4, 0.02424, 0.02425, 0.02426, 0.1, 0.25, 0.5,
                   0.6, 0.9, 0.97575, 0.99, 0.999999}) {
    const double x = velmo::InverseNormalCdf(p);
    const double back = velmo::NormalCdf(x);
    const double tol = (std::fabs(x) > 4.0 ? kTailRelTol : 1e-13) * std::min(p, 1.0 - p);
    EXPECT_NEAR(back, p, tol) << "p = " << p;
  }
  for (double x : {-7.0, -3.0, -0.5, 0.0, 0.5, 2.0, 3.5}) {
    // Down to -7 the probability is near 1e-12, whose own rounding limits x.
    constexpr double kRoundTrip = 1e-9;
    EXPECT_NEAR(velmo::InverseNormalCdf(velmo::NormalCdf(x)), x, kRoundTrip) << "x = " << x;
  }
}

TEST(InverseNormalCdf, GivesInfiniteDeviatesOutsideTheOpenInterval) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(velmo::InverseNormalCdf(0.0), -inf);
  EXPECT_EQ(velmo::InverseNormalCdf(-0.5), -inf);
  EXPECT_EQ(velmo::InverseNormalCdf(1.0), inf);
  EXPECT_EQ(velmo::InverseNormalCdf(1.5), inf);
}

TEST(PavementTemperature, SpreadIsFlatBelowFiveDegrees) {
  for (double z : {0.5, 2.0, 6.0}) {
    const double atFive = velmo::PavementTempStdDev(5.0, z);
    EXPECT_EQ(velmo::PavementTempStdDev(-20.0, z), atFive);
    EXPECT_EQ(velmo::PavementTempStdDev(0.0, z), atFive);
    EXPECT_NE(velmo::PavementTempStdDev(60.0, z), atFive);
  }
  // Hand value: T = 100, z = 0: 3.896 / (1 - 0.412422 * 2).
  constexpr double kSameFormula = 1e-12;  // values near 20 (deg F) computed twice
  EXPECT_NEAR(velmo::PavementTempStdDev(100.0, 0.0), 3.896 / (1.0 - 0.824844), kSameFormula);
}

TEST(PavementTemperature, QuintilesSpreadSymmetricallyAboutTheMean) {
  const double t = 70.0, z = 2.0;
  const double mean = t * (1.0 + 1.0 / 6.0) - 34.0 / 6.0 + 6.0;
  const double sigma = velmo::PavementTempStdDev(t, z);
  constexpr double kSameFormula = 1e-12;  // temperatures near 80 deg F computed twice
  EXPECT_NEAR(velmo::PavementTempQuintile(3, t, z), mean, kSameFormula);
  EXPECT_NEAR(velmo::PavementTempQuintile(1, t, z) + velmo::PavementTempQuintile(5, t, z),
              2.0 * mean, kSameFormula);
  EXPECT_NEAR(velmo::PavementTempQuintile(5, t, z) - mean, 1.28155 * sigma, kSameFormula);
  EXPECT_NEAR(velmo::PavementTempQuintile(4, t, z) - mean, 0.5244 * sigma, kSameFormula);
  for (int q = 1; q < 5; ++q) {
    EXPECT_LT(velmo::PavementTempQuintile(q, t, z), velmo::PavementTempQuintile(q + 1, t, z));
  }
  EXPECT_THROW(velmo::PavementTempQuintile(0, t, z), platform::RunError);
  EXPECT_THROW(velmo::PavementTempQuintile(6, t, z), platform::RunError);
}
