#include "response/depths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/run_error.h"

namespace velmo {
namespace {

// Hand-derived depths are written as decimal literals, the code sums doubles:
// they agree to a few units in the last place.
constexpr double kHandTolerance = 1e-12;

struct Sublayer {
  double thickness;
  int type;
  int inputLayer;
  double poisson = 0.0;
  double modulus = 0.0;
  double interfaceBelow = 0.0;
};

PavementStructure Structure(std::initializer_list<Sublayer> sublayers) {
  PavementStructure s;
  for (const Sublayer& l : sublayers) {
    const int k = s.nSublayers++;
    s.sublayerThickness[k] = l.thickness;
    s.sublayerType[k] = l.type;
    s.sublayerLayer[k] = l.inputLayer;
    s.sublayerPoisson[k] = l.poisson;
    s.sublayerModulus[k] = l.modulus;
    s.sublayerInterface[k] = l.interfaceBelow;
  }
  return s;
}

void ExpectList(const double* got, int count, const std::vector<double>& want,
                const std::string& what) {
  ASSERT_EQ(count, static_cast<int>(want.size())) << what;
  for (int i = 0; i < count; ++i) EXPECT_NEAR(got[i], want[i], kHandTolerance) << what << " " << i;
}

struct DepthCase {
  const char* name;
  PavementStructure structure;
  std::vector<double> mid, damage;
  std::vector<int> damageSublayer;
  std::vector<double> solver;
};

std::vector<DepthCase> DepthCases() {
  return {
      {"two asphalt sublayers over base and a thick subgrade",
       Structure({{1.5, Asphalt, 1}, {2.0, Asphalt, 1}, {4.0, GranularBase, 2}, {100.0, Subgrade, 3}}),
       {0.75, 2.5, 5.5, 7.51, 13.51},
       {0.0, 1.499999, 3.499999},
       {0, 0, 1},
       {0.0, 1.499999, 3.499999, 0.75, 2.5, 5.5, 7.51, 13.51}},
      {"thin top sublayer, last sublayer under 24 in",
       Structure({{0.15, Asphalt, 1}, {3.0, Asphalt, 2}, {8.0, GranularBase, 3}, {12.0, Subgrade, 4}}),
       {0.075, 1.65, 7.15},
       {0.0, 0.149999, 3.149999},
       {0, 0, 1},
       {0.0, 0.1, 0.149999, 3.149999, 1.65, 7.15}},
      {"very thin top: its damage depth falls inside the surface tolerance",
       Structure({{0.08, Asphalt, 1}, {5.0, GranularBase, 2}, {30.0, Subgrade, 3}}),
       {0.04, 2.58, 5.09, 11.09},
       {0.0, 0.079999},
       {0, 0},
       {0.0, 0.1, 2.58, 5.09, 11.09}},
      {"thick top over a stabilized base, last sublayer over 24 in",
       Structure({{6.0, Asphalt, 1}, {8.0, StabilizedBase, 2}, {10.0, GranularBase, 3}, {30.0, Subgrade, 4}}),
       {3.0, 10.0, 19.0, 24.01, 30.01},
       {0.0, 5.999999, 13.999999},
       {0, 0, 1},
       {0.0, 5.999999, 13.999999, 3.0, 10.0, 19.0, 24.01, 30.01}},
      {"last sublayer exactly 24 in counts as thick; granular top still has its bottom depth",
       Structure({{4.0, GranularBase, 1}, {2.0, Asphalt, 2}, {24.0, Bedrock, 3}}),
       {2.0, 5.0, 6.01, 12.01},
       {0.0, 3.999999, 5.999999},
       {0, 0, 1},
       {0.0, 3.999999, 5.999999, 2.0, 5.0, 6.01, 12.01}},
  };
}

TEST(EvaluationDepths, BuildsTheHandDerivedListsForTypicalStructures) {
  for (const DepthCase& c : DepthCases()) {
    const DepthSet d = EvaluationDepths(c.structure, 3.45, 1);
    ExpectList(d.midDepths, d.nMidDepths, c.mid, std::string(c.name) + ": mid-depth");
    ExpectList(d.damageDepths, d.nDamageDepths, c.damage, std::string(c.name) + ": damage depth");
    ExpectList(d.solverDepths, d.nSolverDepths, c.solver, std::string(c.name) + ": solver depth");
    for (int j = 0; j < d.nDamageDepths; ++j)
      EXPECT_EQ(d.damageDepthSublayer[j], c.damageSublayer[j]) << c.name << " damage depth " << j;
    EXPECT_EQ(d.depthTolerance, 0.3) << c.name;
  }
}

// The damage accumulation looks damage depths and mid-depths up among the
// solver depths with ==; every one outside the tolerance must be there bit
// for bit, and a damage depth must sit inside the sublayer it names.
TEST(EvaluationDepths, EveryDepthOutsideTheToleranceIsASolverDepthBitForBit) {
  for (const DepthCase& c : DepthCases()) {
    const DepthSet d = EvaluationDepths(c.structure);
    auto isSolverDepth = [&](double z) {
      for (int j = 0; j < d.nSolverDepths; ++j)
        if (d.solverDepths[j] == z) return true;
      return false;
    };
    for (int j = 0; j < d.nDamageDepths; ++j)
      if (d.damageDepths[j] > 0.1) {
        EXPECT_TRUE(isSolverDepth(d.damageDepths[j])) << c.name << j;
      }
    for (int j = 0; j < d.nMidDepths; ++j)
      if (d.midDepths[j] > 0.3) {
        EXPECT_TRUE(isSolverDepth(d.midDepths[j])) << c.name << j;
      }

    double top = 0.0;
    int k = 0;
    for (int j = 0; j < d.nDamageDepths; ++j) {
      for (; k < d.damageDepthSublayer[j]; ++k) top += c.structure.sublayerThickness[k];
      EXPECT_GE(d.damageDepths[j], top) << c.name << j;
      EXPECT_LT(d.damageDepths[j], top + c.structure.sublayerThickness[k]) << c.name << j;
    }
  }
}

TEST(EvaluationDepths, EqualDepthsAllStay) {
  // An empty asphalt sublayer repeats the bottom depth of the one above it.
  const DepthSet d = EvaluationDepths(
      Structure({{2.0, Asphalt, 1}, {0.0, Asphalt, 1}, {3.0, GranularBase, 2}, {30.0, Subgrade, 3}}));
  ExpectList(d.damageDepths, d.nDamageDepths, {0.0, 1.999999, 1.999999}, "damage depth");
  ExpectList(d.solverDepths, d.nSolverDepths, {0.0, 1.999999, 1.999999, 1.0, 2.0, 3.5, 5.01, 11.01},
             "solver depth");
}

PavementStructure ManyThinAsphaltSublayers(int asphaltSublayers, int totalSublayers,
                                           double lastThickness) {
  PavementStructure s;
  for (int k = 0; k < totalSublayers; ++k) {
    const bool asphalt = k < asphaltSublayers;
    s.sublayerThickness[k] = k == totalSublayers - 1 ? lastThickness : (asphalt ? 1.0 : 3.0);
    s.sublayerType[k] = asphalt ? Asphalt : GranularBase;
    s.sublayerLayer[k] = asphalt ? 1 : 2;
  }
  s.nSublayers = totalSublayers;
  return s;
}

std::string RefusalText(const PavementStructure& s) {
  try {
    EvaluationDepths(s);
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused);
    return e.what();
  }
  return "";
}

TEST(EvaluationDepths, HoldsEveryDepthOfTwentySublayersAndRefusesMore) {
  // Nineteen asphalt sublayers over a thick last one: the surface, the top's
  // bottom and eighteen more bottoms; the solver depths reach their capacity:
  // the surface, 0.1 (under the thin top, whose mid-depth is interpolated),
  // 19 damage depths and 20 further mid-depths.
  PavementStructure full = ManyThinAsphaltSublayers(19, 20, 30.0);
  full.sublayerThickness[0] = 0.15;
  const DepthSet d = EvaluationDepths(full);
  EXPECT_EQ(d.nDamageDepths, kMaxDamageDepths);
  EXPECT_EQ(d.nSolverDepths, kMaxSolverDepths);
  EXPECT_EQ(d.nMidDepths, 21);

  // Twenty asphalt sublayers would need a 21st damage depth.
  EXPECT_NE(RefusalText(ManyThinAsphaltSublayers(20, 20, 1.0)).find("20 fatigue"), std::string::npos);
  EXPECT_NE(RefusalText(PavementStructure{}).find("sublayers"), std::string::npos);
}

TEST(SublayerMidDepths, GivesEverySublayerItsMidDepth) {
  const auto mid = SublayerMidDepths(
      Structure({{1.5, Asphalt, 1}, {2.0, Asphalt, 1}, {4.0, GranularBase, 2}, {100.0, Subgrade, 3}}));
  const double want[] = {0.75, 2.5, 5.5, 57.5, 0.0};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(mid[k], want[k], kHandTolerance) << k;
}

// ---------------------------------------------------------------- merging

TEST(MergeSimilarLayers, MergesOnlyStrictlyWithinTenPercentInsideOneInputLayer) {
  struct Case {
    double upper, lower;
    int lowerLayer;
    int expected;
  };
  const Case cases[] = {{100000.0, 109999.0, 1, 1}, {100000.0, 110000.0, 1, 2},
                        {100000.0, 90001.0, 1, 1},  {100000.0, 90000.0, 1, 2},
                        {100000.0, 100000.0, 2, 2}};
  for (const Case& c : cases) {
    const PavementStructure m = MergeSimilarLayers(
        Structure({{2.0, Asphalt, 1, 0.35, c.upper, 1.0}, {3.0, Asphalt, c.lowerLayer, 0.30, c.lower, 1.0}}));
    EXPECT_EQ(m.nSublayers, c.expected) << c.upper << " over " << c.lower;
    if (c.expected == 1) {
      EXPECT_EQ(m.sublayerThickness[0], 5.0);
      EXPECT_EQ(m.sublayerModulus[0], c.upper);
      EXPECT_EQ(m.sublayerPoisson[0], 0.35);
    } else {
      EXPECT_EQ(m.sublayerModulus[1], c.lower);
      EXPECT_EQ(m.sublayerPoisson[1], 0.30);
    }
  }
}

TEST(MergeSimilarLayers, AChainOfSmallStepsMergesWholeAndKeepsTheTopModulus) {
  const PavementStructure m = MergeSimilarLayers(
      Structure({{1.0, Asphalt, 1, 0.35, 100000.0, 1.0}, {1.0, Asphalt, 1, 0.35, 109000.0, 1.0},
                  {1.0, Asphalt, 1, 0.35, 118000.0, 1.0}, {1.0, Asphalt, 1, 0.35, 127000.0, 1.0}}));
  EXPECT_EQ(m.nSublayers, 1);
  EXPECT_EQ(m.sublayerThickness[0], 4.0);
  EXPECT_EQ(m.sublayerModulus[0], 100000.0);
}

TEST(MergeSimilarLayers, CarriesTheInterfaceUnderEachMergedGroup) {
  const PavementStructure m = MergeSimilarLayers(Structure({
      {1.0, Asphalt, 1, 0.35, 400000.0, 1.0},  // layer 1, merges with the next
      {2.0, Asphalt, 1, 0.35, 420000.0, 0.0},  // frictionless under layer 1
      {6.0, Asphalt, 2, 0.40, 30000.0, 1.0},   // layer 2 does not merge with layer 1
      {4.0, Asphalt, 2, 0.40, 30500.0, 0.5},   // partial bond under layer 2
      {8.0, Asphalt, 3, 0.45, 9000.0, 1.0},    // layer 3 starts a new group
      {12.0, Asphalt, 3, 0.45, 20000.0, 1.0},  // more than 10 percent stiffer: kept
  }));
  ASSERT_EQ(m.nSublayers, 4);
  const double thickness[] = {3.0, 10.0, 8.0, 12.0};
  const double modulus[] = {400000.0, 30000.0, 9000.0, 20000.0};
  const double poisson[] = {0.35, 0.40, 0.45, 0.45};
  const double bond[] = {0.0, 0.5, 1.0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m.sublayerThickness[k], thickness[k]) << k;
    EXPECT_EQ(m.sublayerModulus[k], modulus[k]) << k;
    EXPECT_EQ(m.sublayerPoisson[k], poisson[k]) << k;
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(m.sublayerInterface[k], bond[k]) << k;
}

// ---------------------------------------------------------------- flags

constexpr int kUntouched = 7;

AnalysisFlags UntouchedFlags() {
  AnalysisFlags f;
  for (auto& row : f.flag)
    for (int& v : row) v = kUntouched;
  return f;
}

struct FlagExpectation {
  int sublayer, slot, value;
};

void ExpectFlags(const AnalysisFlags& f, std::initializer_list<FlagExpectation> set,
                 const char* name) {
  for (int k = 0; k < kMaxSublayers; ++k)
    for (int s = 0; s < kAnalysisFlagSlots; ++s) {
      int want = kUntouched;
      for (const FlagExpectation& e : set)
        if (e.sublayer == k && e.slot == s) want = e.value;
      EXPECT_EQ(f.flag[k][s], want) << name << ": sublayer " << k << " flag " << s;
    }
}

TEST(SetLayerAnalysisFlags, SetsExactlyTheFlagsEachSublayerTypeNames) {
  ExistingPavementBlock none;
  {
    AnalysisFlags f = UntouchedFlags();
    SetLayerAnalysisFlags(f,
                          Structure({{2, Asphalt, 1}, {3, Asphalt, 2}, {6, StabilizedBase, 3},
                                     {8, GranularBase, 4}, {10, Subgrade, 5}, {50, SubgradeBottom, 5},
                                     {1, Bedrock, 6}}),
                          none);
    ExpectFlags(f,
                {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1},  // top asphalt
                 {1, 1, 0}, {1, 2, 1}, {1, 3, 0}, {1, 4, 1},  // asphalt on a stabilized base
                 {2, 6, 1}, {2, 7, 1},
                 {3, 5, 1}, {4, 5, 1}, {5, 5, 1},
                 {6, 5, 0}},
                "flexible pavement");
  }
  {
    // A slab directly below the top asphalt clears only its flag 2; below
    // the slab asphalt and unbound layers get no permanent deformation and
    // the stabilized base no fatigue.
    AnalysisFlags f = UntouchedFlags();
    SetLayerAnalysisFlags(f,
                          Structure({{2, Asphalt, 1}, {8, ConcreteSlab, 2}, {3, Asphalt, 3},
                                     {6, StabilizedBase, 4}, {10, GranularBase, 5}, {40, Subgrade, 6}}),
                          none);
    ExpectFlags(f,
                {{0, 1, 1}, {0, 2, 0}, {0, 3, 1}, {0, 4, 1},
                 {1, 8, 1},
                 {2, 1, 0}, {2, 2, 0}, {2, 3, 0}, {2, 4, 0},
                 {3, 6, 0}, {3, 7, 0},
                 {4, 5, 0}, {5, 5, 0}},
                "asphalt over a slab");
  }
  {
    // A lower asphalt sublayer over a slab: flag 2 cleared, flag 4 kept.
    // The last sublayer, asphalt with nothing below it, is treated as
    // resting on no layer at all. Other codes set nothing.
    AnalysisFlags f = UntouchedFlags();
    SetLayerAnalysisFlags(f,
                          Structure({{1, OtherBound, 1}, {2, Asphalt, 2}, {8, ConcreteSlab, 3},
                                     {2, AsphaltAlt, 4}, {30, Asphalt, 5}}),
                          none);
    ExpectFlags(f,
                {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 1},
                 {2, 8, 1},
                 {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}},
                "slab under a lower asphalt sublayer");
  }
}

