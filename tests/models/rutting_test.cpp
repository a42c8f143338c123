/*
 * Tests the asphalt and unbound rutting models: one step against two equal in total repetitions,
 * the cases that keep the old plastic strain, the 14-inch thickness cap and the base/subgrade
 * split by specific gravity. Two local functions restate both models with every value formed at
 * its point of use; random chains of loads then require AsphaltRutModel and UnboundRutModel, which
 * form their per-step parts once, to match them bit for bit, and require the free entry points to
 * equal the model objects' Increment.
 */
#include "models/rutting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {
// Coefficients are read from index 1; the local reference models never read k[0], and the unbound
// one never reads k[3].
const double kAsphalt[4] = {0.0, 1.0, 1.0, 1.0};
const double kUnbound[4] = {0.0, 1.0, 1.0, 0.0};
// The constants of the asphalt inversion are written to about 8 digits.
constexpr double kInversionTolerance = 1e-6;
}  // namespace

// The second call starts from the first call's plastic strain, which the model turns into an
// equivalent repetition count; 500 then 1500 repetitions must land where 2000 at once does.
TEST(AsphaltRutting, StrainHardeningGivesTheSameStrainInOneStepOrTwo) {
  const double epsR = 1.5e-4, T = 95.0, z = 1.0, h = 6.0;
  const double once = velmo::AcRutIncrement(0.0, epsR, 2000.0, 0, T, z, 0, 0, kAsphalt, h);
  double twice = velmo::AcRutIncrement(0.0, epsR, 500.0, 0, T, z, 0, 0, kAsphalt, h);
  twice = velmo::AcRutIncrement(twice, epsR, 1500.0, 0, T, z, 0, 0, kAsphalt, h);
  EXPECT_GT(once, 0.0);
  EXPECT_NEAR(twice, once, once * kInversionTolerance);
}

TEST(AsphaltRutting, NeverDecreasesAndIgnoresCompressionOrNoTraffic) {
  // A compressive resilient strain leaves the plastic strain unchanged, as does zero traffic on
  // the next line.
  EXPECT_EQ(velmo::AcRutIncrement(1e-3, -1e-4, 100.0, 0, 90.0, 1.0, 0, 0, kAsphalt, 6.0), 1e-3);
  EXPECT_EQ(velmo::AcRutIncrement(1e-3, 1e-4, 0.0, 0, 90.0, 1.0, 0, 0, kAsphalt, 6.0), 1e-3);
  // A plastic strain far above what this load would make stays.
  EXPECT_EQ(velmo::AcRutIncrement(0.5, 1e-5, 1.0, 0, 50.0, 1.0, 0, 0, kAsphalt, 6.0), 0.5);
  // A zero k[1] would make the logarithm of k[1] times the depth factor undefined, so the old
  // value is returned.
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
  // Form 0 uses the given water content; any other form derives it from the modulus and the water
  // table depth, so both paths are split-tested.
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
  // A modulus of 450000 is above the 400000 limit, so the old strain comes back; the next call has
  // zero vertical strain.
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
  // Either an early return or the final max keeps the result at or above the old strain.
  EXPECT_GE(r, 3e-4);
}

TEST(UnboundRutting, BaseAndSubgradeDifferOnlyBySpecificGravity) {
  // Below saturation with form 0 the specific gravity does not enter.
  const double base = velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 500.0, 25000.0, 8.0, 3e-4, 0.0,
                                                kUnbound, 10.0, 2.0, 0);
  const double subgrade = velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 500.0, 25000.0, 8.0, 3e-4,
                                                        0.0, kUnbound, 10.0, 2.0, 0);
  // A water content of 8 lies below both saturated values here, so the cap never applies and the
  // results match exactly; 40 is capped differently by each.
  EXPECT_EQ(base, subgrade);
  // Above saturation each caps at its own saturated water content.
  EXPECT_NE(velmo::UnboundRuttingBase(0, 0, 0, 0, 0, 500.0, 25000.0, 40.0, 3e-4, 0.0, kUnbound,
                                      10.0, 2.0, 0),
            velmo::UnboundRuttingSubgrade(0, 0, 0, 0, 0, 500.0, 25000.0, 40.0, 3e-4, 0.0, kUnbound,
                                          10.0, 2.0, 0));
}

