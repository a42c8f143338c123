/*
 * Tests AcSublayerModulus and AcSublayerModulusByDamage, which fill a PavementStructure's
 * per-sublayer modulus, Poisson ratio, interface and penetration index, and either write the load
 * frequency table (processed traffic) or read it (load group traffic). A Fixture holds a
 * four-input-layer, six-sublayer pavement and the arrays the call reads or writes; Run passes them
 * with fixed remaining arguments. Tests change fixture fields before Run and compare results with
 * the model functions the call composes, such as AgedDynamicModulus, AgedCrackedModulus,
 * AcModulusFromCracking and EffectiveLoadLength. The last test checks the pieces of
 * EffectiveLoadLength on their own.
 */
#include "models/sublayer_modulus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "models/aged_modulus.h"
#include "models/damage_relations.h"
#include "models/fatigue.h"
#include "platform/warnings.h"
#include "platform/run_error.h"
#include "records/traffic_records.h"

namespace {

using velmo::PavementStructure;

// The iteration stops once a pass changes the modulus by less than 0.1 %.
constexpr double kIterationRelTol = 1e-3;

// Layers 1 and 2 get the same mix coefficients; one test adds layer 3 by copying them.
velmo::AcMixTable TwoAsphaltLayers() {
  velmo::AcMixTable mix;
  for (int i : {1, 2}) {
    mix.sigmoidDelta[i] = 2.86;
    mix.sigmoidAlpha[i] = 3.87;
    mix.sigmoidBeta[i] = -1.2;
    mix.sigmoidGamma[i] = 0.5;
    mix.viscosityShiftC[i] = 1.255882;
    mix.binderA[i] = 10.98;
    mix.binderVts[i] = -3.68;
    mix.referenceTemperature[i] = 70.0;
  }
  return mix;
}

// Four input layers: asphalt (Poisson from the modulus) in two sublayers,
// asphalt (given Poisson ratio), a granular base of form 0 in two sublayers
// and a subgrade with monthly moduli.
struct Fixture {
  PavementStructure structure;
  velmo::AcMixTable mix = TwoAsphaltLayers();
  int n = 6;
  // Sublayer to input layer: two sublayers in layer 1, one in layer 2, two in layer 3, one in
  // layer 4.
  int layerOf[20] = {1, 1, 2, 3, 3, 4};
  int types[20] = {velmo::Asphalt, velmo::Asphalt, velmo::Asphalt,
                   velmo::GranularBase, velmo::GranularBase, velmo::SubgradeBottom};
  // Mid-depths of the three asphalt sublayers are 0.5, 2.0 and 4.5, the depths the tests pass to
  // the modulus functions.
  double thickness[20] = {1.0, 2.0, 3.0, 6.0, 6.0, 120.0};
  // Per-sublayer climate factors; the base sublayers' 1.3 and 1.2 appear in the results, while the
  // subgrade's 1.1 does not, since it takes its monthly modulus.
  double unboundFactor[20] = {1.0, 1.0, 1.0, 1.3, 1.2, 1.1};
  // Filled as temperatures[k][q-1]: 50 + 10q - 2k over q = 0..4 in the loop, e.g. sublayer 0 in
  // quintile 3 reads index 2 and gets 70.
  double temperatures[20][5] = {};
  // Output table under processed traffic, input under load group traffic; tests seed it with -1 or
  // chosen values to tell the two apart.
  double frequencies[velmo::kLoadFrequencySlots] = {};
  double existingAge[velmo::kInputLayerSlots] = {};
  double existingDamage[velmo::kInputLayerSlots] = {};
  double undamaged[20] = {};
  // The entries 1.0, 1.0 and 6000 reappear in the FatigueCrackFromDamageCal calls of the
  // existing-layer tests.
  std::array<double, 4> crack = {1.0, 1.0, 0.0, 6000.0};
  int trafficMode = velmo::ProcessedTraffic;
  // One-based: April reads monthly modulus index 3, and 13 is refused.
  int calendarMonth = 4;
  double speed = 45.0;
  double contactRadius = 5.99;

