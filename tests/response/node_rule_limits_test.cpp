// Where the Laguerre tables' walks reach their own limits, each response
// compared with the independent dense solution (layered_reference.h):
// - points far from a load at depths of a tenth to a few tenths of the
//   contact radius, whose Bessel factors oscillate faster in x = m t than
//   the table's nodes follow (the axle groups put points 15 to 30 contact
//   radii from a wheel): up to 1.6e-2 of the pressure and 1.1 microstrain
//   off with no word;
// - the same below a thin top layer in the single-depth solver: tens of
//   microstrain in a soft layer;
// - very soft layers, where what the stopping rule leaves of a stress (a
//   thousandth of a psi) shows in the strains: up to 1.5 microstrain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/response/layered_reference.h"
#include "tests/response/reference_checks.h"
#include "tests/response/solver_fixture.h"

namespace velmo {
namespace {

using testing_support::Block;
using testing_support::DualTires;
using testing_support::ExpectMatchesReference;
using testing_support::ExpectPointStrainsMatchReference;
using testing_support::kStressTolerance;
using testing_support::Points;
using testing_support::Reference;
using testing_support::RunMulti;
using testing_support::RunPoint;
using testing_support::Structure;
using testing_support::Tires;

class NodeRuleLimits : public testing_support::SessionTest {};

// Dual tires 12 in apart; points under a wheel, between the wheels, behind
// them one and two tandem spacings, and across the lane.
Points AxleGroupPoints() {
  return Points{{-6.0, 0.0, 0.0, 0.0, 6.0, 60.0, 100.0}, {0.0, 0.0, 51.6, 103.2, 77.4, 0.0, 0.0}};
}

TEST_F(NodeRuleLimits, ShallowDepthsFarFromTheLoadsMatchTheIndependentSolutionOutToThirtyRadii) {
  struct Case {
    const char* what;
    Structure s;
    std::vector<double> depths;  // in; 0.1 to 0.4 contact radii
  };
  const Case cases[] = {
      {"asphalt in three lifts on a granular base and subgrade (a sample's first month)",
       {{0.5, 1.0, 4.0, 8.0, 0.0},
        {0.35, 0.35, 0.35, 0.35, 0.45},
        {2477349.0, 2221878.0, 1823068.0, 30000.0, 12000.0},
        {1.0, 1.0, 1.0, 1.0}},
       {0.5, 0.75, 1.0, 1.25}},
      {"a soft warm overlay on a slab, the slab slipping on its base",
       {{3.0, 10.0, 6.0, 0.0}, {0.35, 0.15, 0.3, 0.45}, {150000.0, 4.0e6, 40000.0, 9000.0}, {1.0, 0.0, 1.0}},
       {0.4, 0.6, 1.0, 1.4}},
  };
  const Tires tires = DualTires(-6.0, 6.0);
  const Points points = AxleGroupPoints();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_THROW(RunMulti(session, c.s, c.depths, points, tires));
    for (size_t d = 0; d < c.depths.size(); ++d)
      ExpectMatchesReference(session, c.s, tires, points, static_cast<int>(d), c.depths[d]);
  }
}

TEST_F(NodeRuleLimits, SingleDepthSolverBelowAThinTopFarFromTheLoadsMatchesTheIndependentSolution) {
  // Under a first layer too thin for the single-depth solver's levels a
  // depth from a tenth of the contact radius on is walked over the table
  // like an ordinary one: in a soft layer under the thin top the strains
  // 24 to 30 radii from the wheels came out up to 90 microstrain wrong.
  const Structure s{{0.3, 1.5, 10.0, 0.0},
                    {0.3, 0.4, 0.35, 0.45},
                    {700000.0, 20000.0, 60000.0, 6000.0},
                    {1.0, 1.0, 1.0}};
  const Tires tires = DualTires(-6.0, 6.0);
  const Points points{{0.0, 0.0, 90.0, 6.0}, {83.0, 103.2, 0.0, 0.0}};
  for (double z : {0.45, 0.55, 0.65}) {
    SCOPED_TRACE("depth " + std::to_string(z) + " in");
    ASSERT_NO_THROW(RunPoint(session, s, z, points, tires));
    ExpectPointStrainsMatchReference(session, s, tires, points, z);
  }
}

TEST_F(NodeRuleLimits, SurfaceFarFromEveryLoadTakesTheFirstLevelAsTheIndependentSolutionGivesIt) {
  // More than 20 contact radii from every load the surface takes the
  // horizontal stresses of the level a tenth of the radius down, under a
  // first layer thick enough for the levels: compared here with that level
  // of the independent solution.
  const Structure s{{6.0, 10.0, 0.0}, {0.35, 0.35, 0.45}, {800000.0, 40000.0, 12000.0}, {1.0, 1.0}};
  const Tires tires = DualTires(-6.0, 6.0);
  const Points points{{0.0, 0.0, 90.0}, {80.0, 103.2, 0.0}};
  ASSERT_NO_THROW(RunMulti(session, s, {0.0}, points, tires));
  const double a = tires.radius;
  std::vector<double> wx, wy, px, py;
  for (size_t k = 0; k < tires.x.size(); ++k) {
    wx.push_back(tires.x[k] / a);
    wy.push_back(tires.y[k] / a);
  }
  for (size_t i = 0; i < points.x.size(); ++i) {
    px.push_back(points.x[i] / a);
    py.push_back(points.y[i] / a);
  }
  const reference::PointStresses level =
      reference::AtPoints(Reference(s, a), wx, wy, px, py, 0.1);
  const double stress = kStressTolerance * tires.pressure;
  for (size_t i = 0; i < points.x.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_NEAR(Block(session, StressX, static_cast<int>(i), 0), tires.pressure * level.sx[i], stress);
    EXPECT_NEAR(Block(session, StressY, static_cast<int>(i), 0), tires.pressure * level.sy[i], stress);
  }
}

TEST_F(NodeRuleLimits, VerySoftLayersUnderAStiffTopMatchTheIndependentSolution) {
  // A stiff thin top over soft soils: the stresses in them are small, and
  // a thousandth of a psi moves a strain of a 1,000 psi layer by one
  // microstrain. Both solvers, from just under the top into the bottom
  // layer.
  const Structure s{{2.0, 30.0, 60.0, 0.0},
                    {0.3, 0.5, 0.45, 0.45},
                    {3.0e6, 1000.0, 2000.0, 4000.0},
                    {1.0, 1.0, 0.0}};
  const std::vector<double> depths = {2.5, 3.5, 5.0, 8.0, 25.0, 40.0, 95.0};
  const Tires tires{3.4549, 120.0, {0.0}, {0.0}};
  const double a = tires.radius;
  const Points points{{0.0, 1.5 * a, 3.0 * a, 5.5 * a}, {0.0, 0.0, 0.0, 0.0}};
  ASSERT_NO_THROW(RunMulti(session, s, depths, points, tires));
  for (size_t d = 0; d < depths.size(); ++d)
    ExpectMatchesReference(session, s, tires, points, static_cast<int>(d), depths[d]);
  for (double z : {2.5, 3.5}) {
    SCOPED_TRACE("single-depth solver at " + std::to_string(z) + " in");
    ASSERT_NO_THROW(RunPoint(session, s, z, points, tires));
    ExpectPointStrainsMatchReference(session, s, tires, points, z);
  }
}

}  // namespace
}  // namespace velmo
