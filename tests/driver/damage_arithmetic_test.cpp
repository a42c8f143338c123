// The arithmetic of the damage accumulation against hand-computed values:
// the month's load count, how it is shared out over the evaluations of the
// month, the equivalent depths, the thermal strain depth, and the rut of a
// thick last unbound sublayer integrated over its decaying strain.
#include "driver/damage_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "response/depths.h"

namespace velmo {
namespace {

// Sums and cube roots of hand values agree to a few units in the last place.
constexpr double kRounding = 1e-12;

TEST(DamageArithmetic, EachAnalysisMonthTakesItsOwnRowOfLoadCounts) {
  auto traffic = std::make_unique<Traffic_Input>();
  // Tandem axles, bin 3: 120 in the first month, none in the second, 40 in
  // the third.
  traffic->axleLoadCounts[TandemAxle][0][3] = 120.0;
  traffic->axleLoadCounts[TandemAxle][2][3] = 40.0;
  EXPECT_EQ(MonthLoadCount(*traffic, TandemAxle, 1, 3), 120.0);
  EXPECT_EQ(MonthLoadCount(*traffic, TandemAxle, 2, 3), 0.0);
  EXPECT_EQ(MonthLoadCount(*traffic, TandemAxle, 3, 3), 40.0);
}

TEST(DamageArithmetic, AMonthsLoadsAreSharedOutWholeOverItsEvaluations) {
  // Walk the evaluations of a month as the loop does (S sub-periods, 5
  // quintiles each; rutting at each of the W + 1 wander offsets w = 0..W)
  // and add up the repetitions each takes: the month's count comes back.
  constexpr double kCount = 3000.0;
  constexpr double kFactor = 2.5;  // repetitions an axle group counts for at the depth
  for (int S : {1, 2}) {
    double fatigue = 0.0;
    for (int s = 0; s < S; ++s)
      for (int q = 0; q < 5; ++q)
        fatigue += BinRepetitions(kFactor, kCount, FatigueEvaluationsPerMonth(S));
    EXPECT_NEAR(fatigue, kFactor * kCount, kRounding * kCount) << S << " sub-periods";
    for (int W : {0, 10, 20}) {
      double rutting = 0.0;
      for (int s = 0; s < S; ++s)
        for (int q = 0; q < 5; ++q)
          for (int w = 0; w <= W; ++w)
            rutting += BinRepetitions(kFactor, kCount, RuttingEvaluationsPerMonth(S, W));
      EXPECT_NEAR(rutting, kFactor * kCount, kRounding * kCount)
          << S << " sub-periods, " << W << " wander steps";
    }
  }
  // By hand: one sub-period and no wander, 5 evaluations; two sub-periods
  // and 20 steps of wander, 5 x 2 x 21.
  EXPECT_EQ(RuttingEvaluationsPerMonth(1, 0), 5.0);
  EXPECT_EQ(RuttingEvaluationsPerMonth(2, 20), 210.0);
  EXPECT_EQ(FatigueEvaluationsPerMonth(2), 10.0);
}

TEST(DamageArithmetic, ABinLoadScalesTheTireResponsesByItsLoadPerTire) {
  TrafficSummary summary;
  summary.tireLoad = 4500.0;
  summary.tireCount[TandemAxle] = 8;
  summary.binLoad[TandemAxle][0] = 36000.0;  // 4500 lbf on each of 8 tires
  summary.binLoad[TandemAxle][1] = 9000.0;
  EXPECT_DOUBLE_EQ(BinLoadScale(summary, TandemAxle, 0), 1.0);
  EXPECT_DOUBLE_EQ(BinLoadScale(summary, TandemAxle, 1), 0.25);
}

// Three sublayers 2, 3 and 10 in thick with moduli 8, 1 and 1/8 times the
// reference: stiffness ratios (E / Eref)^(1/3) of 2, 1 and 1/2.
PavementStructure ThreeSublayers() {
  PavementStructure a;
  a.nSublayers = 3;
  const double h[3] = {2.0, 3.0, 10.0};
  const double e[3] = {800000.0, 100000.0, 12500.0};
  for (int k = 0; k < 3; ++k) {
    a.sublayerThickness[k] = h[k];
    a.sublayerModulus[k] = e[k];
  }
  return a;
}
constexpr double kReference = 100000.0;

TEST(DamageArithmetic, FatigueEquivalentDepthCountsEachSublayerDownToTheDepthWhole) {
  const PavementStructure a = ThreeSublayers();
  struct Case {
    double z, equivalent;
  };
  const Case cases[] = {
      {0.0, 0.0},                // the surface
      {1.999999, 4.0},           // in the first sublayer: 2 in x 2
      {4.999999, 7.0},           // + 3 in x 1
      {14.999999, 12.0},         // + 10 in x 1/2
      {3.0, 7.0},                // inside the second, counted whole
  };
  for (const Case& c : cases)
    EXPECT_NEAR(FatigueEquivalentDepth(a, kReference, c.z), c.equivalent, kRounding) << c.z;
  // Without a reference modulus every ratio is 1: the depths themselves.
  EXPECT_NEAR(FatigueEquivalentDepth(a, 0.0, 4.999999), 5.0, kRounding);
}

TEST(DamageArithmetic, RutEquivalentDepthIsTheMidDepthAndForTheLastSublayerItsTop) {
  const PavementStructure a = ThreeSublayers();
  const auto z = RutEquivalentDepths(a, kReference);
  EXPECT_NEAR(z[0], 2.0, kRounding);  // 1 in x 2
  EXPECT_NEAR(z[1], 5.5, kRounding);  // 2 in x 2 + 1.5 in x 1
  EXPECT_NEAR(z[2], 7.0, kRounding);  // the top of the last: 2 x 2 + 3 x 1
}

TEST(DamageArithmetic, TheThermalStrainsGoToTheSurfaceAndTheBottomOfAHalfInchTopSublayer) {
  PavementStructure s;
  s.nSublayers = 3;
  const double h[3] = {0.5, 3.0, 30.0};
  const int type[3] = {Asphalt, Asphalt, Subgrade};
  for (int k = 0; k < 3; ++k) {
    s.sublayerThickness[k] = h[k];
    s.sublayerType[k] = type[k];
    s.sublayerLayer[k] = k + 1;
  }
  const DepthSet d = EvaluationDepths(s);
  ASSERT_GE(d.nDamageDepths, 3);
  EXPECT_EQ(ThermalStatisticAt(d.damageDepths[0]), 0);
  EXPECT_EQ(ThermalStatisticAt(d.damageDepths[1]), 1) << "just above the bottom of the 0.5 in top";
  EXPECT_EQ(ThermalStatisticAt(d.damageDepths[2]), -1);
  EXPECT_EQ(ThermalStatisticAt(0.5), -1) << "no damage depth lies on a sublayer bottom";
  EXPECT_EQ(ThermalStatisticAt(0.25), -1);
}

TEST(DamageArithmetic, ThickLastSublayerRutIsTheIntegralOfItsDecayingStrain) {
  // Strains halving every 6 in: K = ln 2 / 6 per in, and over h in the
  // integral of (e1 - e0) 2^(-x / 6) is (1 - 2^(-h / 6)) (e1 - e0) 6 / ln 2.
  const double sixOverLn2 = 6.0 / std::log(2.0);
  struct Case {
    const char* name;
    double e1, e2, e0, h, rut;
  };
  const Case cases[] = {
      {"halving every 6 in over 30 in", 2e-3, 1e-3, 0.0, 30.0, (1.0 - 1.0 / 32.0) * 2e-3 * sixOverLn2},
      {"over 6 in", 2e-3, 1e-3, 0.0, 6.0, 0.5 * 2e-3 * sixOverLn2},
      {"an existing strain is not counted", 2e-3, 1e-3, 5e-4, 30.0,
       (1.0 - 1.0 / 32.0) * 1.5e-3 * sixOverLn2},
      // No decay to speak of: the default rate 0.04 per in.
      {"equal strains", 1e-3, 1e-3, 0.0, 50.0, (1.0 - std::exp(-2.0)) * 1e-3 / 0.04},
      {"a larger deeper strain", 1e-3, 2e-3, 0.0, 50.0, (1.0 - std::exp(-2.0)) * 1e-3 / 0.04},
      {"no strain at all", 0.0, 0.0, 0.0, 50.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DecayingStrainRut(c.e1, c.e2, c.e0, c.h), c.rut, kRounding * std::fabs(c.rut))
        << c.name;
  // A thin layer deforms nearly as if its strain did not decay, a very thick
  // one by the strain times the decay length 1 / K.
  EXPECT_NEAR(DecayingStrainRut(2e-3, 1e-3, 0.0, 0.01) / (2e-3 * 0.01), 1.0, 1e-3);
  EXPECT_NEAR(DecayingStrainRut(2e-3, 1e-3, 0.0, 1000.0), 2e-3 * sixOverLn2, kRounding);
}

}  // namespace
}  // namespace velmo
