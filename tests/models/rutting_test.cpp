#include "models/rutting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kAsphalt[4] = {0.0, 1.0, 1.0, 1.0};
const double kUnbound[4] = {0.0, 1.0, 1.0, 0.0};
// The constants of the asphalt inversion are written to about 8 digits.
constexpr double kInversionTolerance = 1e-6;
}  // namespace

TEST(AsphaltRutting, StrainHardeningGivesTheSameStrainInOneStepOrTwo) {
  const double epsR = 1.5e-4, T = 95.0, z = 1.0, h = 6.0;
  const double once = velmo::AcRutIncrement(0.0, epsR, 2000.0, 0, T, z, 0, 0, kAsphalt, h);
  double twice = velmo::AcRutIncrement(0.0, epsR, 500.0, 0, T, z, 0, 0, kAsphalt, h);
  twice = velmo::AcRutIncrement(twice, epsR, 1500.0, 0, T, z, 0, 0, kAsphalt, h);
  EXPECT_GT(once, 0.0);
  EXPECT_NEAR(twice, once, once * kInversionTolerance);
}

TEST(AsphaltRutting, NeverDecreasesAndIgnoresCompressionOrNoTraffic) {
  EXPECT_EQ(velmo::AcRutIncrement(1e-3, -1e-4, 100.0, 0, 90.0, 1.0, 0, 0, kAsphalt, 6.0), 1e-3);
  EXPECT_EQ(velmo::AcRutIncrement(1e-3, 1e-4, 0.0, 0, 90.0, 1.0, 0, 0, kAsphalt, 6.0), 1e-3);
  // A plastic strain far above what this load would make stays.
  EXPECT_EQ(velmo::AcRutIncrement(0.5, 1e-5, 1.0, 0, 50.0, 1.0, 0, 0, kAsphalt, 6.0), 0.5);
  const double zeroK[4] = {0.0, 0.0, 1.0, 1.0};
  EXPECT_EQ(velmo::AcRutIncrement(1e-3, 1e-4, 100.0, 0, 90.0, 1.0, 0, 0, zeroK, 6.0), 1e-3);
}

TEST(AsphaltRutting, ThicknessAboveFourteenInchesActsAsFourteen) {
  EXPECT_EQ(velmo::AcRutStrainRatio(1e-4, 90.0, 1e5, kAsphalt, 2.0, 14.0),
            velmo::AcRutStrainRatio(1e-4, 90.0, 1e5, kAsphalt, 2.0, 20.0));
  const double r = velmo::AcRutStrainRatio(1e-4, 90.0, 1e5, kAsphalt, 2.0, 6.0);
  EXPECT_GE(r, 0.0);
  EXPECT_LE(r, 1.0);
}

TEST(UnboundRutting, StrainHardeningGivesTheSameStrainInOneStepOrTwo) {
  for (int form : {0, 2}) {
    const double once = velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 3000.0, 12000.0, 15.0,
                                                      2e-4, 0.0, kUnbound, 10.0, 1.9, form);
    double twice = velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 1000.0, 12000.0, 15.0, 2e-4, 0.0,
                                                 kUnbound, 10.0, 1.9, form);
    twice = velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 2000.0, 12000.0, 15.0, 2e-4, twice,
                                          kUnbound, 10.0, 1.9, form);
    EXPECT_GT(once, 0.0);
    constexpr double kStepSplitting = 1e-9;  // the strain hardening round trip through exp and log
    EXPECT_NEAR(twice, once, once * kStepSplitting) << form;
  }
}

TEST(UnboundRutting, OldValueForStiffLayersNoStrainOrMissingUnitWeight) {
  EXPECT_EQ(velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 100.0, 450000.0, 10.0, 2e-4, 3e-4, kUnbound,
                                      10.0, 2.0, 0),
            3e-4);
  EXPECT_EQ(velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 100.0, 30000.0, 10.0, 0.0, 3e-4, kUnbound,
                                      10.0, 2.0, 0),
            3e-4);
  // A unit weight of 0 makes the saturated water content infinite; a water
  // content of 200 % overflows the model: the old value stays, never NaN.
  const double r = velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 100.0, 30000.0, 200.0, 2e-4, 3e-4,
                                             kUnbound, 10.0, 0.0, 0);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_GE(r, 3e-4);
}

TEST(UnboundRutting, BaseAndSubgradeDifferOnlyBySpecificGravity) {
  // Below saturation with form 0 the specific gravity does not enter.
  const double base = velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 500.0, 25000.0, 8.0, 3e-4, 0.0,
                                                kUnbound, 10.0, 2.0, 0);
  const double subgrade = velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 500.0, 25000.0, 8.0, 3e-4,
                                                        0.0, kUnbound, 10.0, 2.0, 0);
  EXPECT_EQ(base, subgrade);
  // Above saturation each caps at its own saturated water content.
  EXPECT_NE(velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 500.0, 25000.0, 40.0, 3e-4, 0.0, kUnbound,
                                      10.0, 2.0, 0),
            velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 500.0, 25000.0, 40.0, 3e-4, 0.0, kUnbound,
                                          10.0, 2.0, 0));
}