  Fixture() {
    PavementStructure& s = structure;
    s.nInputLayers = 4;
    const int layerTypes[5] = {0, velmo::Asphalt, velmo::Asphalt, velmo::GranularBase,
                               velmo::SubgradeBottom};
    // The value below each input layer, used by the sublayer at that layer's bottom.
    const double interfaces[5] = {0.0, 0.9, 0.8, 0.7, 0.6};
    for (int i = 1; i <= 4; ++i) {
      s.layerType[i] = layerTypes[i];
      s.layerInterface[i] = interfaces[i];
    }
    // Source 0 derives layer 1's Poisson ratio from the modulus with float coefficients; source 1
    // takes layer 2's given ratio.
    s.poissonSource[1] = 0;
    s.poissonCoefA[1] = -1.5f;
    s.poissonCoefB[1] = 3.1e-6f;
    s.poissonSource[2] = 1;
    s.inputLayerPoisson[2] = 0.35;
    s.inputLayerPoisson[3] = 0.4;
    s.inputLayerPoisson[4] = 0.45;
    // Form 0 gives the base one modulus scaled by the climate factor; form 1 gives the subgrade
    // twelve monthly moduli, 8000 plus 100 per month.
    s.unboundInputForm[3] = 0;
    s.inputLayerModulus[3][0] = 30000.0;
    s.unboundInputForm[4] = 1;
    for (int m = 0; m < 12; ++m) s.inputLayerModulus[4][m] = 8000.0 + 100.0 * m;
    for (int k = 0; k < 20; ++k) {
      for (int q = 0; q < 5; ++q) temperatures[k][q] = 50.0 + 10.0 * q - 2.0 * k;
    }
  }

  // Returns the filled structure while writing frequencies and undamaged through the fixture; 51.6
  // is the spacing the EffectiveLoadLength checks also use.
  PavementStructure Run(int quintile, platform::Warnings* warnings = nullptr) {
    return velmo::AcSublayerModulus(structure, mix, layerOf, unboundFactor, temperatures, types,
                                    thickness, 60.0, n, 7, quintile, 0, 24, calendarMonth, 51.6,
                                    contactRadius, speed, trafficMode, frequencies, existingAge,
                                    0.0, undamaged, existingDamage, crack, 3.0, warnings);
  }
};

}  // namespace

TEST(SublayerModulus, AsphaltModuliFallAsTheQuintileTemperatureRises) {
  Fixture fx;
  // Starting at 1e30 lets quintile 1 pass the decreasing check.
  double previous[3] = {1e30, 1e30, 1e30};
  for (int q = 1; q <= 5; ++q) {
    const PavementStructure s = fx.Run(q);
    for (int k = 0; k < 3; ++k) {
      EXPECT_GT(s.sublayerModulus[k], 0.0);
      EXPECT_LT(s.sublayerModulus[k], previous[k]) << "q = " << q << ", k = " << k;
      previous[k] = s.sublayerModulus[k];
    }
  }
}

TEST(SublayerModulus, InterfacesAreFullBondInsideALayerAndTheProjectValueUnderIt) {
  Fixture fx;
  const PavementStructure s = fx.Run(3);
  // Inside a layer the bond is 1.0; the bottom sublayer of layer i takes layerInterface[i], so
  // sublayers 1, 2, 4 and 5 get 0.9, 0.8, 0.7 and 0.6.
  const double expected[6] = {1.0, 0.9, 0.8, 1.0, 0.7, 0.6};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(s.sublayerInterface[k], expected[k]) << "k = " << k;
  EXPECT_EQ(s.nSublayers, 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(s.sublayerLayer[k], fx.layerOf[k]);
    EXPECT_EQ(s.sublayerType[k], fx.types[k]);
    EXPECT_EQ(s.sublayerThickness[k], fx.thickness[k]);
  }
}

TEST(SublayerModulus, PoissonRatiosFollowTheModulusWhereTheProjectAsks) {
  Fixture fx;
  const PavementStructure s = fx.Run(2);
  for (int k = 0; k < 2; ++k) {
    // The coefficients are cast from float as the structure stores them, so the comparison can be
    // exact.
    EXPECT_EQ(s.sublayerPoisson[k],
              velmo::AcPoissonRatio(s.sublayerModulus[k], static_cast<double>(-1.5f),
                                    static_cast<double>(3.1e-6f)));
  }
  EXPECT_GT(s.sublayerPoisson[1], s.sublayerPoisson[0]);  // deeper, warmer... softer
  EXPECT_EQ(s.sublayerPoisson[2], 0.35);
  EXPECT_EQ(s.sublayerPoisson[3], 0.4);
  EXPECT_EQ(s.sublayerPoisson[5], 0.45);
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(s.penetrationIndex[k], -3.0);
    EXPECT_LE(s.penetrationIndex[k], 5.0);
  }
}

