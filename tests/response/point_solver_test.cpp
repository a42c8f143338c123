#include "response/point_solver.h"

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
using testing_support::RunPoint;
using testing_support::Snapshot;
using testing_support::Structure;
using testing_support::Tires;

class PointSolver : public testing_support::SessionTest {};

Structure ThreeLayers() {
  return {{4.0, 10.0, 0.0}, {0.35, 0.4, 0.45}, {400000.0, 30000.0, 8000.0}, {1.0, 1.0}};
}

// Both solvers follow one formulation; they differ in node table and
// stopping rule, which moves a strain by about 1e-4 of its size.
constexpr double kSolverAgreement = 2e-4;

// Against the independent solution: the new paths agree to about 0.01
// microstrain; half a microstrain is far below any damage model's concern.
constexpr double kReferenceStrain = 0.5e-6;

struct HorizontalStrains {
  double x, y;
};

// The strains the independent solution gives at (x, 0) and depth z (in)
// under every tire, in a layer of modulus E and Poisson ratio nu. On the
// x axis the x stress is each load's radial one, the y stress its
// tangential one.
HorizontalStrains ReferenceStrains(const reference::LayeredHalfSpace& ref, const Tires& tires,
                                   double x, double z, double E, double nu) {
  const double a = tires.radius, p = tires.pressure;
  double sz = 0.0, sx = 0.0, sy = 0.0;
  for (double wheel : tires.x) {
    const reference::Stresses r = ref.At(std::fabs(x - wheel) / a, z / a);
    sz += p * r.sz;
    sx += p * r.sr;
    sy += p * r.st;
  }
  return {(sx - nu * (sy + sz)) / E, (sy - nu * (sx + sz)) / E};
}

TEST_F(PointSolver, AgreesWithTheMultiDepthSolverAtTheSameDepth) {
  const Structure s = ThreeLayers();
  const Tires tires = DualTires(-6.0, 6.0);
  const Points points{{0.0, 3.0, 6.0, 9.0, 14.0}, {0.0, 0.0, 0.0, 2.0, 0.0}};
  const std::vector<double> depths = {1.5, 3.999999, 4.0, 8.0, 20.0, 30.0};
  RunMulti(session, s, depths, points, tires);
  for (size_t d = 0; d < depths.size(); ++d) {
    RunPoint(session, s, depths[d], points, tires);
    for (size_t i = 0; i < points.x.size(); ++i) {
      const double ex = Block(session, StrainX, i, d), ey = Block(session, StrainY, i, d);
      const double scale = std::fabs(ex) + std::fabs(ey);
      EXPECT_NEAR(session.REHABSTRX.pointStrainX[i], ex, kSolverAgreement * scale)
          << "depth " << depths[d] << ", point " << i;
      EXPECT_NEAR(session.REHABSTRY.pointStrainY[i], ey, kSolverAgreement * scale)
          << "depth " << depths[d] << ", point " << i;
    }
  }
}

TEST_F(PointSolver, LeavesTheResponseBlocksOfTheMultiDepthSolverUntouched) {
  const Structure s = ThreeLayers();
  const Tires tires = DualTires(-6.0, 6.0);
  const Points points{{0.0, 6.0}, {0.0, 0.0}};
  RunMulti(session, s, {0.0, 2.0, 7.0}, points, tires);
  const std::vector<double> before = Snapshot(session, 2, 3);
  RunPoint(session, s, 3.0, points, tires);
  EXPECT_EQ(Snapshot(session, 2, 3), before);
}

TEST_F(PointSolver, WritesOnlyThePositionsOfItsPoints) {
  const Structure s = ThreeLayers();
  const Tires tires = DualTires(-6.0, 6.0);
  RunPoint(session, s, 2.0, Points{{0.0, 3.0, 6.0}, {0.0, 0.0, 0.0}}, tires);
  const double third = session.REHABSTRX.pointStrainX[2];
  RunPoint(session, s, 2.0, Points{{0.0, 3.0}, {0.0, 0.0}}, tires);
  EXPECT_EQ(session.REHABSTRX.pointStrainX[2], third);
}