TEST(SetLayerAnalysisFlags, MarksANewAsphaltLayerRestingOnAnExistingOne) {
  const PavementStructure s = Structure({{1, Asphalt, 1}, {2, Asphalt, 2}, {2, Asphalt, 2},
                                         {3, Asphalt, 3}, {20, Subgrade, 4}});
  ExistingPavementBlock existing;
  existing.existingLayerFlag[3] = 1;  // layer 3 is the old surface
  AnalysisFlags f;
  SetLayerAnalysisFlags(f, s, existing);
  EXPECT_EQ(f.flag[1][2], 0);  // new on new (same layer)
  EXPECT_EQ(f.flag[2][2], 1);  // bottom of the overlay, on the existing layer
  EXPECT_EQ(f.flag[3][2], 1);  // existing asphalt on the subgrade

  AnalysisFlags allNew;
  SetLayerAnalysisFlags(allNew, s, ExistingPavementBlock{});
  EXPECT_EQ(allNew.flag[2][2], 0);
}

// ---------------------------------------------------------------- geostatic

constexpr double kPcfToPsiPerInch = 1.0 / 1728.0;

PavementStructure GeostaticStructure(double lastThickness) {
  PavementStructure s = Structure({{4.0, Asphalt, 1}, {10.0, GranularBase, 2}, {12.0, Subgrade, 3},
                                   {lastThickness, Subgrade, 3}});
  s.unitWeightRatio[1] = 145.0 / 62.4;
  s.unitWeightRatio[2] = 130.0 / 62.4;
  s.unitWeightRatio[3] = 120.0 / 62.4;
  s.lateralPressureCoefficient[1] = 0.0;
  s.lateralPressureCoefficient[2] = 0.5;
  s.lateralPressureCoefficient[3] = 0.6;
  return s;
}