namespace {

// The two models written out as the equations read, every value formed where
// it is used: the reference for the sublayer models, whose per-step parts
// are formed once.
double WrittenAsphaltIncrement(double epsP, double epsR, double n, double T, double z,
                               const double* k, double h) {
  // Compressive or zero resilient strain, or no repetitions, leaves the plastic strain as it was.
  if (epsR <= 0.0 || n <= 0.0) return epsP;
  // k[3] divides Q, and k[1] enters a logarithm.
  if (k[1] <= 0.0 || k[3] == 0.0) return epsP;
  // Temperature floored at 1 keeps log(T) and log10(T) finite and non-negative.
  if (T <= 1.0) T = 1.0;
  const double hc = std::min(h, 14.0);
  const double C1 = -0.1039 * hc * hc + 2.4868 * hc - 17.342;
  const double C2 = 0.0172 * hc * hc - 1.7331 * hc + 27.428;
  // A non-positive depth factor is replaced by 1e-10 so its logarithm stays defined.
  double kz = (C1 + C2 * z) * std::pow(0.328196, z);
  if (kz <= 0.0) kz = 1e-10;
  double N = n;
  if (epsP != 0.0) {
    // Q is the natural log of the repetitions that would give epsP under the law below: each
    // constant is the matching log10 coefficient divided by 0.39937 and converted to natural logs,
    // e.g. 3.15552 times ln 10 divided by 0.39937 gives 18.1933.
    double Q = (2.5039437 * std::log(epsP / epsR) + 18.19328771 - 2.5039437 * std::log(k[1] * kz) -
                4.3418383955 * k[2] * std::log(T)) /
               k[3];
    // Clamping Q at 0 means an existing strain counts as at least one prior repetition, since
    // exp(0) is 1.
    if (Q <= 0.0) Q = 0.0;
    N = std::exp(Q) + n;
  }
  const double logRatio = std::log10(k[1] * kz) - 3.15552 + 1.734 * k[2] * std::log10(T) +
                          0.39937 * k[3] * std::log10(N);
  double strain = epsR * std::pow(10.0, logRatio);
  // The strain is clamped to [0, 1]; a non-finite result, or one below the old strain, leaves the
  // old strain in place.
  strain = strain < 0.0 ? 0.0 : (strain > 1.0 ? 1.0 : strain);
  return std::isfinite(strain) ? std::max(epsP, strain) : epsP;
}

double WrittenUnboundIncrement(double Gs, double N, double Mr, double Wc, double epsV,
                               double epsP, const double* k, double GWT, double gammaRatio,
                               int form) {
  if (epsV <= 0.0 || N <= 0.0) return epsP;
  // Saturated water content in percent; a gammaRatio of 0 makes it infinite, so the cap below then
  // has no effect.
  const double Wsat = 100.0 * (Gs / gammaRatio - 1.0) / Gs;
  if (form != 0) Wc = 51.712 * std::pow(std::pow(Mr / 2555.0, 1.5625), -0.3586 * std::pow(GWT, 0.1192));
  Wc = std::min(Wc, Wsat);
  const double beta = std::pow(10.0, -0.61119 - 0.017638 * Wc);
  const double rho = 1e9 * std::pow(std::log(0.0075) / (1.0 - std::pow(1e9, beta)), 1.0 / beta);
  double R = (0.15 * std::exp(std::pow(rho, beta)) + 20.0 * std::exp(std::pow(rho / 1e9, beta))) / 2.0;
  // The ratio R is floored at 1.
  if (R < 1.0) R = 1.0;
  double N0 = 0.0;
  if (epsP > 0.0) {
    double w = epsP / (k[1] * R * epsV);
    // Capping w below 1 keeps -log(w) positive so the equivalent repetition count N0 stays finite.
    if (w >= 1.0) w = 0.9999;
    N0 = rho / std::pow(-std::log(w) / k[2], 1.0 / beta);
  }
  // When the equivalent repetitions exceed the new load count by more than 1e20 times, the step is
  // treated as adding nothing.
  if (N0 > 1e20 * N) return epsP;
  // Layers stiffer than 400000 do not deform under this model.
  if (Mr > 400000.0) return epsP;
  const double next = k[1] * R * epsV * std::exp(-std::pow(k[2] * rho / (N0 + N), beta));
  return std::isfinite(next) ? std::max(epsP, next) : epsP;
}

}  // namespace