TEST_F(PointSolver, ShallowDepthsBelowTheWiderRatioUseTheSurfaceValues) {
  // a = 3.4549: t < 0.199 up to about 0.687 in. A depth of 0.5 in (t = 0.145)
  // is an ordinary depth for the multi-depth solver but takes the
  // extrapolated surface values here, like depth 0.
  const Structure s = ThreeLayers();
  const Tires tires = DualTires(-6.0, 6.0);
  const Points points{{0.0, 3.0, 6.0}, {0.0, 0.0, 0.0}};
  RunPoint(session, s, 0.0, points, tires);
  const std::vector<double> surfaceX(session.REHABSTRX.pointStrainX, session.REHABSTRX.pointStrainX + 3);
  RunPoint(session, s, 0.5, points, tires);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(session.REHABSTRX.pointStrainX[i], surfaceX[i]) << i;
  RunMulti(session, s, {0.5}, points, tires);
  EXPECT_NE(Block(session, StrainX, 0, 0), surfaceX[0]);
}

TEST_F(PointSolver, HalfSpaceStrainsMatchClosedFormOnAxis) {
  const double E = 50000.0, nu = 0.4;
  const Tires tires;  // a = 4, p = 100
  for (double z : {2.0, 4.0, 10.0, 25.0}) {
    RunPoint(session, {{0.0}, {nu}, {E}, {}}, z, Points{{0.0}, {0.0}}, tires);
    const double t = z / tires.radius, p = tires.pressure;
    const double q = t * t * t / std::pow(1.0 + t * t, 1.5);
    const double sz = p * (1.0 - q);
    const double sr = 0.5 * p * (1.0 + 2.0 * nu - 2.0 * (1.0 + nu) * t / std::sqrt(1.0 + t * t) + q);
    const double exact = (sr - nu * (sr + sz)) / E;
    // Three stresses within 1e-4 of the pressure each (the quadrature's
    // accuracy) make the strain.
    constexpr double kStrainOfThreeStresses = 3e-4;
    EXPECT_NEAR(session.REHABSTRX.pointStrainX[0], exact, kStrainOfThreeStresses * p / E) << z;
    EXPECT_EQ(session.REHABSTRX.pointStrainX[0], session.REHABSTRY.pointStrainY[0]);
  }
}

TEST_F(PointSolver, LoadCheckAcceptsTheAnalysisTireDataAndRefusesInconsistentOnes) {
  const Structure s = ThreeLayers();
  const Points points{{0.0}, {0.0}};
  // The analysis derives area = load / pressure and radius = sqrt(area / pi).
  const double load = 4500.0, pressure = 120.0;
  const double area = load / pressure;
  const double radius = std::sqrt(area / 3.14159265359);
  const double x[1] = {0.0}, y[1] = {0.0};
  auto run = [&](double a, double ar, double p, double l) {
    RESPPOINT(session, 3, s.thickness.data(), s.poisson.data(), s.modulus.data(), 1, 2.0, s.bond.data(), 1,
              points.x.data(), points.y.data(), 1, a, ar, p, l, x, y, 1, 1);
  };
  EXPECT_NO_THROW(run(radius, area, pressure, load));
  // Moduli are checked like those of the multi-depth solver.
  Structure soft = s;
  soft.modulus[1] = 0.0;
  EXPECT_THROW(RunPoint(session, soft, 2.0, points, DualTires(-6.0, 6.0)), platform::RunError);
  struct Case {
    const char* what;
    double areaFactor, loadFactor;
  };
  const Case refused[] = {{"area 2 percent large", 1.02, 1.0}, {"load 2 percent small", 1.0, 0.98}};
  for (const Case& c : refused) {
    try {
      run(radius, area * c.areaFactor, pressure, load * c.loadFactor * c.areaFactor);
      ADD_FAILURE() << c.what;
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::NumericalLimit) << c.what;
    }
  }
}

TEST_F(PointSolver, DepthBelowAThinTopLayerNearTheSurfaceMatchesTheIndependentSolution) {
  // First layer 0.2 in = 0.05 a (a = 4): 0.3 in lies below it within 0.1 a
  // of the surface, short of where an ordinary depth begins (0.1 a); it is
  // integrated at the depth with the waves normalised per layer.
  const Structure s{{0.2, 8.0, 0.0}, {0.35, 0.4, 0.45}, {300000.0, 40000.0, 9000.0}, {1.0, 1.0}};
  const Tires tires;  // one tire at the origin
  const double a = tires.radius, z = 0.3;
  const reference::LayeredHalfSpace ref = Reference(s, a);
  const Points points{{0.0, 6.0}, {0.0, 0.0}};
  RunPoint(session, s, z, points, tires);
  const double E = s.modulus[1], nu = s.poisson[1];
  for (int i = 0; i < 2; ++i) {
    const HorizontalStrains expected = ReferenceStrains(ref, tires, points.x[i], z, E, nu);
    EXPECT_NEAR(session.REHABSTRX.pointStrainX[i], expected.x, kReferenceStrain) << "x " << points.x[i];
    EXPECT_NEAR(session.REHABSTRY.pointStrainY[i], expected.y, kReferenceStrain) << "x " << points.x[i];
  }
}

