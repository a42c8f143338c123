#include "models/fatigue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kNational[4] = {-1e-6, 1.0, 1.0, 1.0};  // threshold, k1, k2, k3
const double kCrack[4] = {1.0, 1.0, 0.0, 6000.0};     // C1, C2, (unused), C4
}  // namespace

TEST(AsphaltFatigue, LifeScalesWithStrainAsAPowerLaw) {
  const double k[4] = {-1e-6, 1.0, 1.2, 1.0};
  const double n1 = velmo::AcFatigueLife(5.0, 11.0, 300000.0, -1e-4, k, 6.0, 6.0);
  const double n2 = velmo::AcFatigueLife(5.0, 11.0, 300000.0, -2e-4, k, 6.0, 6.0);
  EXPECT_NEAR(n2 / n1, std::pow(2.0, -3.291 * 1.2), 1e-12);
}

TEST(AsphaltFatigue, DamageOnlyForTensionBeyondTheThresholdBelowHalfAnInch) {
  struct Case {
    double eps, z;
    bool damages;
  } cases[] = {
      {-1e-4, 6.0, true}, {2e-4, 6.0, false}, {0.0, 0.0, false},  {-5e-7, 6.0, false},
      {-5e-7, 0.5, true},  // at 0.5 in the top-down branch applies: any tension
      {-1e-4, 0.0, true},
  };
  for (const auto& c : cases) {
    const double d = velmo::AcFatigueDamage(c.eps, 300000.0, 1000.0, 0.0, 5.0, 11.0, 6.0, c.z, kNational);
    EXPECT_EQ(d > 0.0, c.damages) << c.eps << " at " << c.z;
    EXPECT_TRUE(std::isfinite(d));
  }
}

TEST(AsphaltFatigue, TopDownFactorStaysPositiveAndContinuousNearFourteenAndAHalfInches) {
  double previous = 0.0;
  for (double h = 14.0; h < 15.0; h += 0.001) {
    const double life = velmo::AcFatigueLife(5.0, 11.0, 300000.0, -1e-4, kNational, h, 0.0);
    ASSERT_GT(life, 0.0) << h;
    if (h > 14.44) {
      EXPECT_NEAR(life, previous, previous * 0.05) << h;
    }
    previous = life;
  }
}

TEST(StabilizedFatigue, LargerTensionShortensLifeAndCompressionDoesNoDamage) {
  const double k[4] = {0.0, 1.0, 1.0, 0.0};
  EXPECT_EQ(velmo::StabilizedFatigueDamage(10.0, 1000.0, 150.0, k), 0.0);
  const double small = velmo::StabilizedFatigueDamage(-20.0, 1000.0, 150.0, k);
  const double large = velmo::StabilizedFatigueDamage(-60.0, 1000.0, 150.0, k);
  EXPECT_GT(large, small);
  // n / 10^((0.972 - 20/150) / 0.0825)
  EXPECT_NEAR(small, 1000.0 / std::pow(10.0, (0.972 - 20.0 / 150.0) / 0.0825), 1e-15);
}

TEST(AxleGroupRepetitions, FromAxleCountNearTheSurfaceToOneDeepDown) {
  EXPECT_EQ(velmo::AxleGroupRepetitions(3.0, 1, 5.0, 50.0), 1.0);
  const double a = 5.0, s = 50.0;
  const double a0 = s / 2 - a, z2 = 2 * s * 2;
  EXPECT_EQ(velmo::AxleGroupRepetitions(a0, 3, a, s), 3.0);
  EXPECT_EQ(velmo::AxleGroupRepetitions(z2, 3, a, s), 1.0);
  EXPECT_NEAR(velmo::AxleGroupRepetitions(a0 * (1 + 1e-12), 3, a, s), 3.0, 1e-9);
  EXPECT_NEAR(velmo::AxleGroupRepetitions(z2 * (1 - 1e-12), 3, a, s), 1.0, 1e-9);
  double previous = 3.0;
  for (double z = a0; z <= z2; z += 0.5) {
    const double r = velmo::AxleGroupRepetitions(z, 3, a, s);
    EXPECT_LE(r, previous + 1e-12);
    previous = r;
  }
}

TEST(CrackingTransfer, FullDamageGivesHalfTheCapForAnyThickness) {
  for (double h : {1.0, 4.0, 10.0, 20.0}) {
    EXPECT_NEAR(velmo::FatigueCrackFromDamageCal(1.0, 1.0, 1.0, 6000.0, h), 3000.0, 1e-9);
  }
  EXPECT_EQ(velmo::FatigueCrackFromDamageCal(0.0, 1.0, 1.0, 6000.0, 4.0), 0.0);
}

TEST(CrackingTransfer, DamageFromCrackingInvertsTheTransferFunction) {
  for (double h : {2.0, 6.0, 12.0}) {
    for (double D : {1e-4, 0.01, 0.3, 1.0, 5.0}) {
      const double fc = velmo::FatigueCrackFromDamage(D, h, kCrack);
      EXPECT_NEAR(velmo::DamageFromFatigueCrack(fc, h, kCrack), D, D * 1e-9) << h << " " << D;
    }
  }
  EXPECT_EQ(velmo::DamageFromFatigueCrack(0.0, 4.0, kCrack), 0.0);
  EXPECT_TRUE(std::isfinite(velmo::DamageFromFatigueCrack(6000.0, 4.0, kCrack)));
  EXPECT_TRUE(std::isfinite(velmo::DamageFromFatigueCrack(9000.0, 4.0, kCrack)));
}

TEST(ExistingCrackDamage, BackCalculationReproducesTheMeasuredCracking) {
  bool converged = false;
  const double D = velmo::ExistingCrackDamage(120.0, 0.0, 500.0, 3.0, 4.0, kCrack, &converged);
  ASSERT_TRUE(converged);
  EXPECT_GT(D, 0.0);
  EXPECT_LT(D, 1000.0);
  // Direct inverse when the selector asks for it.
  EXPECT_DOUBLE_EQ(velmo::ExistingCrackDamage(120.0, 1.0, 500.0, 3.0, 4.0, kCrack),
                   velmo::DamageFromFatigueCrack(500.0, 4.0, kCrack));
  // No cracking: no damage; under one month: the direct inverse, not 1000.
  EXPECT_EQ(velmo::ExistingCrackDamage(120.0, 0.0, 0.0, 3.0, 4.0, kCrack), 0.0);
  EXPECT_DOUBLE_EQ(velmo::ExistingCrackDamage(0.5, 0.0, 500.0, 3.0, 4.0, kCrack),
                   velmo::DamageFromFatigueCrack(500.0, 4.0, kCrack));
}