TEST(SublayerRutModels, GiveTheBitsOfTheModelsWrittenOutForEveryLoad) {
  // A chain of loads on one sublayer, as a step feeds it: the model made once
  // for the step, then each bin's strain and repetitions.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
  int deformedAsphalt = 0, deformedUnbound = 0;
  for (int sublayer = 0; sublayer < 200; ++sublayer) {
    const double k[4] = {0.0, between(0.2, 3.0), between(0.5, 1.5), between(0.5, 1.5)};
    // The temperature range dips below the floor of 1 and the thickness range passes the 14-inch
    // cap, so both clamps are exercised.
    const double T = between(-10.0, 130.0), z = between(0.0, 12.0), h = between(1.0, 20.0);
    const velmo::AsphaltRutModel asphalt(T, z, k, h);
    // Odd sublayers take the base gravity, even ones the subgrade gravity; form cycles through 0,
    // 1 and 2.
    const double Gs = sublayer % 2 ? velmo::kBaseSpecificGravity : velmo::kSubgradeSpecificGravity;
    const double Mr = between(5000.0, 450000.0), Wc = between(2.0, 40.0);
    const double GWT = between(1.0, 30.0), gamma = between(1.5, 2.2);
    const int form = sublayer % 3;
    const velmo::UnboundRutModel unbound(Gs, Mr, Wc, k, GWT, gamma, form);
    double epsA = 0.0, epsU = 0.0, writtenA = 0.0, writtenU = 0.0;
    for (int load = 0; load < 60; ++load) {
      // Every load with load % 7 == 3 is compressive, and every load with load % 11 == 5 has zero
      // repetitions, hitting the early returns inside chains.
      const double strain = load % 7 == 3 ? -1e-5 : between(0.0, 4e-4);
      const double n = load % 11 == 5 ? 0.0 : std::pow(10.0, between(-2.0, 6.0));
      epsA = asphalt.Increment(epsA, strain, n);
      writtenA = WrittenAsphaltIncrement(writtenA, strain, n, T, z, k, h);
      epsU = unbound.Increment(epsU, strain, n);
      writtenU = WrittenUnboundIncrement(Gs, n, Mr, Wc, strain, writtenU, k, GWT, gamma, form);
      // memcmp compares bit patterns, so the two paths must round every operation identically, and
      // even 0.0 against -0.0 would fail.
      ASSERT_EQ(std::memcmp(&epsA, &writtenA, sizeof epsA), 0) << "asphalt, load " << load;
      ASSERT_EQ(std::memcmp(&epsU, &writtenU, sizeof epsU), 0) << "unbound, load " << load;
    }
    // Counts the chains that end with a positive plastic strain.
    deformedAsphalt += epsA > 0.0;
    deformedUnbound += epsU > 0.0;
    // The entry points of the models are the same arithmetic.
    EXPECT_EQ(velmo::AcRutIncrement(epsA, 2e-4, 1000.0, 0, T, z, 0, 0, k, h),
              asphalt.Increment(epsA, 2e-4, 1000.0));
    // Chooses the base or subgrade entry point by the gravity given to the model object.
    EXPECT_EQ((Gs == velmo::kBaseSpecificGravity ? velmo::UnboundRuttingBase
                                                  : velmo::UnboundRuttingSubgrade)(
                  0, 0, 0, 0, 0, 1000.0, Mr, Wc, 2e-4, epsU, k, GWT, gamma, form),
              unbound.Increment(epsU, 2e-4, 1000.0));
  }
  // Most chains deform (the stiff unbound layers above 400000 psi do not).
  EXPECT_GT(deformedAsphalt, 150);
  // Of 200 chains, more than 150 must deform in each model.
  EXPECT_GT(deformedUnbound, 150);
}
