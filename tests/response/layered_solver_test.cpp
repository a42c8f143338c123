#include "response/layered_solver.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/run_error.h"
#include "tests/response/layered_reference.h"
#include "tests/response/solver_fixture.h"

namespace velmo {
namespace {

using testing_support::Block;
using testing_support::DualTires;
using testing_support::Points;
using testing_support::Reference;
using testing_support::RunMulti;
using testing_support::Snapshot;
using testing_support::Structure;
using testing_support::Tires;

class LayeredSolver : public testing_support::SessionTest {};

// The truncated Gauss-Laguerre rule with its stopping rule reproduces the
// exact responses to about four significant figures of the tire pressure.
constexpr double kStressTolerance = 1e-4;  // times the pressure
// Strains against the independent solution: half a microstrain.
constexpr double kStrainTolerance = 0.5e-6;
// Superposed or mirrored sums differ from each other only by rounding.
constexpr double kRounding = 1e-12;
// A strain from Hooke's law sums three stresses.
constexpr double kStressesPerStrain = 3.0;
// The surface values are extrapolated from the levels below the surface:
// about two parts in 1000 of the pressure against the exact limit.
constexpr double kSurfaceExtrapolation = 2e-3;

// Closed-form stresses of a uniform circular load on a homogeneous
// half-space, on the load axis at depth ratio t (compression positive).
struct AxisStresses {
  double sz, sr;
};
AxisStresses HalfSpaceAxis(double p, double nu, double t) {
  const double q = t * t * t / std::pow(1.0 + t * t, 1.5);
  return {p * (1.0 - q), 0.5 * p * (1.0 + 2.0 * nu - 2.0 * (1.0 + nu) * t / std::sqrt(1.0 + t * t) + q)};
}

TEST_F(LayeredSolver, HalfSpaceMatchesClosedFormOnAxis) {
  const double E = 100000.0, nu = 0.35;
  const Tires tires;  // a = 4 in, p = 100 psi, one load at the origin
  const double p = tires.pressure;
  // 250 in is t = 62.5: every node of the 250-node table is integrated.
  const std::vector<double> depths = {0.5, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 20.0, 40.0, 100.0, 250.0};
  // One layer, and identical layers bonded (1.0 and a value just above the
  // bonded threshold 0.99999) at depths that fall between and on the
  // evaluation depths.
  const Structure halfSpaces[] = {
      {{0.0}, {nu}, {E}, {}},
      {{3.0, 9.0, 0.0}, {nu, nu, nu}, {E, E, E}, {1.0, 1.0}},
      {{2.5, 5.5, 10.0, 0.0}, {nu, nu, nu, nu}, {E, E, E, E}, {0.999995, 1.0, 0.999999}},
  };
  for (const Structure& s : halfSpaces) {
    RunMulti(session, s, depths, Points{{0.0}, {0.0}}, tires);
    for (size_t d = 0; d < depths.size(); ++d) {
      const AxisStresses exact = HalfSpaceAxis(p, nu, depths[d] / tires.radius);
      const double tol = kStressTolerance * p;
      SCOPED_TRACE("layers " + std::to_string(s.modulus.size()) + ", depth " + std::to_string(depths[d]));
      EXPECT_NEAR(Block(session, StressZ, 0, d), exact.sz, tol);
      EXPECT_NEAR(Block(session, StressX, 0, d), exact.sr, tol);
      EXPECT_NEAR(Block(session, StressY, 0, d), exact.sr, tol);
      // Strains of the closed-form stresses by Hooke's law: each combines
      // three stresses, each within tol.
      const double strainTol = kStressesPerStrain * tol / E;
      EXPECT_NEAR(Block(session, StrainZ, 0, d), (exact.sz - 2.0 * nu * exact.sr) / E, strainTol);
      EXPECT_NEAR(Block(session, StrainX, 0, d), (exact.sr - nu * (exact.sr + exact.sz)) / E, strainTol);
      EXPECT_NEAR(Block(session, StrainY, 0, d), (exact.sr - nu * (exact.sr + exact.sz)) / E, strainTol);
    }
  }
}

// The node after which a walk over these terms (per node, in the order the
// walk tests them; limit 1e-5) ends, or -1 when it runs through.
int NodeEndingTheWalk(const std::vector<std::vector<double>>& nodes, int smallLimit) {
  SmallTermRun run;
  for (size_t j = 0; j < nodes.size(); ++j) {
    for (double term : nodes[j]) run.Add(term, 1e-5);
    if (run.EndsWalk(smallLimit)) return static_cast<int>(j);
  }
  return -1;
}

TEST_F(LayeredSolver, NodeWalkEndsAfterThreeWholeNodesOfSmallTermsNotWhenTheCountPassesMidNode) {
  // "s" small, "B" not. In the first rows the count reaches the rule's limit
  // part-way through a node whose last term then resets it: read as "ends
  // after the node at which the count reaches the limit", the walk would stop
  // at the node marked; as built it goes on to three whole small nodes.
  const double s = 1e-6, B = 1.0;
  struct Case {
    const char* what;
    int smallLimit;
    std::vector<std::vector<double>> nodes;
    int ends;
  };
  const Case cases[] = {
      {"ordinary: Tz, Tr, Tt; the count reaches 9 at Tr of node 3",
       kMultiDepthRule.smallTermsOrdinary,
       {{B, B, s}, {s, s, s}, {s, s, s}, {s, s, B}, {s, s, s}, {s, s, s}, {s, s, s}},
       6},
      {"near-surface: Tr, Tt; the count reaches 6 at Tr of node 3",
       kMultiDepthRule.smallTermsNearSurface,
       {{B, s}, {s, s}, {s, s}, {s, B}, {s, s}, {s, s}, {s, s}, {s, s}},
       6},
      {"single depth: six terms; the count reaches 18 at Tt of node 3",
       kSingleDepthRule.smallTermsOrdinary,
       {{B, B, B, s, s, s},
        {s, s, s, s, s, s},
        {s, s, s, s, s, s},
        {s, s, s, s, s, B},
        {s, s, s, s, s, s},
        {s, s, s, s, s, s},
        {s, s, s, s, s, s}},
       6},
      {"three small nodes from the start", kMultiDepthRule.smallTermsOrdinary,
       {{s, s, s}, {s, s, s}, {s, s, s}, {B, B, B}},
       2},
      {"a large term in every third node never ends the walk", kMultiDepthRule.smallTermsOrdinary,
       {{s, s, s}, {s, s, s}, {s, B, s}, {s, s, s}, {s, s, s}, {B, s, s}},
       -1},
  };
  for (const Case& c : cases) EXPECT_EQ(NodeEndingTheWalk(c.nodes, c.smallLimit), c.ends) << c.what;
}

TEST_F(LayeredSolver, SurfaceVerticalStressIsPressureInsideHalfOnRimZeroOutside) {
  const double nu = 0.35;
  const Tires tires;
  const double a = tires.radius, p = tires.pressure;
  const Points points{{0.0, 0.5 * a, a, 1.5 * a, 0.0, 30.0 * a}, {0.0, 0.0, 0.0, 0.0, -a, 0.0}};
  const double expected[] = {p, p, p / 2, 0.0, p / 2, 0.0};
  RunMulti(session, {{0.0}, {nu}, {100000.0}, {}}, {0.0}, points, tires);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Block(session, StressZ, i, 0), expected[i]) << "point " << i;
  // The extrapolated radial stress at the centre approaches p (1 + 2 nu) / 2.
  EXPECT_NEAR(Block(session, StressX, 0, 0), 0.5 * p * (1.0 + 2.0 * nu), kSurfaceExtrapolation * p);
  EXPECT_EQ(Block(session, StressX, 0, 0), Block(session, StressY, 0, 0));
}

TEST_F(LayeredSolver, OneLayerEqualsTwoIdenticalLayersBondedAtTheContactRadius) {
  const Tires tires;
  const Points points{{0.0, 3.0, 9.0}, {0.0, 1.0, 0.0}};
  const std::vector<double> depths = {0.0, 0.3, 2.0, 4.0, 7.0, 30.0};
  RunMulti(session, {{0.0}, {0.4}, {20000.0}, {}}, depths, points, tires);
  const std::vector<double> one = Snapshot(session, 3, 6);
  RunMulti(session, {{tires.radius, 0.0}, {0.4, 0.4}, {20000.0, 20000.0}, {1.0}}, depths, points, tires);
  EXPECT_EQ(Snapshot(session, 3, 6), one);
}

// A stiff asphalt layer on a base on the subgrade, lengths in inches.
Structure ThreeLayers(double bond) {
  return {{4.0, 10.0, 0.0}, {0.35, 0.4, 0.45}, {400000.0, 30000.0, 8000.0}, {bond, bond}};
}
Structure TwoLayers(double bond) {
  return {{6.0, 0.0}, {0.3, 0.45}, {250000.0, 10000.0}, {bond}};
}

// Block element (point i, depth d) against the reference stresses of a
// load of pressure p, and the strains they give in a layer of modulus E and
// Poisson ratio nu.
void ExpectReferenceResponses(const SolverSession& session, int i, int d, double sz, double sx,
                              double sy, double E, double nu, double p) {
  EXPECT_NEAR(Block(session, StressZ, i, d), sz, kStressTolerance * p);
  EXPECT_NEAR(Block(session, StressX, i, d), sx, kStressTolerance * p);
  EXPECT_NEAR(Block(session, StressY, i, d), sy, kStressTolerance * p);
  EXPECT_NEAR(Block(session, StrainX, i, d), (sx - nu * (sy + sz)) / E, kStrainTolerance);
  EXPECT_NEAR(Block(session, StrainY, i, d), (sy - nu * (sx + sz)) / E, kStrainTolerance);
  EXPECT_NEAR(Block(session, StrainZ, i, d), (sz - nu * (sx + sy)) / E, kStrainTolerance);
}

TEST_F(LayeredSolver, LayeredStructuresMatchAnIndependentDenseSolution) {
  Tires tires;
  tires.radius = 5.0;
  const double a = tires.radius, p = tires.pressure;
  const Points points{{0.0, 5.0, 12.0}, {0.0, 0.0, 0.0}};
  struct Case {
    Structure structure;
    std::vector<double> depths;
  };
  const Case cases[] = {
      {TwoLayers(1.0), {1.0, 5.999999, 6.0, 9.0, 25.0}},
      {TwoLayers(0.0), {1.0, 5.999999, 6.0, 9.0, 25.0}},
      {ThreeLayers(1.0), {1.0, 3.999999, 4.0, 8.0, 14.0, 20.0, 40.0}},
      {ThreeLayers(0.0), {1.0, 3.999999, 4.0, 8.0, 14.0, 20.0, 40.0}},
  };
  for (const Case& c : cases) {
    RunMulti(session, c.structure, c.depths, points, tires);
    const reference::LayeredHalfSpace ref = Reference(c.structure, a);
    for (size_t d = 0; d < c.depths.size(); ++d) {
      for (int i = 0; i < 3; ++i) {
        // Points on the x axis: sx is the radial stress, sy the tangential one.
        const reference::Stresses r = ref.At(points.x[i] / a, c.depths[d] / a);
        SCOPED_TRACE("layers " + std::to_string(c.structure.modulus.size()) + ", bond " +
                     std::to_string(c.structure.bond[0]) + ", depth " + std::to_string(c.depths[d]) +
                     ", x " + std::to_string(points.x[i]));
        EXPECT_NEAR(Block(session, StressZ, i, d), p * r.sz, kStressTolerance * p);
        EXPECT_NEAR(Block(session, StressX, i, d), p * r.sr, kStressTolerance * p);
        EXPECT_NEAR(Block(session, StressY, i, d), p * r.st, kStressTolerance * p);
      }
    }
  }
}

TEST_F(LayeredSolver, TwoWheelsEqualTheSumOfOneWheelCalls) {
  const Structure s = ThreeLayers(1.0);
  const Points points{{-6.0, 0.0, 3.0, 6.0, 11.0}, {0.0, 2.0, 0.0, -1.0, 4.0}};
  const std::vector<double> depths = {0.0, 0.2, 2.0, 3.999999, 4.0, 9.0, 30.0};
  Tires both, left, right;
  both.x = {-6.0, 6.0};
  both.y = {0.0, 0.0};
  left.x = {-6.0};
  left.y = {0.0};
  right.x = {6.0};
  right.y = {0.0};
  RunMulti(session, s, depths, points, left);
  const std::vector<double> a = Snapshot(session, 5, 7);
  RunMulti(session, s, depths, points, right);
  const std::vector<double> b = Snapshot(session, 5, 7);
  RunMulti(session, s, depths, points, both);
  const std::vector<double> sum = Snapshot(session, 5, 7);
  for (size_t e = 0; e < sum.size(); ++e)
    EXPECT_NEAR(sum[e], a[e] + b[e], kRounding * (std::fabs(a[e]) + std::fabs(b[e]) + 1e-6)) << e;
}

TEST_F(LayeredSolver, DualWheelsGiveMirrorSymmetricResponses) {
  const Structure s = ThreeLayers(0.0);
  Tires dual;
  dual.x = {-6.0, 6.0};
  dual.y = {0.0, 0.0};
  const std::vector<double> xs = {1.0, 4.0, 6.0, 9.5, 15.0};
  Points points;
  for (double x : xs) {
    points.x.insert(points.x.end(), {x, -x});
    points.y.insert(points.y.end(), {2.0, 2.0});
  }
  const std::vector<double> depths = {0.0, 1.5, 4.0, 12.0};
  RunMulti(session, s, depths, points, dual);
  for (int type = 0; type < kResponseTypes; ++type)
    for (size_t k = 0; k < xs.size(); ++k)
      for (size_t d = 0; d < depths.size(); ++d) {
        const double right = Block(session, ResponseType(type), 2 * k, d);
        const double left = Block(session, ResponseType(type), 2 * k + 1, d);
        EXPECT_NEAR(left, right, kRounding * std::fabs(right) + 1e-15)
            << "type " << type << ", x " << xs[k] << ", depth " << depths[d];
      }
}

TEST_F(LayeredSolver, VerticalStressIsContinuousAcrossAnInterfaceForAnyBond) {
  const Tires tires;
  const Points points{{0.0, 4.0, 10.0}, {0.0, 0.0, 0.0}};
  for (double bond : {0.0, 0.3, 0.9, 1.0}) {
    RunMulti(session, ThreeLayers(bond), {3.9999999, 4.0, 13.9999999, 14.0}, points, tires);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(Block(session, StressZ, i, 0), Block(session, StressZ, i, 1), kStressTolerance * tires.pressure)
          << "bond " << bond << ", point " << i;
      EXPECT_NEAR(Block(session, StressZ, i, 2), Block(session, StressZ, i, 3), kStressTolerance * tires.pressure)
          << "bond " << bond << ", point " << i;
    }
  }
}

