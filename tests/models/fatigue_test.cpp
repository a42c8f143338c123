#include "models/fatigue.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FatigueCrackFromDamageCal, HalfTheCeilingAtFullDamageWithUnitCalibration) {
  // log(100 D) = 2 at D = 1 and C1' = -2 C2': the exponent vanishes.
  for (double h : {1.0, 4.0, 12.0}) {
    EXPECT_NEAR(velmo::FatigueCrackFromDamageCal(1.0, 1.0, 1.0, 6000.0, h), 3000.0, 1e-9);
  }
}

TEST(FatigueCrackFromDamageCal, MatchesHandValuesAndGrowsWithDamage) {
  // h = 3: C2' = -2.40874 - 39.748 * 4^-2.856.
  const double c2 = -2.40874 - 39.748 * std::pow(4.0, -2.856);
  const double expected = 6000.0 / (1.0 + std::exp(1.5 * -2.0 * c2 + 0.8 * c2 * std::log10(10.0)));
  EXPECT_NEAR(velmo::FatigueCrackFromDamageCal(0.1, 1.5, 0.8, 6000.0, 3.0), expected, 1e-9);
  EXPECT_EQ(velmo::FatigueCrackFromDamageCal(0.0, 1.0, 1.0, 6000.0, 3.0), 0.0);
  double previous = 0.0;
  for (double d : {1e-4, 0.01, 0.3, 1.0, 5.0, 100.0}) {
    const double fc = velmo::FatigueCrackFromDamageCal(d, 1.0, 1.0, 6000.0, 3.0);
    EXPECT_GT(fc, previous);
    EXPECT_LT(fc, 6000.0);
    previous = fc;
  }
}