TEST(SublayerModulus, UnboundModuliTakeTheClimateFactorOrTheCalendarMonth) {
  Fixture fx;
  const PavementStructure s = fx.Run(3);
  // Base modulus 30000 times each sublayer's climate factor; the subgrade takes month index 3,
  // 8000 + 300.
  EXPECT_EQ(s.sublayerModulus[3], 30000.0 * 1.3);
  EXPECT_EQ(s.sublayerModulus[4], 30000.0 * 1.2);
  EXPECT_EQ(s.sublayerModulus[5], 8300.0);  // April

  // A base above an asphalt layer is shielded: its table value as it stands.
  Fixture shielded;
  // With layer 4 now asphalt, the base sits above asphalt and its climate factor is not applied.
  shielded.structure.layerType[4] = velmo::Asphalt;
  EXPECT_EQ(shielded.Run(3).sublayerModulus[3], 30000.0);
}

TEST(SublayerModulus, ProcessedTrafficIteratesModulusAndFrequencyToAgreement) {
  Fixture fx;
  // The -1 sentinel shows which entries the run writes.
  for (double& f : fx.frequencies) f = -1.0;
  const PavementStructure s = fx.Run(3);
  for (int k = 0; k < 3; ++k) {
    const double f = fx.frequencies[k];
    EXPECT_GT(f, 0.0);
    // The kept modulus belongs to the written frequency at the sublayer's depth.
    const double depth = k == 0 ? 0.5 : (k == 1 ? 2.0 : 4.5);
    // Quintile 3 reads temperature index 2.
    const double at = velmo::AgedDynamicModulus(0, fx.layerOf[k], fx.mix, 60.0,
                                                fx.temperatures[k][2], depth, 31.0, f);
    EXPECT_EQ(s.sublayerModulus[k], at) << "k = " << k;
  }
  // Deeper sublayers see a longer load pulse.
  EXPECT_GT(fx.frequencies[0], fx.frequencies[1]);
  EXPECT_GT(fx.frequencies[1], fx.frequencies[2]);
  // Only asphalt sublayers write the table.
  for (int k = 3; k < velmo::kLoadFrequencySlots; ++k) EXPECT_EQ(fx.frequencies[k], -1.0);
}

TEST(SublayerModulus, UndefinedReferenceModulusCountsAsTheBareDepth) {
  Fixture fx;
  // Form 5 matches none of the forms, so the frequency follows from the depth alone: 17.6 times
  // the speed over the effective load length at mid-depth.
  fx.structure.unboundInputForm[4] = 5;  // neither of the three forms
  fx.Run(3);
  double above = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = velmo::EffectiveLoadLength(above + fx.thickness[k] / 2.0, 2, 5.99, 51.6);
    constexpr double kSameFormula = 1e-12;  // the same quotient computed twice
    EXPECT_NEAR(fx.frequencies[k], 17.6 * 45.0 / d, kSameFormula * fx.frequencies[k]) << "k = " << k;
    // Accumulating thickness gives mid-depths 0.5, 2.0 and 4.5.
    above += fx.thickness[k];
  }
}

TEST(SublayerModulus, LoadGroupTrafficReadsTheLayerFrequencyShiftedByGranularBases) {
  // Asphalt layer 1, a granular base (layer 2, one sublayer), asphalt layer 3
  // that reads entry 3 - 1 = 2 of the table.
  Fixture fx;
  fx.trafficMode = velmo::LoadGroupTraffic;
  fx.mix = TwoAsphaltLayers();
  fx.mix.sigmoidDelta[3] = 2.86;
  fx.mix.sigmoidAlpha[3] = 3.87;
  fx.mix.sigmoidBeta[3] = -1.2;
  fx.mix.sigmoidGamma[3] = 0.5;
  fx.mix.viscosityShiftC[3] = 1.255882;
  fx.mix.binderA[3] = 10.98;
  fx.mix.binderVts[3] = -3.68;
  fx.mix.referenceTemperature[3] = 70.0;
  fx.n = 4;
  const int layers[4] = {1, 2, 3, 4};
  const int types[4] = {velmo::Asphalt, velmo::GranularBase, velmo::Asphalt, velmo::SubgradeBottom};
  for (int k = 0; k < 4; ++k) {
    fx.layerOf[k] = layers[k];
    fx.types[k] = types[k];
  }
  fx.structure.layerType[2] = velmo::GranularBase;
  fx.structure.layerType[3] = velmo::Asphalt;
  fx.structure.inputLayerModulus[2][0] = 30000.0;
  fx.structure.poissonSource[3] = 1;
  fx.frequencies[1] = 12.0;
  fx.frequencies[2] = 3.0;
  // Entry 3 would be read without the shift; its 99 would give a different modulus for sublayer 2
  // than the expected one at 3.0.
  fx.frequencies[3] = 99.0;
  const PavementStructure s = fx.Run(3);
  EXPECT_EQ(s.sublayerModulus[0],
            velmo::AgedDynamicModulus(0, 1, fx.mix, 60.0, fx.temperatures[0][2], 0.5, 31.0, 12.0));
  EXPECT_EQ(s.sublayerModulus[2],
            velmo::AgedDynamicModulus(0, 3, fx.mix, 60.0, fx.temperatures[2][2], 4.5, 31.0, 3.0));
  EXPECT_EQ(fx.frequencies[1], 12.0);  // read, never written
  EXPECT_EQ(fx.frequencies[2], 3.0);
}