TEST_F(LayeredSolver, HorizontalStrainJumpsOnlyAtAFrictionlessInterface) {
  Tires tires;
  tires.radius = 5.0;
  const double a = tires.radius, p = tires.pressure;
  const Points points{{0.0, 8.0}, {0.0, 0.0}};
  const double above = 5.9999999, at = 6.0;
  // Bonded: the radial displacement is continuous, so are both horizontal strains.
  RunMulti(session, TwoLayers(1.0), {above, at}, points, tires);
  for (int i = 0; i < 2; ++i) {
    const double scale = std::fabs(Block(session, StrainX, i, 0)) + std::fabs(Block(session, StrainY, i, 0));
    // 1e-7 in apart, on either side of the interface: continuous to the
    // accuracy of the quadrature.
    constexpr double kAcrossTheInterface = 2e-3;
    EXPECT_NEAR(Block(session, StrainX, i, 0), Block(session, StrainX, i, 1), kAcrossTheInterface * scale) << i;
    EXPECT_NEAR(Block(session, StrainY, i, 0), Block(session, StrainY, i, 1), kAcrossTheInterface * scale) << i;
  }
  // Frictionless: the faces slip; the jump matches the independent solution.
  const Structure slip = TwoLayers(0.0);
  RunMulti(session, slip, {above, at}, points, tires);
  const reference::LayeredHalfSpace ref = Reference(slip, a);
  for (int i = 0; i < 2; ++i) {
    const reference::Stresses up = ref.At(points.x[i] / a, at / a, true);
    const reference::Stresses down = ref.At(points.x[i] / a, at / a, false);
    auto strainX = [&](const reference::Stresses& r, int layer) {
      return p * (r.sr - slip.poisson[layer] * (r.st + r.sz)) / slip.modulus[layer];
    };
    const double jump = Block(session, StrainX, i, 1) - Block(session, StrainX, i, 0);
    const double expectedJump = strainX(down, 1) - strainX(up, 0);
    EXPECT_GT(std::fabs(expectedJump), 0.1 * std::fabs(strainX(up, 0))) << "a real jump";
    constexpr double kJumpTolerance = 1e-3;  // both sides within the quadrature's accuracy
    EXPECT_NEAR(jump, expectedJump, kJumpTolerance * std::fabs(expectedJump)) << "point " << i;
  }
}

