/*
 * Tests the aged asphalt modulus and its helpers on layer 1 of a mix table built by `TypicalMix`.
 * `AgedDynamicModulus` is checked in three branches. Mode 0 is the sigmoid. Mode 1 uses the csv
 * master curve when `masterCurveFromCsv` is set and the binder viscosity otherwise. The checks
 * cover aging, temperature, frequency, clamping and the cold-climate fallback. The penetration
 * index, cracked-modulus and damaged-modulus wrappers are then checked against these moduli and
 * the damage relations. Each test builds its own table, so no state is shared between tests.
 */
#include "models/aged_modulus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "models/aging.h"
#include "models/damage_relations.h"
#include "platform/warnings.h"

namespace {

// Moduli go through 10^(10^x) viscosities and a sigmoid: a few ulps of x.
constexpr double kModulusRelTol = 1e-12;

// Layer 1: a dense mix with a PG 64-22-like binder, sigmoid in psi.
velmo::AcMixTable TypicalMix() {
  // Only index 1 of each field is filled, so every call below must pass layer 1.
  velmo::AcMixTable mix;
  mix.sigmoidDelta[1] = 2.86;
  mix.sigmoidAlpha[1] = 3.87;
  mix.sigmoidBeta[1] = -1.2;
  mix.sigmoidGamma[1] = 0.5;
  mix.viscosityShiftC[1] = 1.255882;
  mix.binderA[1] = 10.98;
  mix.binderVts[1] = -3.68;
  mix.referenceTemperature[1] = 70.0;
  mix.airVoids[1] = 7.0;
  mix.effectiveBinderVolume[1] = 11.0;
  mix.retained34[1] = 5.0;
  mix.retained38[1] = 25.0;
  mix.retainedNo4[1] = 50.0;
  mix.passingNo200[1] = 5.0;
  // csv master curve: sigmoid m0..m3, log aT = m4 T^2 + m5 T + m6.
  const double csv[7] = {2.5, 4.0, -1.0, 0.55, 0.0001, -0.06, 3.7};
  // The master-curve array is indexed coefficient first, then layer.
  for (int m = 0; m < 7; ++m) mix.csvMasterCurve[m][1] = csv[m];
  return mix;
}

velmo::AcMixTable CsvMix() {
  velmo::AcMixTable mix = TypicalMix();
  // With mode 1, this flag switches from the binder branch to the csv curve.
  mix.masterCurveFromCsv[1] = 1;
  return mix;
}

// Reference sigmoid, written out apart from the code. At logTr 0 it gives 10^(2.86 + 3.87 / (1 +
// e^-1.2)) = 10^5.83, about 6.8e5 psi.
double Sigmoid(const velmo::AcMixTable& mix, double logTr) {
  return std::pow(10.0, mix.sigmoidDelta[1] +
                            mix.sigmoidAlpha[1] / (1.0 + std::exp(mix.sigmoidBeta[1] +
                                                                   mix.sigmoidGamma[1] * logTr)));
}

enum Branch { SigmoidBranch, CsvBranch, BinderBranch };
// Pairs a mode with a mix. The binder case is mode 1 on a mix whose csv flag is left unset.
struct BranchCase {
  const char* name;
  int mode;
  velmo::AcMixTable mix;
};
std::vector<BranchCase> AllBranches() {
  return {{"sigmoid", 0, TypicalMix()}, {"csv", 1, CsvMix()}, {"binder", 1, TypicalMix()}};
}

}  // namespace

TEST(AgedModulus, SigmoidAtReferenceTemperatureAndOneHertzIsItsMidValue) {
  const velmo::AcMixTable mix = TypicalMix();
  // At the reference temperature the viscosity shift is 0, and 1 Hz makes log10(1/f) 0, so the
  // reduced time is 0. With age 0, depth changes nothing.
  const double expected = std::pow(10.0, 2.86 + 3.87 / (1.0 + std::exp(-1.2)));
  for (double z : {0.0, 2.0}) {
    EXPECT_NEAR(velmo::AgedDynamicModulus(0, 1, mix, 60.0, 70.0, z, 0.0, 1.0), expected,
                expected * kModulusRelTol);
  }
}