TEST(SublayerModulus, ExistingAsphaltCarriesTheCrackingReductionTwice) {
  Fixture fx;
  fx.trafficMode = velmo::LoadGroupTraffic;
  fx.existingAge[2] = 120.0;
  fx.existingDamage[2] = 0.4;
  fx.frequencies[2] = 10.0;
  const PavementStructure s = fx.Run(3);
  // Thickness of input layer 2, read at entry 2 of the thickness array.
  const double h = 3.0;
  const double fc = velmo::FatigueCrackFromDamageCal(0.4, 1.0, 1.0, 6000.0, h);
  // Aged at depth offset 0 plus half of thickness entry 2 (the layer number).
  double undamaged[20] = {};
  const double once = velmo::AgedCrackedModulus(2, fx.mix, 60.0, fx.temperatures[2][2],
                                                fx.thickness, fx.existingAge, 10.0, 0.0, fc,
                                                undamaged, 2, h);
  EXPECT_EQ(fx.undamaged[2], undamaged[2]);
  // 2.86 is the layer's sigmoidDelta; the cracking reduction applies again on top of the cracked
  // modulus already returned, so the result falls below once, which falls below the undamaged
  // value.
  EXPECT_EQ(s.sublayerModulus[2], velmo::AcModulusFromCracking(once, 2.86, fc, h));
  EXPECT_LT(s.sublayerModulus[2], once);
  EXPECT_LT(once, undamaged[2]);
}

TEST(SublayerModulus, ExistingAsphaltByDamageUsesTheDamagedModulusTwice) {
  Fixture fx;
  fx.trafficMode = velmo::LoadGroupTraffic;
  fx.existingAge[2] = 120.0;
  fx.frequencies[2] = 10.0;
  // Indexed by input layer: layer 2 carries damage 0.4.
  const double damage[velmo::kInputLayerSlots] = {0.0, 0.0, 0.4};
  const PavementStructure s = velmo::AcSublayerModulusByDamage(
      fx.structure, fx.mix, fx.layerOf, fx.unboundFactor, fx.temperatures, fx.types, fx.thickness,
      60.0, fx.n, 7, 3, 0, 24, fx.calendarMonth, 51.6, 5.99, 45.0, fx.trafficMode, fx.frequencies,
      fx.existingAge, 0.0, fx.undamaged, damage);
  double undamaged[20] = {};
  const double once = velmo::AgedDamagedModulus(2, fx.mix, 60.0, fx.temperatures[2][2],
                                                fx.thickness, fx.existingAge, 10.0, 0.0, 0.4,
                                                undamaged, 2);
  EXPECT_EQ(s.sublayerModulus[2], velmo::AcDamagedModulus(once, 2.86, 0.4));
}

TEST(SublayerModulus, ProcessedTrafficOnAnExistingLayerSettlesOnTheCrackedModulus) {
  Fixture fx;
  fx.existingAge[2] = 120.0;
  fx.existingDamage[2] = 0.4;
  const PavementStructure s = fx.Run(3);
  const double h = 3.0;
  const double fc = velmo::FatigueCrackFromDamageCal(0.4, 1.0, 1.0, 6000.0, h);
  double undamaged[20] = {};
  // Uses the frequency the run itself wrote to entry 2.
  const double once = velmo::AgedCrackedModulus(2, fx.mix, 60.0, fx.temperatures[2][2],
                                                fx.thickness, fx.existingAge, fx.frequencies[2],
                                                0.0, fc, undamaged, 2, h);
  EXPECT_EQ(s.sublayerModulus[2], velmo::AcModulusFromCracking(once, 2.86, fc, h));
}