TEST_F(LayeredSolver, DepthOnAnInterfaceTakesTheLayerBelow) {
  const Tires tires;
  const Structure s = ThreeLayers(1.0);
  RunMulti(session, s, {4.0}, Points{{2.0}, {1.0}}, tires);
  const double sz = Block(session, StressZ, 0, 0), sx = Block(session, StressX, 0, 0), sy = Block(session, StressY, 0, 0);
  const double E = s.modulus[1], nu = s.poisson[1];
  EXPECT_DOUBLE_EQ(Block(session, StrainZ, 0, 0), (sz - nu * (sx + sy)) / E);
  EXPECT_DOUBLE_EQ(Block(session, StrainX, 0, 0), (sx - nu * (sy + sz)) / E);
}

TEST_F(LayeredSolver, NearSurfaceDepthsShareTheExtrapolatedSurfaceValues) {
  const Tires tires;  // a = 4: every depth below 0.4 in is near-surface
  const Points points{{0.0, 3.0, 7.0}, {0.0, 0.0, 1.0}};
  RunMulti(session, ThreeLayers(1.0), {0.0, 0.1, 0.39, 2.0, 0.2}, points, tires);
  for (int type = 0; type < kResponseTypes; ++type)
    for (int i = 0; i < 3; ++i)
      for (int d : {1, 2, 4}) EXPECT_EQ(Block(session, ResponseType(type), i, d), Block(session, ResponseType(type), i, 0));
}