// Overburden at depth z of the structure above: unit weight times thickness
// summed from the surface.
double Overburden(double z) {
  const double top[] = {0.0, 4.0, 14.0, 1e9};
  const double pcf[] = {145.0, 130.0, 120.0};
  double s = 0.0;
  for (int i = 0; i < 3; ++i)
    if (z > top[i]) s += pcf[i] * kPcfToPsiPerInch * (std::min(z, top[i + 1]) - top[i]);
  return s;
}

TEST(GeostaticStress, MatchesTheOverburdenOfUnitWeightsAndK0) {
  constexpr double kTol = 1e-12;
  {
    // Thick last sublayer: mid-depths 2, 9, 20 and the points just below the
    // top of the last sublayer (26) and 6 in deeper.
    const PavementStructure s = GeostaticStructure(30.0);
    const GeostaticProfile g = GeostaticStress(s, EvaluationDepths(s));
    const double depth[] = {2.0, 9.0, 20.0, 26.0, 32.0};
    const double k0[] = {0.0, 0.5, 0.6, 0.6, 0.6};
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(g.stress[k], Overburden(depth[k]), kTol) << k;
      EXPECT_NEAR(g.stress[20 + k], k0[k] * Overburden(depth[k]), kTol) << k;
    }
    EXPECT_NEAR(g.stress[1], 145.0 * 4 / 1728 + 130.0 * 5 / 1728, kTol);
  }
  {
    // Thin last sublayer: three mid-depths; the last two entries describe
    // the top of sublayer 1 (4 in) and 6 in below it, with its weight and K0.
    const PavementStructure s = GeostaticStructure(8.0);
    const GeostaticProfile g = GeostaticStress(s, EvaluationDepths(s));
    EXPECT_NEAR(g.stress[0], Overburden(2.0), kTol);
    EXPECT_NEAR(g.stress[1], Overburden(4.0), kTol);
    EXPECT_NEAR(g.stress[2], Overburden(10.0), kTol);
    EXPECT_NEAR(g.stress[21], 0.5 * Overburden(4.0), kTol);
    EXPECT_NEAR(g.stress[22], 0.5 * Overburden(10.0), kTol);
    EXPECT_EQ(g.stress[3], 0.0);
  }
}