TEST(SublayerModulus, ALoadLengthWithoutValueKeepsTheLastFiniteModulusAndWarnsOncePerRun) {
  Fixture fx;
  // With s = 51.6, a0 = 25.8 - 40 is negative.
  fx.contactRadius = 40.0;  // wider than half the axle spacing: no power-law piece
  // The value kept when the load length gives no finite modulus.
  fx.structure.sublayerModulus[0] = 123456.0;
  platform::Warnings run;
  testing::internal::CaptureStderr();
  const PavementStructure s = fx.Run(3, &run);
  fx.Run(4, &run);
  const std::string said = testing::internal::GetCapturedStderr();
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(s.sublayerModulus[k])) << "k = " << k;
  EXPECT_EQ(s.sublayerModulus[0], 123456.0);
  // The output must start with the prefix and contain it nowhere else, so two calls sharing one
  // Warnings print one warning.
  EXPECT_EQ(said.find("Velmo: warning: "), 0u) << said;
  EXPECT_EQ(said.find("Velmo: warning: ", 1), std::string::npos) << said;

  // Another run in the same process says it again, once.
  platform::Warnings nextRun;
  // A fresh Warnings object prints again, and the output must match the first run character for
  // character.
  testing::internal::CaptureStderr();
  fx.Run(3, &nextRun);
  fx.Run(4, &nextRun);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
}

TEST(SublayerModulus, RefusesIndicesOutsideItsTables) {
  Fixture fx;
  // Quintiles run 1 to 5; a layer index of kInputLayerSlots and month 13 lie past their tables.
  EXPECT_THROW(fx.Run(0), platform::RunError);
  EXPECT_THROW(fx.Run(6), platform::RunError);
  Fixture badLayer;
  badLayer.layerOf[2] = velmo::kInputLayerSlots;
  EXPECT_THROW(badLayer.Run(3), platform::RunError);
  Fixture badMonth;
  badMonth.calendarMonth = 13;
  EXPECT_THROW(badMonth.Run(3), platform::RunError);
}

TEST(EffectiveLoadLength, PiecesMeetAndTheTandemCaseMatchesTheGeneralForm) {
  const double s = 51.6, a = 5.99;
  // The lower border of the power-law piece: 25.8 - 5.99 = 19.81; deep, 2s(axles - 1), is the
  // upper border.
  const double a0 = s / 2.0 - a;
  // Lengths of 20 to 400 in through powers of ten of logarithms: the
  // pieces meet to about 1e-12 of their size.
  constexpr double kPiecesMeet = 1e-9;
  for (int axles : {2, 3, 4}) {
    const double deep = 2.0 * s * (axles - 1);
    EXPECT_NEAR(velmo::EffectiveLoadLength(std::nextafter(a0, 1e9), axles, a, s), 2.0 * (a0 + a),
                kPiecesMeet);
    EXPECT_NEAR(velmo::EffectiveLoadLength(std::nextafter(deep, 0.0), axles, a, s),
                (axles - 1) * s + 2.0 * a + 2.0 * deep, kPiecesMeet);
    const double k = velmo::EffectiveLengthExponent(a, s, axles);
    // The midpoint of the two borders lies in the power-law piece, which must equal 10 to the
    // intercept plus k log10 z.
    const double z = (a0 + deep) / 2.0;
    EXPECT_NEAR(std::pow(10.0, velmo::EffectiveLengthIntercept(a, s, k) + k * std::log10(z)),
                velmo::EffectiveLoadLength(z, axles, a, s), kPiecesMeet);
  }
  // A single axle always takes the form 2(z + a).
  EXPECT_EQ(velmo::EffectiveLoadLength(30.0, 1, a, s), 2.0 * (30.0 + a));
  // Tandem: d = s at a0 and 5s + 2a at 2s.
  constexpr double kAtTheEnds = 1e-12;  // 10^(log s) and its like: a rounding or two of 50 to 270 in
  // Tandem: 2(a0 + a) = s at a0, and (2 - 1)s + 2a + 2(2s) = 5s + 2a at 2s.
  EXPECT_NEAR(velmo::EffectiveLoadLength(a0, 2, a, s), s, kAtTheEnds);
  EXPECT_NEAR(velmo::EffectiveLoadLength(2.0 * s, 2, a, s), 5.0 * s + 2.0 * a, kAtTheEnds);
}
