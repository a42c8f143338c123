// The layered elastic solvers where the growth factors exp(2 m h) of the
// layer system magnify round-off: deep in a thick layer, in the layers below
// one, and in the semi-infinite bottom layer under a deep column. Every
// depth is compared with the independent dense solution (layered_reference.h)
// within a thousandth of the tire pressure for the stresses and half a
// microstrain for the strains: structures that once stopped or came out
// silently wrong, and a seeded sweep within the input limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "response/layered_solver.h"
#include "tests/response/layered_reference.h"
#include "tests/response/reference_checks.h"
#include "tests/response/solver_fixture.h"
#include "tests/support/seeded_draws.h"

namespace velmo {
namespace {

using testing_support::Block;
using test_support::SeededDraws;
using testing_support::DualTires;
using testing_support::ExpectMatchesReference;
using testing_support::ExpectPointStrainsMatchReference;
using testing_support::Points;
using testing_support::Reference;
using testing_support::RunMulti;
using testing_support::RunPoint;
using testing_support::Structure;
using testing_support::Tires;

// Dual tires 13.5 in apart and points under a wheel, between the wheels, at
// the outer edge and 15 contact radii out.
Points DualTirePoints(const Tires& tires) {
  const double a = tires.radius;
  return Points{{0.0, 6.75, 13.5 + a, 13.5 + 15.0 * a}, {0.0, 0.0, 0.0, 0.0}};
}

class RoundOffSwitch : public testing_support::SessionTest {};

TEST_F(RoundOffSwitch, BottomLayerUnderADeepColumnMatchesTheIndependentSolution) {
  // 8 in of asphalt on 240 in of subgrade whose nodes merged into one
  // column, then a last node thicker than 24 in (no stiff layer goes under
  // it) that did not merge: the semi-infinite bottom layer starts 248 in
  // down. Its falling waves carry the round-off of the column's rising
  // waves, grown by exp(2 m h) across the column: the run stopped on the
  // plausibility guard. The vertical strain at its top drives subgrade
  // rutting.
  const Tires tires = DualTires(0.0, 13.5);
  const Points points = DualTirePoints(tires);
  const std::vector<double> depths = {200.0, 248.0, 250.0, 260.0};
  struct Case {
    const char* what;
    Structure s;
  };
  const Case cases[] = {
      {"a second subgrade layer of 15,000 psi",
       {{8.0, 240.0, 0.0}, {0.35, 0.45, 0.45}, {400000.0, 8000.0, 15000.0}, {1.0, 1.0}}},
      {"the last node of one subgrade layer 15 % stiffer",
       {{8.0, 240.0, 0.0}, {0.35, 0.45, 0.45}, {400000.0, 12000.0, 13800.0}, {1.0, 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_THROW(RunMulti(session, c.s, depths, points, tires));
    for (size_t d = 0; d < depths.size(); ++d)
      ExpectMatchesReference(session, c.s, tires, points, static_cast<int>(d), depths[d]);
  }
}

TEST_F(RoundOffSwitch, LayersBelowAThickOneMatchTheIndependentSolution) {
  // Depths in a layer above the bottom one but below a thick layer: the
  // thick layer's round-off passes down with the falling waves, although
  // the depth lies at the top of its own layer. These came out up to 0.8 of
  // the pressure and hundreds of microstrain wrong with no word.
  struct Case {
    const char* what;
    Structure s;
    double radius;  // of 6,000 lbf tires
    std::vector<double> depths;
  };
  const Case cases[] = {
      {"two subgrade layers of 148 in, the upper one slipping on the lower, on a stiff bottom",
       {{2.65254, 148.236, 148.236, 0.0},
        {0.3764, 0.4918, 0.4303, 0.2994},
        {1512100.0, 19593.3, 21865.3, 1581190.0},
        {1.0, 0.0, 1.0}},
       4.6645,
       {150.88854, 151.5, 160.0}},
      {"a stiff rock layer under 184 in of stiff subgrade",
       {{1.47098, 52.867, 184.212, 108.716, 10.353, 3.08864, 0.0},
        {0.2158, 0.4214, 0.5, 0.1436, 0.5, 0.5, 0.3281},
        {851608.0, 1.37226e7, 128586.0, 1.68385e6, 1.45966e6, 42227.0, 1281.56},
        {1.0, 1.0, 1.0, 0.0, 0.0, 1.0}},
       4.6828,
       {238.54998, 240.0, 290.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tires tires = DualTires(0.0, 13.5);
    tires.radius = c.radius;
    tires.pressure = 6000.0 / tires.Area();
    const Points points = DualTirePoints(tires);
    ASSERT_NO_THROW(RunMulti(session, c.s, c.depths, points, tires));
    for (size_t d = 0; d < c.depths.size(); ++d)
      ExpectMatchesReference(session, c.s, tires, points, static_cast<int>(d), c.depths[d]);
  }
}

TEST_F(RoundOffSwitch, SingleDepthSolverInTheBottomLayerUnderADeepColumn) {
  // The single-depth solver takes the same switch for its horizontal
  // strains. Under 3 in tires its walks at these depths reach nodes where
  // the round-off had grown to 1e5 microstrain.
  Tires tires = DualTires(0.0, 13.5);
  tires.radius = 3.0;
  const Points points = DualTirePoints(tires);
  const Structure s{{8.0, 240.0, 0.0}, {0.35, 0.45, 0.45}, {400000.0, 8000.0, 15000.0}, {1.0, 1.0}};
  for (double z : {248.0, 250.0, 260.0}) {
    SCOPED_TRACE("depth " + std::to_string(z) + " in");
    ASSERT_NO_THROW(RunPoint(session, s, z, points, tires));
    ExpectPointStrainsMatchReference(session, s, tires, points, z);
  }
}

// ---- A seeded sweep within the input limits, deep depths.

struct SweepCase {
  Structure s;
  Tires tires;
  Points points;
  std::vector<double> depths;
};

// Two to six layers of 0.02 to 300 in (a third of them thick columns), moduli
// from a soft soil (3,000 psi) to the largest accepted with neighbours up to
// 1e5 apart, Poisson ratios up to 0.5 (a third of them incompressible), some
// interfaces frictionless; dual tires on one to four axles. Points under a
// wheel, between the wheels and the axles, and out to 15 contact radii;
// depths one contact radius and more below the surface: at each interface
// and half an inch above it, and into the bottom layer.
SweepCase DrawCase(std::uint64_t seed) {
  SeededDraws r(seed);
  SweepCase c;
  const int layers = 2 + r.Below(5);
  double E = r.Spread(3000.0, 3e6);
  for (int i = 0; i < layers; ++i) {
    const double kind = r.Uniform(0.0, 1.0);
    c.s.thickness.push_back(i + 1 == layers ? 0.0
                            : kind < 0.15   ? r.Spread(0.02, 1.0)
                            : kind < 0.65   ? r.Spread(1.0, 30.0)
                                            : r.Spread(30.0, 300.0));
    c.s.modulus.push_back(E);
    c.s.poisson.push_back(r.Uniform(0.0, 1.0) < 0.3 ? 0.5 : r.Uniform(0.15, 0.5));
    if (i + 1 < layers) c.s.bond.push_back(r.Uniform(0.0, 1.0) < 0.85 ? 1.0 : 0.0);
    const double contrast = r.Spread(1.0, 1e5);
    E = std::clamp(r.Uniform(0.0, 1.0) < 0.5 ? E * contrast : E / contrast, 3000.0, 1e9);
  }
  const double pressure = r.Uniform(70.0, 130.0), load = r.Uniform(4500.0, 6000.0);
  c.tires.pressure = pressure;
  c.tires.radius = std::sqrt(load / (3.14159265358979 * pressure));
  const double a = c.tires.radius, dual = r.Uniform(10.0, 14.0), spacing = r.Uniform(48.0, 54.0);
  const int axles = 1 + r.Below(4);
  c.tires.x.clear();
  c.tires.y.clear();
  for (int k = 0; k < axles; ++k) {
    c.tires.x.insert(c.tires.x.end(), {0.0, dual});
    c.tires.y.insert(c.tires.y.end(), {k * spacing, k * spacing});
  }
  c.points = Points{{0.0, 0.5 * dual, dual + a, dual + r.Uniform(1.0, 15.0) * a, dual + 15.0 * a},
                    {0.0, 0.0, 0.5 * spacing, 0.0, r.Uniform(0.0, axles * spacing)}};
  double bottom = 0.0;
  for (int i = 0; i + 1 < layers; ++i) {
    bottom += c.s.thickness[i];
    for (double z : {bottom - 0.5, bottom})
      if (z >= a) c.depths.push_back(z);
  }
  c.depths.push_back(bottom + a);
  return c;
}

TEST_F(RoundOffSwitch, SeededStructuresWithinTheInputLimitsMatchTheIndependentSolution) {
  constexpr int kStructures = 20;
  for (int seed = 1; seed <= kStructures; ++seed) {
    const SweepCase c = DrawCase(seed);
    SCOPED_TRACE("structure " + std::to_string(seed));
    try {
      RunMulti(session, c.s, c.depths, c.points, c.tires);
    } catch (const platform::RunError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    for (size_t d = 0; d < c.depths.size(); ++d)
      ExpectMatchesReference(session, c.s, c.tires, c.points, static_cast<int>(d), c.depths[d]);
  }
}

}  // namespace
}  // namespace velmo
