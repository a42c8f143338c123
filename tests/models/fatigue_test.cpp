#include "models/fatigue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {
const double kNational[4] = {-1e-6, 1.0, 1.0, 1.0};  // threshold, k1, k2, k3
const double kCrack[4] = {1.0, 1.0, 0.0, 6000.0};     // C1, C2, (unused), C4
// A closed form evaluated twice agrees to a few roundings of pow and exp.
constexpr double kFormulaRelTol = 1e-12;
constexpr double kLargest = std::numeric_limits<double>::max();
}  // namespace

TEST(AsphaltFatigue, LifeAtRoundInputsFromTheFormula) {
  // 0.004325 k1 Cf 10^(4.84 (Vbe / (Va + Vbe) - 0.69)) (-eps)^(-3.291 k2) E^(-0.854 k3),
  // evaluated apart from the code; Cf by depth and total asphalt thickness h.
  const double k2[4] = {0.0, 2.0, 1.5, 0.8};
  struct Case {
    const char* what;
    double Va, Vbe, E, eps;
    const double* k;
    double h, z, life;
  } cases[] = {
      {"bottom-up, 3 in: the thickness factor's logistic term matters", 5, 11, 300000, -1e-4, kNational, 3, 3,
       751530932.9475067},
      {"bottom-up, 8 in: the factor near its limit", 5, 11, 300000, -1e-4, kNational, 8, 8, 322377398.8787807},
      {"bottom-up, other mix and calibration", 7, 10, 500000, -2e-4, k2, 4, 4, 169409821959456.0},
      {"top-down under 2.5 in: the power law in h", 5, 11, 300000, -1e-4, kNational, 2, 0, 33120729.210242193},
      {"top-down from 2.5 in: the cubic in h", 5, 11, 300000, -1e-4, kNational, 6, 0, 119779.48684285126},
      {"top-down at 14.44 in: the cubic still positive", 5, 11, 300000, -1e-4, kNational, 14.44, 0,
       7582899.735899545},
      {"top-down from 14.5 in, at 0.5 in depth", 5, 11, 300000, -1e-4, kNational, 16, 0.5, 5487274.648451643},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(velmo::AcFatigueLife(c.Va, c.Vbe, c.E, c.eps, c.k, c.h, c.z), c.life, kFormulaRelTol * c.life)
        << c.what;
  }
}

