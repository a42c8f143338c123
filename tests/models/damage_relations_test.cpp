#include "models/damage_relations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/fatigue.h"

namespace {

// The inverses carry ln 10 to 7 digits (2.302585, 0.460517, 0.1381551):
// a round trip is good to about 1e-6 relative.
constexpr double kWrittenConstantsRelTol = 2e-6;

constexpr double kDelta = 2.5;  // sigmoid floor 10^2.5 psi

// The same closed form evaluated twice, for moduli up to 1e6 psi: a few
// roundings, far below 1e-9 psi.
constexpr double kSameFormulaPsi = 1e-9;
// A sigmoid limit (or its exact midpoint) reached to within 1e-20 of the
// modulus: only the rounding of a modulus near 1e6 psi is left.
constexpr double kLimitPsi = 1e-6;
// Poisson ratios (about 0.3) computed twice: a few roundings of 5e-17.
constexpr double kSameFormulaRatio = 1e-15;
// A Poisson ratio at a limit or at the midpoint of its logistic: the
// rounding of exp near 0 or 1.
constexpr double kRatioAtLimit = 1e-12;
// A stabilized damage through exp and log and back: about 1e-14.
constexpr double kStabilizedRoundTrip = 1e-12;
// The cracking round trip passes a logarithm of C4 / FC - 1, good to about
// 1e-10 relative.
constexpr double kCrackingRoundTripRelTol = 1e-9;
}  // namespace

TEST(DamageRelations, AsphaltModulusAtReferenceDamages) {
  const double e0 = 800000.0, floor = std::pow(10.0, kDelta);
  EXPECT_NEAR(velmo::AcDamagedModulus(e0, kDelta, 1.0), floor + (e0 - floor) / (1.0 + std::exp(-0.3)),
              kSameFormulaPsi);
  EXPECT_NEAR(velmo::AcDamagedModulus(e0, kDelta, 1e-9), e0, kLimitPsi);
  EXPECT_EQ(velmo::AcDamagedModulus(e0, kDelta, 0.0), e0);
  EXPECT_NEAR(velmo::AcDamagedModulus(e0, kDelta, 1e12), floor, kLimitPsi);
  double previous = e0;
  for (double d : {0.01, 0.1, 0.5, 1.0, 2.0, 10.0}) {
    const double e = velmo::AcDamagedModulus(e0, kDelta, d);
    EXPECT_LT(e, previous);
    previous = e;
  }
}

TEST(DamageRelations, AsphaltModulusDamageRoundTrip) {
  const double e0 = 800000.0;
  for (double d : {0.001, 0.05, 0.3, 1.0, 3.0, 50.0}) {
    const double e = velmo::AcDamagedModulus(e0, kDelta, d);
    EXPECT_NEAR(velmo::AcDamageFromModulus(e0, e, kDelta), d, d * kWrittenConstantsRelTol)
        << "D = " << d;
  }
  for (double e : {700000.0, 300000.0, 5000.0}) {
    const double d = velmo::AcDamageFromModulus(800000.0, e, kDelta);
    EXPECT_NEAR(velmo::AcDamagedModulus(800000.0, kDelta, d), e, e * kWrittenConstantsRelTol);
  }
}

TEST(DamageRelations, AsphaltDamageIsZeroAboveAndSaturatesAtTheBounds) {
  const double e0 = 800000.0;
  EXPECT_EQ(velmo::AcDamageFromModulus(e0, e0, kDelta), 0.0);
  EXPECT_EQ(velmo::AcDamageFromModulus(e0, 900000.0, kDelta), 0.0);
  const double floor = std::exp(2.302585 * kDelta);
  const double atFloor = velmo::AcDamageFromModulus(e0, floor, kDelta);
  EXPECT_TRUE(std::isfinite(atFloor));
  EXPECT_GT(atFloor, 1e6);
  EXPECT_EQ(velmo::AcDamageFromModulus(e0, floor / 2.0, kDelta), atFloor);
  EXPECT_EQ(velmo::AcDamageFromModulus(e0, -1.0, kDelta), atFloor);
  // Never decreasing as the modulus falls.
  EXPECT_LE(velmo::AcDamageFromModulus(e0, floor * 1.01, kDelta), atFloor);
  EXPECT_NEAR(velmo::AcDamagedModulus(e0, kDelta, atFloor), std::pow(10.0, kDelta), kLimitPsi);
}

TEST(DamageRelations, CrackingToModulusEqualsDamageToModulusThroughTheCrackingTransfer) {
  const double e0 = 600000.0;
  for (double h : {2.0, 5.0, 10.0}) {
    for (double d : {0.002, 0.1, 0.8, 2.5}) {
      const double fc = velmo::FatigueCrackFromDamageCal(d, 1.0, 1.0, 6000.0, h);
      const double byDamage = velmo::AcDamagedModulus(e0, kDelta, d);
      EXPECT_NEAR(velmo::AcModulusFromCracking(e0, kDelta, fc, h), byDamage, byDamage * kCrackingRoundTripRelTol)
          << "h = " << h << ", D = " << d;
    }
  }
}