TEST_F(LayeredSolver, ThinTopLayerInterpolatesEachShallowDepthFromTheSurfaceLevel) {
  // First layer 1 in < 0.3375 a (a = 4): only depths up to 0.01 in are possible.
  const Tires tires;
  const Structure s{{1.0, 8.0, 0.0}, {0.35, 0.4, 0.45}, {300000.0, 40000.0, 9000.0}, {1.0, 1.0}};
  const Points points{{0.0, 3.0, 6.0}, {0.0, 0.0, 0.0}};
  RunMulti(session, s, {0.008}, points, tires);
  const std::vector<double> alone = Snapshot(session, 3, 1);
  RunMulti(session, s, {0.0}, points, tires);
  const std::vector<double> surface = Snapshot(session, 3, 1);
  // Later near-surface depths of one call see the surface level, not an
  // interpolation an earlier depth made.
  RunMulti(session, s, {0.005, 0.008, 0.0}, points, tires);
  for (int type = 0; type < kResponseTypes; ++type)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Block(session, ResponseType(type), i, 1), alone[(type * 3 + i)]) << type << " " << i;
      EXPECT_EQ(Block(session, ResponseType(type), i, 2), surface[(type * 3 + i)]) << type << " " << i;
    }
  EXPECT_NE(Block(session, StressX, 0, 0), Block(session, StressX, 0, 1)) << "each depth its own interpolation";
  EXPECT_NE(Block(session, StressX, 0, 0), Block(session, StressX, 0, 2));
}