TEST_F(PointSolver, ThinTopLayerDepthsMatchTheIndependentSolution) {
  // A 0.25 in top sublayer (0.072 a) of stiff cold asphalt: 0.125 in lies
  // inside it (the half-space of its material plus the layered remainder),
  // 0.6 in below it but within 0.199 a (an ordinary depth).
  const Structure s{{0.25, 3.75, 8.0, 0.0},
                    {0.35, 0.35, 0.35, 0.45},
                    {1500000.0, 300000.0, 30000.0, 12000.0},
                    {1.0, 1.0, 1.0}};
  const Tires tires = DualTires(-6.0, 6.0);
  const double a = tires.radius;
  const reference::LayeredHalfSpace ref = Reference(s, a);
  const Points points{{0.0, 6.0}, {0.0, 0.0}};
  struct Depth {
    double z;
    int layer;
  };
  for (const Depth depth : {Depth{0.125, 0}, Depth{0.6, 1}}) {
    RunPoint(session, s, depth.z, points, tires);
    const double E = s.modulus[depth.layer], nu = s.poisson[depth.layer];
    for (int i = 0; i < 2; ++i) {
      const HorizontalStrains expected = ReferenceStrains(ref, tires, points.x[i], depth.z, E, nu);
      EXPECT_NEAR(session.REHABSTRX.pointStrainX[i], expected.x, kReferenceStrain)
          << depth.z << " in, x " << points.x[i];
      EXPECT_NEAR(session.REHABSTRY.pointStrainY[i], expected.y, kReferenceStrain)
          << depth.z << " in, x " << points.x[i];
    }
  }
}

TEST_F(PointSolver, DeepInAThickLayerOverAStiffBottomMatchesTheIndependentSolution) {
  // Cold asphalt on a 150 in column over the stiff bottom layer: the
  // layer system's own waves would magnify round-off here; the normalised
  // ones take over as in the multi-depth solver.
  const Structure s{{2.0, 150.0, 0.0}, {0.35, 0.4, 0.15}, {2000000.0, 15000.0, 5000000.0},
                    {1.0, 1.0}};
  const Tires tires = DualTires(-6.0, 6.0);
  const double a = tires.radius;
  const reference::LayeredHalfSpace ref = Reference(s, a);
  const Points points{{0.0, 6.0}, {0.0, 0.0}};
  const double E = s.modulus[1], nu = s.poisson[1];
  for (double z : {100.0, 151.0}) {
    RunPoint(session, s, z, points, tires);
    for (int i = 0; i < 2; ++i) {
      const HorizontalStrains expected = ReferenceStrains(ref, tires, points.x[i], z, E, nu);
      EXPECT_NEAR(session.REHABSTRX.pointStrainX[i], expected.x, kReferenceStrain) << z;
      EXPECT_NEAR(session.REHABSTRY.pointStrainY[i], expected.y, kReferenceStrain) << z;
    }
  }
}

TEST_F(PointSolver, RoomForAsManySubdividedLayersAsTheMultiDepthSolver) {
  // 20 layers, the first 30 in thick. With a = 4 at depth 0.9 in (t = 0.225)
  // the cut limit is 30 t a = 27 in, so the first layer becomes 2 and the
  // system 21 layers: more than the 20 the single-depth solver once had.
  Structure s;
  for (int i = 0; i < 19; ++i) {
    s.thickness.push_back(i == 0 ? 30.0 : 1.0);
    s.poisson.push_back(0.35);
    s.modulus.push_back(100000.0 + 5000.0 * i);
    s.bond.push_back(1.0);
  }
  s.thickness.push_back(0.0);
  s.poisson.push_back(0.45);
  s.modulus.push_back(10000.0);
  const Tires tires;
  EXPECT_NO_THROW(RunPoint(session, s, 0.9, Points{{0.0}, {0.0}}, tires));
  EXPECT_TRUE(std::isfinite(session.REHABSTRX.pointStrainX[0]));
}

}  // namespace
}  // namespace velmo