TEST(DamageRelations, CrackingOutsideItsScaleGivesTheBoundModuli) {
  const double e0 = 600000.0;
  EXPECT_EQ(velmo::AcModulusFromCracking(e0, kDelta, 0.0, 4.0), e0);
  EXPECT_EQ(velmo::AcModulusFromCracking(e0, kDelta, -5.0, 4.0), e0);
  EXPECT_EQ(velmo::AcModulusFromCracking(e0, kDelta, 6000.0, 4.0), std::pow(10.0, kDelta));
  EXPECT_EQ(velmo::AcModulusFromCracking(e0, kDelta, 7500.0, 4.0), std::pow(10.0, kDelta));
  EXPECT_LT(velmo::AcModulusFromCracking(e0, kDelta, 3000.0, 4.0), e0);
}

TEST(DamageRelations, PoissonRatioFollowsTheModulusWithDefaultCoefficients) {
  // With the defaults: 0.15 + 0.35 / (1 + exp(-1.63 + 3.845e-6 E)).
  EXPECT_NEAR(velmo::AcPoissonRatio(0.0, 0.0, 0.0), 0.15 + 0.35 / (1.0 + std::exp(-1.63)), kSameFormulaRatio);
  const double midpoint = 1.63 / 3.845e-6;  // exp(0) = 1
  EXPECT_NEAR(velmo::AcPoissonRatio(midpoint, 0.0, 0.0), 0.325, kRatioAtLimit);
  EXPECT_NEAR(velmo::AcPoissonRatio(1e8, 0.0, 0.0), 0.15, kRatioAtLimit);
  EXPECT_NEAR(velmo::AcPoissonRatio(1000.0, -1.0, 2e-6), 0.15 + 0.35 / (1.0 + std::exp(-0.998)),
              kSameFormulaRatio);
  EXPECT_GT(velmo::AcPoissonRatio(100000.0, 0.0, 0.0), velmo::AcPoissonRatio(1000000.0, 0.0, 0.0));
}

TEST(DamageRelations, StabilizedBaseModulusAndItsInverses) {
  const double e0 = 1000000.0, eMin = 50000.0;
  EXPECT_NEAR(velmo::CtbDamagedModulus(e0, eMin, 0.0), eMin + (e0 - eMin) / (1.0 + std::exp(-4.0)),
              kSameFormulaPsi);
  EXPECT_NEAR(velmo::CtbDamagedModulus(e0, eMin, 2.0 / 7.0), (e0 + eMin) / 2.0, kLimitPsi);
  for (double d : {0.01, 2.0 / 7.0, 0.5, 1.2}) {
    const double e = velmo::CtbDamagedModulus(e0, eMin, d);
    EXPECT_NEAR(velmo::CtbDamageFromModulus(e0, eMin, e), d, kStabilizedRoundTrip) << "D = " << d;
    // The other stabilized form: Emin + (E0 - Emin) / (1 + exp(4 D - 5)), modulus first.
    const double eAlt = eMin + (e0 - eMin) / (1.0 + std::exp(4.0 * d - 5.0));
    EXPECT_NEAR(velmo::CtbDamageFromModulusAlt(eAlt, e0, eMin), d, kStabilizedRoundTrip) << "D = " << d;
  }
}

TEST(DamageRelations, StabilizedDamageIsNeverNegativeAndSaturatesAtTheFloor) {
  const double e0 = 1000000.0, eMin = 50000.0;
  EXPECT_EQ(velmo::CtbDamageFromModulus(e0, eMin, e0), 0.0);
  EXPECT_EQ(velmo::CtbDamageFromModulus(e0, eMin, 1.2e6), 0.0);
  // Between the D = 0 modulus and E0 the inverse would be negative: that
  // modulus lies exp(-4) / (1 + exp(-4)) = 1.8 % of E0 - Emin below E0.
  const double intact = velmo::CtbDamagedModulus(e0, eMin, 0.0);
  constexpr double kSevenDigits = 1e-6;  // 0.0179862 carries seven digits of the fraction
  EXPECT_NEAR(e0 - intact, 0.0179862 * (e0 - eMin), kSevenDigits * (e0 - eMin));
  EXPECT_EQ(velmo::CtbDamageFromModulus(e0, eMin, 0.999 * e0), 0.0);
  EXPECT_EQ(velmo::CtbDamageFromModulus(e0, eMin, (intact + e0) / 2.0), 0.0);
  EXPECT_GT(velmo::CtbDamageFromModulus(e0, eMin, intact - 1000.0), 0.0);
  EXPECT_EQ(velmo::CtbDamageFromModulusAlt(0.9999 * e0, e0, eMin), 0.0);
  EXPECT_EQ(velmo::CtbDamageFromModulusAlt(1.1 * e0, e0, eMin), 0.0);
  const double atFloor = velmo::CtbDamageFromModulus(e0, eMin, eMin);
  EXPECT_TRUE(std::isfinite(atFloor));
  EXPECT_EQ(velmo::CtbDamageFromModulus(e0, eMin, 10.0), atFloor);
  EXPECT_NEAR(velmo::CtbDamagedModulus(e0, eMin, atFloor), eMin, kLimitPsi);
  EXPECT_TRUE(std::isfinite(velmo::CtbDamageFromModulusAlt(eMin, e0, eMin)));
}