TEST_F(LayeredSolver, ShallowDepthsUnderAThinTopLayerFollowTheHalfSpaceBetweenSurfaceAndLevels) {
  // A half-space cut at 1 in (< 0.3375 a): depths of 0.001 to 0.01 in are
  // interpolated between the extrapolated surface and the levels at 0.1,
  // 0.15 and 0.225 a below it. On the load axis the exact stresses are the
  // closed form; the horizontal one falls by (1 + nu) p per radius of depth,
  // so each depth's own interpolation shows.
  const double E = 100000.0, nu = 0.35;
  const Tires tires;
  const double p = tires.pressure;
  const Structure s{{1.0, 0.0}, {nu, nu}, {E, E}, {1.0}};
  const std::vector<double> depths = {0.001, 0.005, 0.008, 0.01};
  RunMulti(session, s, depths, Points{{0.0}, {0.0}}, tires);
  for (size_t d = 0; d < depths.size(); ++d) {
    const AxisStresses exact = HalfSpaceAxis(p, nu, depths[d] / tires.radius);
    SCOPED_TRACE("depth " + std::to_string(depths[d]));
    EXPECT_NEAR(Block(session, StressZ, 0, d), exact.sz, kSurfaceExtrapolation * p);
    EXPECT_NEAR(Block(session, StressX, 0, d), exact.sr, kSurfaceExtrapolation * p);
    EXPECT_NEAR(Block(session, StressY, 0, d), exact.sr, kSurfaceExtrapolation * p);
  }
}

TEST_F(LayeredSolver, DepthsInsideAThinTopLayerNearTheSurfaceMatchTheIndependentSolution) {
  // A 0.45 in top sublayer (0.13 a) over the rest of the asphalt: depths of
  // 0.2 and 0.34 in lie within 0.1 a of the surface, where the near-surface
  // levels would leave the top layer. They take the half-space of the top
  // material plus the layered remainder, integrated at the depth.
  const Tires tires = DualTires(0.0, 12.0);
  const double a = tires.radius, p = tires.pressure;
  const Structure s{{0.45, 3.55, 8.0, 0.0},
                    {0.35, 0.35, 0.35, 0.45},
                    {600000.0, 900000.0, 30000.0, 12000.0},
                    {1.0, 1.0, 1.0}};
  // Under a wheel, 0.13 a inside its rim, and between the wheels.
  const Points points{{0.0, 3.0, 6.0}, {0.0, 0.0, 0.0}};
  const std::vector<double> depths = {0.2, 0.34};
  RunMulti(session, s, depths, points, tires);
  const reference::LayeredHalfSpace ref = Reference(s, a);
  const double E = s.modulus[0], nu = s.poisson[0];
  for (size_t d = 0; d < depths.size(); ++d)
    for (int i = 0; i < 3; ++i) {
      double sz = 0.0, sx = 0.0, sy = 0.0;
      for (double wheel : tires.x) {
        const reference::Stresses r = ref.At(std::fabs(points.x[i] - wheel) / a, depths[d] / a);
        sz += p * r.sz;
        sx += p * r.sr;
        sy += p * r.st;
      }
      SCOPED_TRACE("depth " + std::to_string(depths[d]) + ", x " + std::to_string(points.x[i]));
      ExpectReferenceResponses(session, i, static_cast<int>(d), sz, sx, sy, E, nu, p);
    }
}