TEST(AgedModulus, NoAgeGivesTheUnagedModulusInEveryBranch) {
  const double t = 95.0, f = 10.0;
  const velmo::AcMixTable mix = TypicalMix();
  const double eta = velmo::LineViscosity(mix, 1, t);
  const double etaRef = velmo::LineViscosity(mix, 1, 70.0);
  // Reduced time is log10(1/f) minus c times the log viscosity shift. At 10 Hz the first term is
  // -1.
  const double unaged = Sigmoid(mix, std::log10(1.0 / f) - 1.255882 * (std::log10(eta) - std::log10(etaRef)));
  EXPECT_NEAR(velmo::AgedDynamicModulus(0, 1, mix, 60.0, t, 1.0, 0.0, f), unaged,
              unaged * kModulusRelTol);

  const velmo::AcMixTable csvMix = CsvMix();
  // At 95 F this gives 0.9025 - 5.7 + 3.7 = -1.0975, so the csv reduced time is -1 + 1.0975 =
  // 0.0975.
  const double logAt = 0.0001 * t * t - 0.06 * t + 3.7;
  const double csv = std::pow(10.0, 2.5 + 4.0 / (1.0 + std::exp(-1.0 + 0.55 * (std::log10(1.0 / f) - logAt))));
  EXPECT_NEAR(velmo::AgedDynamicModulus(1, 1, csvMix, 60.0, t, 1.0, 0.0, f), csv,
              csv * kModulusRelTol);

  // The binder branch without aging does not depend on the depth.
  const double binderAtSurface = velmo::AgedDynamicModulus(1, 1, mix, 60.0, t, 0.0, 0.0, f);
  for (double z : {0.5, 3.0, 10.0}) {
    EXPECT_NEAR(velmo::AgedDynamicModulus(1, 1, mix, 60.0, t, z, 0.0, f), binderAtSurface,
                binderAtSurface * kModulusRelTol);
  }
  // Only an order-of-magnitude check, since the binder branch has no closed form here.
  EXPECT_GT(binderAtSurface, 1e4);
  EXPECT_LT(binderAtSurface, 1e6);
}

TEST(AgedModulus, FallsWithTemperatureAndRisesWithFrequencyInEveryBranch) {
  for (const BranchCase& c : AllBranches()) {
    for (double age : {0.0, 60.0}) {
      // Starting far above any modulus lets the first temperature pass.
      double previous = 1e30;
      for (double t : {40.0, 60.0, 80.0, 100.0, 120.0}) {  // above the viscosity cap
        const double e = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, t, 1.0, age, 10.0);
        EXPECT_LT(e, previous) << c.name << " age " << age << " T " << t;
        previous = e;
      }
      previous = 0.0;
      for (double f : {0.1, 1.0, 5.0, 25.0, 100.0}) {
        const double e = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 1.0, age, f);
        EXPECT_GT(e, previous) << c.name << " age " << age << " f " << f;
        previous = e;
      }
    }
  }
}

TEST(AgedModulus, AgingStiffensTheMixNearTheSurface) {
  for (const BranchCase& c : AllBranches()) {
    // Same temperature, frequency and age at 0.5 in versus 6 in, so only the depth profile of the
    // aging differs.
    const double fresh = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 0.5, 0.0, 10.0);
    const double aged = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 0.5, 120.0, 10.0);
    const double agedDeep = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 6.0, 120.0, 10.0);
    EXPECT_GT(aged, fresh) << c.name;
    EXPECT_GT(aged, agedDeep) << c.name;
  }
}

