// Depths within a tenth of the contact radius of the surface under a top
// layer too thin for the near-surface levels, inside that layer and just
// below it, in both solvers, against the independent dense solution at the
// points a run evaluates: under and between the tires of a dual set, out to
// 10 radii beside it, and at the positions of the tandem (15 radii) and quad
// (28 radii) axles behind it, whose responses the axle groups superpose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/response_readers.h"
#include "response/wheel_layout.h"
#include "tests/response/every_axle_traffic.h"
#include "tests/response/layered_reference.h"
#include "tests/response/solver_fixture.h"
#include "tests/support/seeded_draws.h"

namespace velmo {
namespace {

using testing_support::Block;
using testing_support::Points;
using testing_support::Reference;
using testing_support::RunMulti;
using testing_support::RunPoint;
using testing_support::Structure;
using testing_support::Tires;
using test_support::EveryAxleTraffic;

class ThinTopLayer : public testing_support::SessionTest {
 protected:
  // Runs the multi-depth solver for the structure at the depths under the
  // run's dual set at `pressure` psi and checks every response at the run
  // points `which` against the reference.
  void ExpectMatches(const Structure& s, const std::vector<double>& depths, double pressure,
                     const std::vector<int>& which);
};

// The paths reach the reference to within a few 1e-7 of the pressure (the
// accuracy of the solver's Bessel forms); a thousandth, the figure a
// damage model could notice, is far above. The stress bound sits between.
constexpr double kStressTolerance = 1e-5;  // times the pressure
// Half a microstrain, far below any damage model's concern.
constexpr double kStrainTolerance = 0.5e-6;

// The dual set of the run's solver call and its contact radius.
Tires DualSetOf(const TrafficSummary& traffic) {
  const WheelLayout layout = WheelPositions(traffic);
  Tires tires;
  tires.pressure = traffic.tirePressure;
  tires.radius = std::sqrt(traffic.tireLoad / traffic.tirePressure / 3.14159265358979);
  tires.x = {layout.block[0].x[0], layout.block[0].x[1]};
  tires.y = {layout.block[0].y[0], layout.block[0].y[1]};
  return tires;
}

// Points of the run's evaluation set (point 10 k + i: position k, location i).
Points RunPoints(const TrafficSummary& traffic, const std::vector<int>& which) {
  const EvalPointSet all = EvaluationPointOffsets(traffic);
  Points points;
  for (int i : which) {
    points.x.push_back(all.x[i]);
    points.y.push_back(all.y[i]);
  }
  return points;
}

// The dual set's ten locations at position 0 (between, inside, on and
// outside the tires, out to 10 radii), the centre and a tire of the tandem
// position (15 radii) and of the quad's farthest (28 radii).
const std::vector<int> kAcrossTheLane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 60, 63};
// Fewer: between, on the inner and outer rim, under a tire, beside the set
// (10 radii), at the tandem's centre and the quad's farthest tire.
const std::vector<int> kFewPoints = {0, 2, 3, 4, 9, 10, 63};
// Within a few radii of the tires.
const std::vector<int> kNearTheTires = {0, 1, 2, 3, 4, 5};
// Between and under the tires at every axle position, 7 to 28 radii behind.
const std::vector<int> kAlongTheAxles = {0, 3, 10, 13, 20, 23, 30, 33, 40, 43, 50, 53, 60, 63};

// Stresses of the independent solution at the points, depth z (in).
struct Stress3 {
  double sz, sx, sy;
};
std::vector<Stress3> ReferenceStresses(const Structure& s, const Tires& tires, const Points& points,
                                       double z) {
  const double a = tires.radius, p = tires.pressure;
  std::vector<double> rho;
  for (std::size_t i = 0; i < points.x.size(); ++i)
    for (std::size_t k = 0; k < tires.x.size(); ++k)
      rho.push_back(std::hypot(points.x[i] - tires.x[k], points.y[i] - tires.y[k]) / a);
  // Panels of 1.25 periods of the fastest Bessel factor (8 Gauss points
  // each), at most 1: the reference's cost grows with its nodes.
  const double farthest = *std::max_element(rho.begin(), rho.end());
  const double panel = std::min(1.0, 2.5 * 3.14159265358979 / (1.0 + farthest));
  const std::vector<reference::Stresses> r = Reference(s, a).AtDistances(rho, z / a, false, panel);
  std::vector<Stress3> out;
  for (std::size_t i = 0; i < points.x.size(); ++i) {
    Stress3 sum{0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < tires.x.size(); ++k) {
      const reference::Stresses& one = r[i * tires.x.size() + k];
      const double dx = points.x[i] - tires.x[k], dy = points.y[i] - tires.y[k];
      const double d = std::hypot(dx, dy);
      const double c = d > 0.0 ? dx / d : 0.0, sn = d > 0.0 ? dy / d : 0.0;
      sum.sz += p * one.sz;
      sum.sx += p * (d > 0.0 ? one.sr * c * c + one.st * sn * sn : one.st);
      sum.sy += p * (d > 0.0 ? one.st * c * c + one.sr * sn * sn : one.st);
    }
    out.push_back(sum);
  }
  return out;
}

// Modulus and Poisson ratio of the layer holding depth z (an interface
// belongs to the layer below).
struct Material {
  double E, nu;
};
Material MaterialAt(const Structure& s, double z) {
  double bottom = 0.0;
  for (std::size_t i = 0; i + 1 < s.modulus.size(); ++i) {
    bottom += s.thickness[i];
    if (z < bottom) return {s.modulus[i], s.poisson[i]};
  }
  return {s.modulus.back(), s.poisson.back()};
}

double HookeX(const Stress3& r, const Material& m) { return (r.sx - m.nu * (r.sy + r.sz)) / m.E; }
double HookeY(const Stress3& r, const Material& m) { return (r.sy - m.nu * (r.sx + r.sz)) / m.E; }
double HookeZ(const Stress3& r, const Material& m) { return (r.sz - m.nu * (r.sx + r.sy)) / m.E; }

// Every response of the multi-depth solver at depth d of the call against
// the reference at the points.
void ExpectMultiDepthMatches(const SolverSession& session, int d, const std::vector<Stress3>& expected,
                             const Material& m, double p) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int point = static_cast<int>(i);
    SCOPED_TRACE("point " + std::to_string(i));
    const Stress3& r = expected[i];
    EXPECT_NEAR(Block(session, StressZ, point, d), r.sz, kStressTolerance * p);
    EXPECT_NEAR(Block(session, StressX, point, d), r.sx, kStressTolerance * p);
    EXPECT_NEAR(Block(session, StressY, point, d), r.sy, kStressTolerance * p);
    EXPECT_NEAR(Block(session, StrainX, point, d), HookeX(r, m), kStrainTolerance);
    EXPECT_NEAR(Block(session, StrainY, point, d), HookeY(r, m), kStrainTolerance);
    EXPECT_NEAR(Block(session, StrainZ, point, d), HookeZ(r, m), kStrainTolerance);
  }
}