TEST_F(LayeredSolver, DepthsBelowAThinTopLayerNearTheSurfaceMatchTheIndependentSolution) {
  // The two 0.25 in top sublayers of a surface course that did not merge (a
  // warm step: their moduli 10 % or more apart) under a 90 psi tire
  // (a = 3.99 in, 0.1 a = 0.399 in): the interface and the second
  // sublayer's mid-depth lie below the first sublayer within 0.1 a of the
  // surface, where the near-surface levels would cross layers. A wide tire
  // (a = 6 in) takes such a depth down to t = 0.05. Points under the tire,
  // on its rim, just outside, and 20 and 44 in away (up to 11 radii).
  struct Case {
    double radius;
    Structure s;
    std::vector<double> depths;
  };
  const Case cases[] = {
      {3.99,
       {{0.25, 0.25, 1.0, 4.0, 8.0, 0.0},
        {0.35, 0.35, 0.35, 0.35, 0.35, 0.45},
        {250000.0, 400000.0, 450000.0, 600000.0, 30000.0, 12000.0},
        {1.0, 1.0, 1.0, 1.0, 1.0}},
       {0.25, 0.375}},
      {6.0,
       {{0.25, 0.25, 5.0, 0.0}, {0.35, 0.35, 0.35, 0.45}, {1500000.0, 1200000.0, 900000.0, 12000.0}, {1.0, 1.0, 1.0}},
       {0.3}},
  };
  for (const Case& c : cases) {
    Tires tires;
    tires.radius = c.radius;
    tires.pressure = 90.0;
    const double a = tires.radius, p = tires.pressure;
    const Points points{{0.0, a, 1.1 * a, 20.0, 44.0}, {0.0, 0.0, 0.0, 0.0, 0.0}};
    RunMulti(session, c.s, c.depths, points, tires);
    const reference::LayeredHalfSpace ref = Reference(c.s, a);
    // A depth on the interface belongs to the layer below.
    const double E = c.s.modulus[1], nu = c.s.poisson[1];
    for (size_t d = 0; d < c.depths.size(); ++d)
      for (int i = 0; i < 5; ++i) {
        const reference::Stresses r = ref.At(points.x[i] / a, c.depths[d] / a);
        const double sz = p * r.sz, sx = p * r.sr, sy = p * r.st;
        SCOPED_TRACE("a " + std::to_string(a) + ", depth " + std::to_string(c.depths[d]) + ", x " +
                     std::to_string(points.x[i]));
        ExpectReferenceResponses(session, i, static_cast<int>(d), sz, sx, sy, E, nu, p);
      }
  }
}

TEST_F(LayeredSolver, StiffBaseOverSoftSubgradeNearTheSurfaceStaysInRange) {
  // A cement-treated base over a soft subgrade: at the largest transform
  // values the exponent guard admits, the interface rows of the literal
  // system pass the double range; the solver must still give the surface.
  Tires tires;
  tires.radius = 3.4549414947132413;
  tires.pressure = 120.0;
  const double a = tires.radius, p = tires.pressure;
  const Structure s{{1.5, 2.5, 8.0, 18.0, 0.0},
                    {0.15, 0.35, 0.2, 0.4, 0.4},
                    {3652068.0, 3321820.0, 1474819.0, 8928.0, 11040.0},
                    {1.0, 1.0, 1.0, 1.0}};
  RunMulti(session, s, {0.0, 0.5}, Points{{0.0}, {0.0}}, tires);
  EXPECT_EQ(Block(session, StressZ, 0, 0), p);
  // The extrapolated surface value against the exact solution just below the
  // surface (0.02 in), where the horizontal stress still rises by about
  // 70 psi per inch towards the surface.
  const reference::Stresses nearSurface = Reference(s, a).At(0.0, 0.02 / a, false, 1.0);
  // The slope over the 0.02 in (1.4 psi) is added; the extrapolation is
  // then good to a percent of the pressure.
  constexpr double kExtrapolatedSurface = 0.01;
  EXPECT_NEAR(Block(session, StressX, 0, 0), p * nearSurface.sr + 1.4, kExtrapolatedSurface * p);
  const reference::Stresses ordinary = Reference(s, a).At(0.0, 0.5 / a);
  EXPECT_NEAR(Block(session, StressX, 0, 1), p * ordinary.sr, kStressTolerance * p);
}