TEST(AgedModulus, ColdBinderBeyondTheCapGivesOneUnagedModulus) {
  const velmo::AcMixTable mix = TypicalMix();
  // Both temperatures hit the viscosity cap, so the shift is equal and the moduli must match
  // exactly.
  ASSERT_EQ(velmo::LineViscosity(mix, 1, 0.0), velmo::kViscosityCap);
  ASSERT_EQ(velmo::LineViscosity(mix, 1, 10.0), velmo::kViscosityCap);
  EXPECT_EQ(velmo::AgedDynamicModulus(0, 1, mix, 60.0, 0.0, 1.0, 0.0, 10.0),
            velmo::AgedDynamicModulus(0, 1, mix, 60.0, 10.0, 1.0, 0.0, 10.0));
}

TEST(AgedModulus, ColdClimateSurfaceKeepsAFiniteModulus) {
  // The aging law gives a negative viscosity here; the binder stays unaged.
  platform::Warnings run;
  // Stderr is captured before the loop, because only the call given `&run` may print the "unaged"
  // warning.
  testing::internal::CaptureStderr();
  for (const BranchCase& c : AllBranches()) {
    const double aged =
        velmo::AgedDynamicModulus(c.mode, 1, c.mix, 20.0, 60.0, 0.0, 12.0, 10.0, &run);
    const double fresh = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 20.0, 60.0, 0.0, 0.0, 10.0);
    EXPECT_TRUE(std::isfinite(aged)) << c.name;
    EXPECT_NEAR(aged, fresh, fresh * kModulusRelTol) << c.name;
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unaged"), std::string::npos);
}

TEST(AgedModulus, StandingLoadGivesTheModulusOfTheSmallestFrequency) {
  for (const BranchCase& c : AllBranches()) {
    // Zero and negative frequencies must give exactly this value, as if raised to the minimum
    // frequency.
    const double floor = velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 1.0, 24.0,
                                                   velmo::kMinLoadingFrequency);
    EXPECT_TRUE(std::isfinite(floor)) << c.name;
    EXPECT_GT(floor, 0.0) << c.name;
    EXPECT_EQ(velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 1.0, 24.0, 0.0), floor);
    EXPECT_EQ(velmo::AgedDynamicModulus(c.mode, 1, c.mix, 60.0, 80.0, 1.0, 24.0, -3.0), floor);
  }
}

TEST(AgedModulus, BinderBranchNeverFallsBelowTheSigmoidFloor) {
  // A sigmoid near 10^8 psi makes the aging factor 0.81924 - 2.9843e-8 E negative.
  velmo::AcMixTable mix = TypicalMix();
  // With beta -30 the exponential is tiny, so the sigmoid sits near 10^(4 + 4) psi. The binder
  // branch then returns exactly 10^delta = 1e4.
  mix.sigmoidDelta[1] = 4.0;
  mix.sigmoidAlpha[1] = 4.0;
  mix.sigmoidBeta[1] = -30.0;
  EXPECT_GT(velmo::AgedDynamicModulus(0, 1, mix, 60.0, 40.0, 1.0, 0.0, 10.0), 5e7);
  EXPECT_EQ(velmo::AgedDynamicModulus(1, 1, mix, 60.0, 40.0, 1.0, 0.0, 10.0), 1e4);
}

TEST(AgedPenetrationIndex, TypicalBinderHardensWithAge) {
  const velmo::AcMixTable mix = TypicalMix();
  // Arguments are layer, mix, mean annual air temperature, temperature, depth and age in months.
  const double fresh = velmo::AgedPenetrationIndex(1, mix, 60.0, 70.0, 0.5, 0);
  const double aged = velmo::AgedPenetrationIndex(1, mix, 60.0, 70.0, 0.5, 120);
  EXPECT_GT(fresh, -3.0);
  EXPECT_LT(fresh, 5.0);
  constexpr double kHandValue = 5e-4;  // the hand evaluation of the formulas carries three digits
  EXPECT_NEAR(fresh, -0.0734, kHandValue);
  EXPECT_LT(aged, fresh);
  // The temperature argument plays no part.
  EXPECT_EQ(velmo::AgedPenetrationIndex(1, mix, 60.0, 10.0, 0.5, 120), aged);
}