TEST(AsphaltFatigue, LifeScalesWithStrainAsAPowerLaw) {
  const double k[4] = {-1e-6, 1.0, 1.2, 1.0};
  const double n1 = velmo::AcFatigueLife(5.0, 11.0, 300000.0, -1e-4, k, 6.0, 6.0);
  const double n2 = velmo::AcFatigueLife(5.0, 11.0, 300000.0, -2e-4, k, 6.0, 6.0);
  EXPECT_NEAR(n2 / n1, std::pow(2.0, -3.291 * 1.2), kFormulaRelTol);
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

// The damage of n repetitions of eps as the formula is written, for the
// thickness regimes away from the root of the top-down cubic.
double WrittenAsphaltDamage(double eps, double E, double n, double Va, double Vbe, double h,
                            double z, const double* k) {
  const bool damaging = z > 0.5 ? k[0] > eps : eps < 0.0;
  if (!damaging || eps >= 0.0 || !(n > 0.0)) return 0.0;
  double Cf = 4.25531914893617;
  if (z > 0.5)
    Cf = 1.0 / (0.000398 + 0.003602 / (1.0 + std::exp(11.02 - 3.49 * h)));
  else if (h < 2.5)
    Cf = 1.0 / (0.005169 * std::pow(h, 2.913059));
  else if (h < 14.5)
    Cf = 1.0 / (0.729644 * h * h - 0.046908 * h * h * h - 0.635578 * h - 1.555892);
  const double life = 0.004325 * k[1] * Cf * std::pow(10.0, 4.84 * (Vbe / (Va + Vbe) - 0.69)) *
                      std::pow(-eps, -3.291 * k[2]) * std::pow(E, -0.854 * k[3]);
  const double damage = n / life;
  return std::isnan(damage) ? 0.0 : std::min(damage, kLargest);
}

TEST(AsphaltFatigue, DepthModelGivesTheBitsOfTheFormulaWrittenOutForEveryBin) {
  // One depth's model made once for a step, then each load bin's strain and
  // repetitions, as the fatigue chains use it.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
  const double thicknesses[] = {1.0, 2.4, 2.5, 6.0, 14.0, 14.5, 20.0};
  const double depths[] = {0.0, 0.25, 0.5, 0.500001, 3.0};
  int damaged = 0;
  for (int depth = 0; depth < 300; ++depth) {
    const double k[4] = {-between(0.0, 1e-4), between(0.5, 2.0), between(0.5, 1.5),
                         between(0.5, 1.5)};
    const double Va = between(3.0, 9.0), Vbe = between(8.0, 14.0), E = between(5e4, 3e6);
    const double h = depth % 2 ? thicknesses[depth % 7] : between(0.5, 14.4);
    const double z = depths[depth % 5];
    const velmo::AsphaltFatigueModel model(Va, Vbe, E, k, h, z);
    for (int bin = 0; bin < 40; ++bin) {
      const double eps = bin % 9 == 4 ? between(0.0, 1e-4) : -std::pow(10.0, between(-7.0, -2.5));
      const double n = bin % 13 == 6 ? 0.0 : std::pow(10.0, between(-3.0, 5.0));
      const double d = model.Damage(eps, n);
      const double written = WrittenAsphaltDamage(eps, E, n, Va, Vbe, h, z, k);
      ASSERT_EQ(std::memcmp(&d, &written, sizeof d), 0) << "depth " << depth << ", bin " << bin;
      EXPECT_EQ(velmo::AcFatigueDamage(eps, E, n, 0.0, Va, Vbe, h, z, k), d);
      damaged += d > 0.0;
    }
  }
  EXPECT_GT(damaged, 5000);
}

// Top-down damage of one repetition of a round load on asphalt h in thick.
double TopDownDamage(double h) {
  return velmo::AcFatigueDamage(-1e-4, 300000.0, 1.0, 0.0, 5.0, 11.0, h, 0.0, kNational);
}

// The inverse top-down factor below 14.5 in: the damage is proportional to it.
double TopDownCubic(double h) { return 0.729644 * h * h - 0.046908 * h * h * h - 0.635578 * h - 1.555892; }

TEST(AsphaltFatigue, TopDownDamageKeepsTheCubicWhilePositiveAndStaysContinuousToFourteenAndAHalfInches) {
  // Where the cubic is positive the damage follows it: its ratio between
  // 14.0 and 14.44 in is the ratio of the cubic.
  EXPECT_NEAR(TopDownDamage(14.44) / TopDownDamage(14.0), TopDownCubic(14.44) / TopDownCubic(14.0),
              kFormulaRelTol);
  // The cubic reaches 0 at 14.45904 in and is negative up to 14.5 in; the
  // damage goes to 0 there and rises continuously to the thick-layer value.
  const double root = 14.459040669218384;
  const double thick = TopDownDamage(14.5);
  // 1e-9 in below 14.5 in the bridge is 1e-9 / 0.041 of the way from its end.
  constexpr double kBridgeEnd = 1e-7;
  // 1e-6 in either side of the root the damage is about 9e-6 / 0.235 of the
  // thick-layer value (the cubic's slope is about -9 per inch).
  constexpr double kNearTheRoot = 1e-3;
  EXPECT_NEAR(TopDownDamage(14.5 - 1e-9), thick, kBridgeEnd * thick) << "continuous at 14.5 in";
  EXPECT_NEAR(TopDownDamage(root + 1e-6), 0.0, kNearTheRoot * thick) << "continuous at the root";
  EXPECT_NEAR(TopDownDamage(root - 1e-6), 0.0, kNearTheRoot * thick) << "continuous at the root";
  // A rounding or two below the root the cubic as evaluated is already not
  // positive, while the line beyond the root has not begun.
  for (double h : {14.459040669218378, 14.459040669218382, root}) {
    EXPECT_GE(TopDownDamage(h), 0.0) << std::hexfloat << h;
  }
  // On a fine grid: never negative, never a jump. The damage is steepest
  // where the cubic falls to its root (slope about -9 per inch against the
  // thick-layer value 0.235), so a 0.001 in step moves it by about 4 % of
  // the thick-layer damage; a jump would be many times that.
  constexpr double kStep = 0.001;
  constexpr double kLargestStepChange = 0.05;
  double previous = TopDownDamage(14.0);
  for (double h = 14.0 + kStep; h < 14.6; h += kStep) {
    const double d = TopDownDamage(h);
    ASSERT_GE(d, 0.0) << h;
    ASSERT_TRUE(std::isfinite(d)) << h;
    EXPECT_LE(std::fabs(d - previous), kLargestStepChange * thick) << h;
    previous = d;
  }
}

TEST(AsphaltFatigue, StrainTooLargeForAFiniteLifeGivesTheLargestDamage) {
  double previous = 0.0;
  for (double eps : {-1e-4, -1e-2, -1.0, -1e20, -1e60, -1e100}) {
    const double d = velmo::AcFatigueDamage(eps, 300000.0, 1000.0, 0.0, 5.0, 11.0, 6.0, 6.0, kNational);
    EXPECT_GE(d, previous) << eps << ": more strain never does less damage";
    previous = d;
  }
  EXPECT_EQ(previous, kLargest) << "a life that underflows to 0";
}

TEST(StabilizedFatigue, LargerTensionShortensLifeAndCompressionDoesNoDamage) {
  const double k[4] = {0.0, 1.0, 1.0, 0.0};
  EXPECT_EQ(velmo::StabilizedFatigueDamage(10.0, 1000.0, 150.0, k), 0.0);
  const double small = velmo::StabilizedFatigueDamage(-20.0, 1000.0, 150.0, k);
  const double large = velmo::StabilizedFatigueDamage(-60.0, 1000.0, 150.0, k);
  EXPECT_GT(large, small);
  // n / 10^((0.972 - 20/150) / 0.0825)
  EXPECT_NEAR(small, 1000.0 / std::pow(10.0, (0.972 - 20.0 / 150.0) / 0.0825), kFormulaRelTol * small);
}

TEST(StabilizedFatigue, EachCalibrationMultiplierActsOnItsOwnTermOfTheLife) {
  // Nf = 10^((0.972 k1 - |sigma| / MR) / (0.0825 k2)), evaluated apart from
  // the code with three different multipliers (k3, after them, is not read).
  struct Case {
    double k1, k2, k3, sigma, exponent;
  } cases[] = {
      {1.1, 0.9, 1.7, -60.0, (0.972 * 1.1 - 0.4) / (0.0825 * 0.9)},
      {0.9, 1.1, 0.5, -60.0, (0.972 * 0.9 - 0.4) / (0.0825 * 1.1)},
      {1.0, 1.3, 0.0, -30.0, (0.972 - 0.2) / (0.0825 * 1.3)},
  };
  const double MR = 150.0, n = 1000.0;
  for (const Case& c : cases) {
    const double k[4] = {0.0, c.k1, c.k2, c.k3};
    const double expected = n / std::pow(10.0, c.exponent);
    EXPECT_NEAR(velmo::StabilizedFatigueDamage(c.sigma, n, MR, k), expected, kFormulaRelTol * expected)
        << "k1 " << c.k1 << ", k2 " << c.k2;
  }
}

TEST(StabilizedFatigue, StressBeyondAFiniteLifeGivesTheLargestDamageNotNone) {
  // The life underflows near 27 times the modulus of rupture.
  const double k[4] = {0.0, 1.0, 1.0, 0.0};
  const double MR = 150.0;
  double previous = 0.0;
  for (double ratio = 20.0; ratio <= 40.0; ratio += 0.5) {
    const double d = velmo::StabilizedFatigueDamage(-ratio * MR, 1000.0, MR, k);
    EXPECT_GE(d, previous) << ratio << " MR";
    previous = d;
  }
  EXPECT_EQ(previous, kLargest);
  EXPECT_EQ(velmo::StabilizedFatigueDamage(-30.0 * MR, 0.0, MR, k), 0.0) << "no repetitions, no damage";
}

TEST(AxleGroupRepetitions, FromAxleCountNearTheSurfaceToOneDeepDown) {
  // Just inside either end the interpolation meets the end value to the
  // rounding of its logarithms.
  constexpr double kEndTolerance = 1e-9;
  EXPECT_EQ(velmo::AxleGroupRepetitions(3.0, 1, 5.0, 50.0), 1.0);
  const double a = 5.0, s = 50.0;
  const double a0 = s / 2 - a, z2 = 2 * s * 2;
  EXPECT_EQ(velmo::AxleGroupRepetitions(a0, 3, a, s), 3.0);
  EXPECT_EQ(velmo::AxleGroupRepetitions(z2, 3, a, s), 1.0);
  EXPECT_NEAR(velmo::AxleGroupRepetitions(a0 * (1 + 1e-12), 3, a, s), 3.0, kEndTolerance);
  EXPECT_NEAR(velmo::AxleGroupRepetitions(z2 * (1 - 1e-12), 3, a, s), 1.0, kEndTolerance);
  double previous = 3.0;
  for (double z = a0; z <= z2; z += 0.5) {
    const double r = velmo::AxleGroupRepetitions(z, 3, a, s);
    EXPECT_LE(r, previous * (1.0 + kFormulaRelTol));
    previous = r;
  }
}

TEST(CrackingTransfer, FullDamageGivesHalfTheCapForAnyThickness) {
  for (double h : {1.0, 4.0, 10.0, 20.0}) {
    EXPECT_NEAR(velmo::FatigueCrackFromDamageCal(1.0, 1.0, 1.0, 6000.0, h), 3000.0, kFormulaRelTol * 3000.0);
  }
  EXPECT_EQ(velmo::FatigueCrackFromDamageCal(0.0, 1.0, 1.0, 6000.0, 4.0), 0.0);
}

TEST(CrackingTransfer, DamageFromCrackingInvertsTheTransferFunction) {
  // The round trip passes through a logarithm of C4 / FC - 1, which loses up
  // to about 1e-10 relative where FC is close to C4.
  constexpr double kRoundTripRelTol = 1e-9;
  for (double h : {2.0, 6.0, 12.0}) {
    for (double D : {1e-4, 0.01, 0.3, 1.0, 5.0}) {
      const double fc = velmo::FatigueCrackFromDamage(D, h, kCrack);
      EXPECT_NEAR(velmo::DamageFromFatigueCrack(fc, h, kCrack), D, D * kRoundTripRelTol) << h << " " << D;
    }
  }
  EXPECT_EQ(velmo::DamageFromFatigueCrack(0.0, 4.0, kCrack), 0.0);
  EXPECT_TRUE(std::isfinite(velmo::DamageFromFatigueCrack(6000.0, 4.0, kCrack)));
  EXPECT_TRUE(std::isfinite(velmo::DamageFromFatigueCrack(9000.0, 4.0, kCrack)));
}

TEST(CrackingTransfer, CrackingWhoseDamageOverflowsGivesTheLargestDamageNotNone) {
  // A flat calibration (C2 = 0.001) puts the damage of heavy cracking far
  // beyond a double; more cracking never means less damage.
  const double flat[4] = {1.0, 0.001, 0.0, 6000.0};
  double previous = 0.0;
  for (double fc : {1.0, 100.0, 2999.0, 3001.0, 5000.0, 5999.0, 6000.0}) {
    const double d = velmo::DamageFromFatigueCrack(fc, 4.0, flat);
    EXPECT_GE(d, previous) << fc;
    previous = d;
  }
  EXPECT_EQ(previous, kLargest);
}

// The cracking that the back-calculation assumes grew into the measured
// value, written out from the model: the layer's damage grows evenly to D
// over m months; the cracking it adds in month i reflects through the
// overlay of H in for the m - i months left (none of the last month's), and
// each month adds 0.001.
double ReflectedCracking(double D, int m, double H, double h) {
  double sum = 0.0;
  double before = 0.0;
  for (int i = 1; i <= m; ++i) {
    const double now = velmo::FatigueCrackFromDamageCal(D * i / m, kCrack[0], kCrack[1], kCrack[3], h);
    const double age = m - i;
    const double slope = -0.688584 - 3.373018 * std::pow(H, -0.915469);
    const double reflected = i == m ? 0.0 : 1.0 / (1.0 + std::exp(3.5 + 0.75 * H + slope * age / 12.0));
    sum += (now - before) * reflected + 0.001;
    before = now;
  }
  return sum;
}

TEST(ExistingCrackDamage, DamageItFindsGrowsBackIntoTheMeasuredCracking) {
  // The iteration stops once its cracking is within 1 % of the measured one
  // and then takes one more step toward it.
  constexpr double kStoppingRule = 0.01;
  struct Case {
    double months, FC, H, h;
  } cases[] = {
      {120, 500, 2, 5}, {24, 20, 1, 3}, {60, 50, 1, 4}, {240, 1500, 3, 6}, {36, 5, 1, 2}, {12, 50, 1, 5},
      {18, 300, 1.5, 8}, {90, 10, 4, 4}, {2, 50, 1, 4},
      // Thin or no cracked asphalt: the transfer function is so steep that
      // scaling the damage by sqrt(FC / sum) overshoots back and forth.
      {120, 50, 1, 0.5}, {60, 5, 3, 0}, {12, 5, 1, 0.5}, {2, 5, 3, 0.5}, {120, 500, 3, 0},
  };
  for (const Case& c : cases) {
    bool converged = false;
    const double D = velmo::ExistingCrackDamage(c.months, 0.0, c.FC, c.H, c.h, kCrack, &converged);
    ASSERT_TRUE(converged) << c.months << " months, FC " << c.FC;
    EXPECT_NEAR(ReflectedCracking(D, static_cast<int>(c.months), c.H, c.h), c.FC, kStoppingRule * c.FC)
        << c.months << " months, FC " << c.FC << ", H " << c.H << ", h " << c.h << ": D = " << D;
  }
}

TEST(ExistingCrackDamage, DirectInverseWhereNoDamageCanReachTheMeasuredCracking) {
  // Selector 0.999 and above: the inverse of the transfer function.
  EXPECT_EQ(velmo::ExistingCrackDamage(120.0, 0.999, 500.0, 3.0, 4.0, kCrack),
            velmo::DamageFromFatigueCrack(500.0, 4.0, kCrack));
  // Below it, where the reflected cracking cannot come within 1 % of the
  // measured one whatever the damage, the measured cracking is the layer's
  // own; the iteration would give up with 1000, a destroyed layer.
  struct Case {
    const char* what;
    double months, FC, H, h;
  } cases[] = {
      {"no cracking", 120, 0, 3, 4},
      {"under one month: no month of growth", 0.5, 500, 3, 4},
      {"one month: its cracking has not reflected yet", 1, 50, 1, 4},
      {"one month, thin cracked asphalt", 1, 5, 1, 0.5},
      {"two months: more than a month's reflection through 1 in", 2, 500, 1, 4},
      {"a year through 4 in of overlay", 12, 50, 4, 5},
      {"less than the 0.001 a month of the sum", 120, 0.05, 3, 4},
  };
  for (const Case& c : cases) {
    bool converged = false;
    EXPECT_EQ(velmo::ExistingCrackDamage(c.months, 0.0, c.FC, c.H, c.h, kCrack, &converged),
              velmo::DamageFromFatigueCrack(c.FC, c.h, kCrack))
        << c.what;
    EXPECT_TRUE(converged) << c.what;
  }
}

TEST(ExistingCrackDamage, MoreCrackingWithinReachMeansMoreDamage) {
  // The reflected cracking grows with the damage, so its inverse does too.
  for (double h : {0.0, 0.5, 4.0}) {
    double previous = 0.0;
    for (double FC : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0}) {
      bool converged = false;
      const double D = velmo::ExistingCrackDamage(60.0, 0.0, FC, 1.0, h, kCrack, &converged);
      ASSERT_TRUE(converged) << h << " in, FC " << FC;
      EXPECT_GT(D, previous) << h << " in, FC " << FC;
      previous = D;
    }
  }
}