TEST_F(LayeredSolver, DeepInAThickLayerOverAStiffBottomMatchesTheIndependentSolution) {
  // A thin stiff top over a thick subgrade column on the stiff bottom layer:
  // deep in the column the growth factors of the layer system magnify the
  // round-off of its rising waves beyond any physical stress (1e4 psi and
  // more), and the depths are solved again with waves normalised per layer.
  const Tires tires = DualTires(0.0, 12.0);
  const double a = tires.radius, p = tires.pressure;
  const Points points{{0.0, 6.0, 20.0}, {0.0, 0.0, 0.0}};
  struct Case {
    const char* what;
    Structure structure;
    std::vector<double> depths;
    int layer;  // of the depths, 0-based
  };
  const Case cases[] = {
      {"2 in of cold asphalt on a 150 in column",
       {{2.0, 150.0, 0.0}, {0.35, 0.4, 0.15}, {2000000.0, 15000.0, 5000000.0}, {1.0, 1.0}},
       {50.0, 100.0, 120.0, 151.5},
       1},
      {"asphalt and base on a 150 in column",
       {{6.0, 8.0, 150.0, 0.0},
        {0.3, 0.35, 0.45, 0.15},
        {2500000.0, 35000.0, 12000.0, 5000000.0},
        {1.0, 1.0, 1.0}},
       {110.0, 125.0, 140.0, 163.5},
       2},
      {"the same column slipping on a frictionless base",
       {{6.0, 8.0, 150.0, 0.0},
        {0.3, 0.35, 0.45, 0.15},
        {2500000.0, 35000.0, 12000.0, 5000000.0},
        {1.0, 0.0, 1.0}},
       {110.0, 140.0, 163.5},
       2},
  };
  for (const Case& c : cases) {
    RunMulti(session, c.structure, c.depths, points, tires);
    const reference::LayeredHalfSpace ref = Reference(c.structure, a);
    const double E = c.structure.modulus[c.layer], nu = c.structure.poisson[c.layer];
    for (size_t d = 0; d < c.depths.size(); ++d) {
      for (int i = 0; i < 3; ++i) {
        // Both wheels on the x axis: sx radial, sy tangential for each.
        double sz = 0.0, sx = 0.0, sy = 0.0;
        for (double wheel : tires.x) {
          const reference::Stresses r = ref.At(std::fabs(points.x[i] - wheel) / a, c.depths[d] / a);
          sz += p * r.sz;
          sx += p * r.sr;
          sy += p * r.st;
        }
        SCOPED_TRACE(std::string(c.what) + ", depth " + std::to_string(c.depths[d]) + ", x " +
                     std::to_string(points.x[i]));
        ExpectReferenceResponses(session, i, static_cast<int>(d), sz, sx, sy, E, nu, p);
      }
    }
  }
}

TEST_F(LayeredSolver, PlausibilityGuardRefusesWhatNoLoadCanCause) {
  // The last line of defence behind the solution: a vertical stress beyond
  // 10 x pressure x loads below the surface, or anything not finite.
  EXPECT_NO_THROW(CheckPlausible(100.0, 1, 2399.0, 1.0, 1.0, 0.0, 0.0, 120.0, 2));
  try {
    CheckPlausible(100.0, 3, 2401.0, 1.0, 1.0, 0.0, 0.0, 120.0, 2);
    FAIL() << "expected a stop";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.kind(), platform::ErrorKind::NumericalLimit);
    EXPECT_NE(std::string(e.what()).find("depth 100 in, point 3"), std::string::npos) << e.what();
  }
  EXPECT_THROW(CheckPlausible(1.0, 1, 1.0, std::nan(""), 1.0, 0.0, 0.0, 120.0, 2),
               platform::RunError);
  // At the surface the vertical stress is the tire pressure, never refused.
  EXPECT_NO_THROW(CheckPlausible(0.0, 1, 5000.0, 1.0, 1.0, 0.0, 0.0, 120.0, 2));
}