TEST(AgedPenetrationIndex, RawValuesOutsideTheRangeAreClamped) {
  // Softening points just below and above 25 C put the index near its pole.
  velmo::AcMixTable mix = TypicalMix();
  // With this slope, A values 12.51 and 12.525 fall on either side of the pole. The raw index is
  // clamped to [-3, 5].
  mix.binderVts[1] = -4.3;
  mix.binderA[1] = 12.51;  // raw index about 9.0
  EXPECT_EQ(velmo::AgedPenetrationIndex(1, mix, 60.0, 70.0, 0.5, 0), 5.0);
  mix.binderA[1] = 12.525;  // raw index about -9.3
  EXPECT_EQ(velmo::AgedPenetrationIndex(1, mix, 60.0, 70.0, 0.5, 0), -3.0);
}

TEST(AgedCrackedModulus, AgesAtTheOffsetPlusHalfTheLayerEntryAndRecordsTheUndamagedValue) {
  const velmo::AcMixTable mix = TypicalMix();
  // Layer 1 reads thickness[1] = 3.0. Half of it plus the 2.0 offset puts the aging depth at 3.5
  // in.
  const double thickness[4] = {1.0, 3.0, 2.0, 2.0};  // entry 1 is read for layer 1
  const double age[3] = {0.0, 96.0, 0.0};
  // The integer argument 2 picks the slot that receives the undamaged modulus.
  double undamaged[4] = {};
  const double depthOffset = 2.0;
  const double expectedUndamaged =
      velmo::AgedDynamicModulus(0, 1, mix, 60.0, 75.0, depthOffset + 1.5, 96.0, 8.0);

  const double none = velmo::AgedCrackedModulus(1, mix, 60.0, 75.0, thickness, age, 8.0,
                                                depthOffset, 0.0, undamaged, 2, 5.0);
  EXPECT_NEAR(undamaged[2], expectedUndamaged, expectedUndamaged * kModulusRelTol);
  EXPECT_EQ(none, undamaged[2]);  // no cracking, no reduction

  // Cleared so the second call must write the slot again.
  undamaged[2] = 0.0;
  const double cracked = velmo::AgedCrackedModulus(1, mix, 60.0, 75.0, thickness, age, 8.0,
                                                   depthOffset, 1500.0, undamaged, 2, 5.0);
  EXPECT_NEAR(undamaged[2], expectedUndamaged, expectedUndamaged * kModulusRelTol);
  // The cracking of 1500 is applied with the sigmoid delta 2.86 and the trailing 5.0.
  EXPECT_EQ(cracked, velmo::AcModulusFromCracking(undamaged[2], 2.86, 1500.0, 5.0));
  EXPECT_LT(cracked, undamaged[2]);

  // The csv and binder choices play no part for an existing layer.
  const velmo::AcMixTable csvMix = CsvMix();
  double other[4] = {};
  velmo::AgedCrackedModulus(1, csvMix, 60.0, 75.0, thickness, age, 8.0, depthOffset, 0.0, other,
                            2, 5.0);
  // The csv mix gives the same modulus, so for this path the csv flag is ignored.
  EXPECT_EQ(other[2], undamaged[2]);
}

TEST(AgedDamagedModulus, AppliesTheDamageToTheAgedModulus) {
  const velmo::AcMixTable mix = TypicalMix();
  // thickness[1] = 4 and offset 0 put the aging depth at 2 in, aged 48 months.
  const double thickness[2] = {4.0, 4.0};
  const double age[2] = {0.0, 48.0};
  double undamaged[3] = {};
  const double e = velmo::AgedDamagedModulus(1, mix, 60.0, 75.0, thickness, age, 8.0, 0.0, 0.5,
                                             undamaged, 1);
  EXPECT_GT(undamaged[1], 0.0);
  // The damage 0.5 reduces the aged modulus toward 10^2.86.
  EXPECT_EQ(e, velmo::AcDamagedModulus(undamaged[1], 2.86, 0.5));
}