void ThinTopLayer::ExpectMatches(const Structure& s, const std::vector<double>& depths,
                                 double pressure, const std::vector<int>& which) {
  const TrafficSummary traffic = EveryAxleTraffic(pressure);
  const Tires tires = DualSetOf(traffic);
  const Points points = RunPoints(traffic, which);
  RunMulti(session, s, depths, points, tires);
  for (std::size_t d = 0; d < depths.size(); ++d) {
    SCOPED_TRACE("depth " + std::to_string(depths[d]));
    ExpectMultiDepthMatches(session, static_cast<int>(d), ReferenceStresses(s, tires, points, depths[d]),
                            MaterialAt(s, depths[d]), pressure);
  }
}

struct Case {
  const char* what;
  Structure structure;
  std::vector<double> depths;  // each within 0.1 a of the surface, deeper than 0.01 in
  double pressure;
};

// Layers bonded to each other (thickness, Poisson ratio, modulus each).
Structure Bonded(std::vector<double> thickness, std::vector<double> poisson,
                 std::vector<double> modulus) {
  std::vector<double> bond(modulus.size() - 1, 1.0);
  return {std::move(thickness), std::move(poisson), std::move(modulus), std::move(bond)};
}

TEST_F(ThinTopLayer, DepthsInsideItMatchTheIndependentSolutionOutToTheQuadAxle) {
  // Structures of the kind the solver once got wrong by up to 2.5e-2 of the
  // pressure far from the loads.
  const Case cases[] = {
      {"a soft 0.3 in overlay on a concrete slab",
       Bonded({0.3, 1.7, 10.0, 6.0, 0.0}, {0.35, 0.35, 0.15, 0.35, 0.45},
              {150000.0, 200000.0, 4000000.0, 30000.0, 12000.0}),
       {0.15},
       120.0},
      {"a 0.25 in sublayer of cold asphalt",
       Bonded({0.25, 3.75, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.45}, {1500000.0, 300000.0, 30000.0, 12000.0}),
       {0.2},
       120.0},
      {"a 0.45 in sublayer under a 75 psi tire (a = 4.4 in)",
       Bonded({0.45, 3.55, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.45}, {600000.0, 900000.0, 30000.0, 12000.0}),
       {0.34},
       75.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMatches(c.structure, c.depths, c.pressure, kAcrossTheLane);
  }
}

TEST_F(ThinTopLayer, DepthsInTopLayersOfAFewHundredthsOfAnInchMatchTheIndependentSolution) {
  // The depth's image in the layer's bottom lies within a few hundredths of
  // the surface: the integrands reach m of several thousand. Points near
  // the loads, where the old tables already lost 2.5e-2 of the pressure,
  // and far from them.
  const Case cases[] = {
      {"0.02 in", Bonded({0.02, 0.98, 3.0, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.35, 0.45},
                         {500000.0, 300000.0, 300000.0, 30000.0, 12000.0}),
       {0.015}, 120.0},
      {"0.05 in, incompressible over a stiffer course",
       Bonded({0.05, 1.95, 8.0, 0.0}, {0.5, 0.35, 0.35, 0.45}, {100000.0, 1000000.0, 30000.0, 12000.0}),
       {0.03}, 120.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMatches(c.structure, c.depths, c.pressure, kNearTheTires);
  }
}

TEST_F(ThinTopLayer, DepthsJustBelowItMatchTheIndependentSolutionOutToTheQuadAxle) {
  // A climate model's first node of 0.1 in or less: the 0.1 in depth lies on
  // or below its bottom, within 0.1 a of the surface.
  const Case cases[] = {
      {"first node 0.1 in, warm: 0.1 in on its bottom",
       Bonded({0.1, 0.9, 2.0, 2.0, 8.0, 24.0, 0.0}, {0.35, 0.35, 0.35, 0.35, 0.35, 0.45, 0.45},
              {300000.0, 250000.0, 220000.0, 200000.0, 30000.0, 12000.0, 10000.0}),
       {0.1}, 120.0},
      {"first node 0.05 in over a stiffer one",
       Bonded({0.05, 0.45, 1.5, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.35, 0.45},
              {200000.0, 400000.0, 300000.0, 30000.0, 12000.0}),
       {0.1}, 120.0},
      {"0.1 in of overlay on a concrete slab",
       Bonded({0.1, 0.2, 1.7, 10.0, 6.0, 0.0}, {0.35, 0.35, 0.35, 0.15, 0.35, 0.45},
              {200000.0, 300000.0, 350000.0, 4000000.0, 30000.0, 12000.0}),
       {0.1, 0.3}, 120.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMatches(c.structure, c.depths, c.pressure, kFewPoints);
  }
}

TEST_F(ThinTopLayer, AxleGroupsOfASoftOverlayOnASlabMatchTheSuperposedIndependentSolution) {
  // The readers superpose the dual set's responses at the axle positions
  // (tandem p0 + p1 | 2 p2, tridem p0 + 2 p3 | 2 p4 + p5, quad
  // p0 + 2 p3 + p6 | 2 p4 + 2 p5). A hot 0.3 in overlay directly on the
  // slab: its axle groups were once up to 45 microstrain off.
  const Structure s = Bonded({0.3, 10.0, 6.0, 0.0}, {0.35, 0.15, 0.35, 0.45},
                             {40000.0, 4500000.0, 30000.0, 12000.0});
  const double z = 0.25;
  const TrafficSummary traffic = EveryAxleTraffic(120.0);
  const Tires tires = DualSetOf(traffic);
  const EvalPointSet all = EvaluationPointOffsets(traffic);
  const Points points{{all.x, all.x + all.nPoints}, {all.y, all.y + all.nPoints}};
  RunMulti(session, s, {z}, points, tires);
  // The run's locations between the tires (0) and under one (3).
  const int locations[] = {0, 3};
  std::vector<int> used;
  for (int k = 0; k < kAxleGroupPositions; ++k)
    for (int location : locations) used.push_back(kProcessedTrafficPointsPerPosition * k + location);
  const std::vector<Stress3> r = ReferenceStresses(s, tires, RunPoints(traffic, used), z);
  const Material m = MaterialAt(s, z);
  auto expected = [&](int type, int position, int location) {
    const int index = static_cast<int>(
        std::find(used.begin(), used.end(), kProcessedTrafficPointsPerPosition * position + location) -
        used.begin());
    const Stress3& v = r[index];
    switch (type) {
      case StrainX: return HookeX(v, m);
      case StrainY: return HookeY(v, m);
      default: return HookeZ(v, m);
    }
  };
  struct Group {
    AxleType axle;
    int selector;
    std::vector<std::pair<int, double>> positions;  // position, multiple
  };
  const Group groups[] = {
      {TandemAxle, UnderAxle, {{0, 1.0}, {1, 1.0}}},  {TandemAxle, BetweenAxles, {{2, 2.0}}},
      {TridemAxle, UnderAxle, {{0, 1.0}, {3, 2.0}}},  {TridemAxle, BetweenAxles, {{4, 2.0}, {5, 1.0}}},
      {QuadAxle, UnderAxle, {{0, 1.0}, {3, 2.0}, {6, 1.0}}},
      {QuadAxle, BetweenAxles, {{4, 2.0}, {5, 2.0}}},
  };
  for (const Group& g : groups)
    for (int location : locations)
      for (int type : {StrainX, StrainY, StrainZ}) {
        double sum = 0.0;
        for (const auto& [position, multiple] : g.positions) sum += multiple * expected(type, position, location);
        int selector = g.selector;
        EXPECT_NEAR(AxleGroupResponse(session.REHABSTRX, type, g.axle, location, 0, selector), sum,
                    kStrainTolerance)
            << "axle " << g.axle << ", selector " << g.selector << ", location " << location
            << ", type " << type;
      }
}

TEST_F(ThinTopLayer, SingleDepthSolverMatchesTheIndependentSolutionInsideAndJustBelowIt) {
  // The single-depth solver's thin top is under 0.675 a, its near-surface
  // depths within 0.199 a: a depth inside such a layer takes the half-space
  // and the remainder, one below it short of 0.1 a the normalised waves.
  struct PointCase {
    const char* what;
    Structure structure;
    double z;
  };
  const PointCase cases[] = {
      {"inside a 0.5 in course of cold asphalt",
       Bonded({0.5, 3.5, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.45}, {1500000.0, 800000.0, 30000.0, 12000.0}),
       0.25},
      {"inside a 2 in course of soft asphalt",
       Bonded({2.0, 4.0, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.45}, {300000.0, 800000.0, 30000.0, 12000.0}),
       0.6},
      {"inside a hot 0.3 in overlay on a concrete slab",
       Bonded({0.3, 10.0, 6.0, 0.0}, {0.35, 0.15, 0.35, 0.45}, {40000.0, 4500000.0, 30000.0, 12000.0}),
       0.25},
      {"below a 0.1 in first node", 
       Bonded({0.1, 0.9, 2.0, 8.0, 0.0}, {0.35, 0.35, 0.35, 0.35, 0.45},
              {300000.0, 250000.0, 200000.0, 30000.0, 12000.0}),
       0.2},
  };
  const TrafficSummary traffic = EveryAxleTraffic(120.0);
  const Tires tires = DualSetOf(traffic);
  const Points points = RunPoints(traffic, kAlongTheAxles);
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunPoint(session, c.structure, c.z, points, tires);
    const std::vector<Stress3> r = ReferenceStresses(c.structure, tires, points, c.z);
    const Material m = MaterialAt(c.structure, c.z);
    for (std::size_t i = 0; i < points.x.size(); ++i) {
      EXPECT_NEAR(session.REHABSTRX.pointStrainX[i], HookeX(r[i], m), kStrainTolerance) << "point " << i;
      EXPECT_NEAR(session.REHABSTRY.pointStrainY[i], HookeY(r[i], m), kStrainTolerance) << "point " << i;
    }
  }
}

TEST_F(ThinTopLayer, SeededStructuresMatchTheIndependentSolutionInsideAndBelowTheTopLayer) {
  // Top layers of 0.1 in to 0.09 a, moduli from soft asphalt to a slab's,
  // Poisson ratios up to 0.5, under tires of 70 to 130 psi; a depth inside
  // the top layer and one below it, both within 0.1 a. Thinner top layers
  // and the larger sweeps: tools/thin_top_accuracy.
  test_support::SeededDraws draw(20250612);
  for (int structure = 0; structure < 3; ++structure) {
    const double pressure = draw.Uniform(70.0, 130.0);
    const TrafficSummary traffic = EveryAxleTraffic(pressure);
    const Tires tires = DualSetOf(traffic);
    const double a = tires.radius;
    const double top = draw.Uniform(0.1, 0.09 * a);
    const double second = draw.Uniform(0.05, 0.06 * a);
    Structure s = Bonded({top, second, draw.Uniform(1.0, 6.0), draw.Uniform(4.0, 12.0), 0.0},
                         {draw.Uniform(0.15, 0.5), draw.Uniform(0.15, 0.5), draw.Uniform(0.15, 0.5),
                          draw.Uniform(0.3, 0.5), draw.Uniform(0.3, 0.5)},
                         {draw.Spread(5e4, 3e6), draw.Spread(5e4, 3e6), draw.Spread(2e4, 5e6),
                          draw.Spread(1e4, 1e5), draw.Spread(3e3, 3e4)});
    const std::vector<double> depths = {
        draw.Uniform(0.4, 0.9) * top,
        top + draw.Uniform(0.0, 1.0) * std::min(second, 0.099 * a - top)};
    SCOPED_TRACE("structure " + std::to_string(structure) + ": top " + std::to_string(top) +
                 " in, E " + std::to_string(s.modulus[0]) + " over " + std::to_string(s.modulus[1]));
    ExpectMatches(s, depths, pressure, kFewPoints);
  }
}

}  // namespace
}  // namespace velmo