TEST_F(LayeredSolver, CallWithFewerPointsAndDepthsLeavesOtherElements) {
  const Tires tires;
  const Structure s = ThreeLayers(1.0);
  RunMulti(session, s, {1.0, 5.0, 9.0}, Points{{0.0, 2.0, 4.0}, {0.0, 0.0, 0.0}}, tires);
  const std::vector<double> before = Snapshot(session, 3, 3);
  RunMulti(session, s, {20.0}, Points{{1.0}, {1.0}}, tires);
  const std::vector<double> after = Snapshot(session, 3, 3);
  for (int type = 0; type < kResponseTypes; ++type)
    for (int i = 0; i < 3; ++i)
      for (int d = 0; d < 3; ++d) {
        const size_t e = (type * 3 + i) * 3 + d;
        if (i == 0 && d == 0) {
          EXPECT_NE(after[e], before[e]);
        } else {
          EXPECT_EQ(after[e], before[e]);
        }
      }
  // No depths: nothing is computed and nothing changes.
  RunMulti(session, s, {}, Points{{0.0}, {0.0}}, tires);
  EXPECT_EQ(Snapshot(session, 3, 3), after);
}

TEST_F(LayeredSolver, CountsBeyondTheResultBlocksAreRefused) {
  const Tires tires;
  Structure many;
  for (int i = 0; i < 21; ++i) {
    many.thickness.push_back(1.0);
    many.poisson.push_back(0.35);
    many.modulus.push_back(100000.0);
    many.bond.push_back(1.0);
  }
  EXPECT_THROW(RunMulti(session, many, {1.0}, Points{{0.0}, {0.0}}, tires), platform::RunError);
  EXPECT_THROW(RunMulti(session, ThreeLayers(1.0), std::vector<double>(kBlockDepths + 1, 1.0), Points{{0.0}, {0.0}}, tires),
               platform::RunError);
  Points tooMany{std::vector<double>(71, 0.0), std::vector<double>(71, 0.0)};
  EXPECT_THROW(RunMulti(session, ThreeLayers(1.0), {1.0}, tooMany, tires), platform::RunError);
}

TEST_F(LayeredSolver, LayerWithoutStiffnessIsRefusedBeforeAnythingIsWritten) {
  // A zero modulus would make the displacement conditions meaningless (the
  // elimination meets infinities and reports a singular system).
  const Tires tires;
  const Structure s{{4.0, 10.0, 0.0}, {0.35, 0.4, 0.45}, {400000.0, 0.0, 8000.0}, {1.0, 1.0}};
  RunMulti(session, ThreeLayers(1.0), {1.0}, Points{{0.0}, {0.0}}, tires);
  const double before = Block(session, StressZ, 0, 0);
  try {
    RunMulti(session, s, {1.0, 6.0}, Points{{0.0}, {0.0}}, tires);
    FAIL() << "expected a stop";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.kind(), platform::ErrorKind::NumericalLimit) << e.what();
    EXPECT_NE(std::string(e.what()).find("layer 2 of 3 has modulus 0 psi"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Block(session, StressZ, 0, 0), before);
}

TEST_F(LayeredSolver, BothSolversRefuseACallBeyondTheResultBlocksNamingTheLimits) {
  // One load or one point more than a result block holds.
  Tires manyLoads;
  manyLoads.x.assign(kSolverMaxLoads + 1, 0.0);
  manyLoads.y.assign(kSolverMaxLoads + 1, 0.0);
  Points manyPoints;
  manyPoints.x.assign(kBlockPoints + 1, 0.0);
  manyPoints.y.assign(kBlockPoints + 1, 0.0);
  const Points onePoint{{0.0}, {0.0}};
  struct Call {
    const Points& points;
    const Tires& tires;
  };
  for (const Call call : {Call{onePoint, manyLoads}, Call{manyPoints, Tires{}}}) {
    try {
      RunMulti(session, ThreeLayers(1.0), {1.0}, call.points, call.tires);
      ADD_FAILURE() << "expected the multi-depth solver to stop";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::NumericalLimit);
      EXPECT_STREQ(e.what(), "layered elastic solver capacity exceeded (layers 1..20, depths 0..42, "
                             "points 0..70, loads 1..20)");
    }
    try {
      testing_support::RunPoint(session, ThreeLayers(1.0), 1.0, call.points, call.tires);
      ADD_FAILURE() << "expected the single-depth solver to stop";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::NumericalLimit);
      EXPECT_STREQ(e.what(), "single-depth solver capacity exceeded (layers 1..20, evaluations "
                             "0..42, points 0..70, loads 1..20)");
    }
  }
}

}  // namespace
}  // namespace velmo