TEST(GeostaticStress, GranularTopOfTenInchesCarriesItsHalfWeightAtMidDepth) {
  PavementStructure s = Structure(
      {{10.0, GranularBase, 1}, {10.0, Subgrade, 2}, {10.0, Subgrade, 2}, {10.0, Subgrade, 2}});
  s.unitWeightRatio[1] = 130.0 / 62.4;
  s.unitWeightRatio[2] = 120.0 / 62.4;
  const GeostaticProfile g = GeostaticStress(s, EvaluationDepths(s));
  constexpr double kHandValue = 5e-6;  // the hand value 0.37616 psi carries five digits
  EXPECT_NEAR(g.stress[0], 0.37616, kHandValue);
}

TEST(GeostaticStress, RefusesAMidDepthCountOutsideItsProfile) {
  // Two sublayers with a thin last one: a single mid-depth.
  const PavementStructure shallow = Structure({{4.0, Asphalt, 1}, {10.0, Subgrade, 2}});
  EXPECT_THROW(GeostaticStress(shallow, EvaluationDepths(shallow)), platform::RunError);
  // Twenty sublayers with a thick last one: 21 mid-depths, one past the profile.
  PavementStructure deep = ManyThinAsphaltSublayers(1, 20, 30.0);
  const DepthSet d = EvaluationDepths(deep);
  ASSERT_EQ(d.nMidDepths, 21);
  EXPECT_THROW(GeostaticStress(deep, d), platform::RunError);
  EXPECT_EQ(d.nMidDepths, 21);
  deep.sublayerThickness[19] = 10.0;
  EXPECT_NO_THROW(GeostaticStress(deep, EvaluationDepths(deep)));
}

}  // namespace
}  // namespace velmo
