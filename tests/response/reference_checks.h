// Every response of a multi-depth call against the independent dense
// solution (layered_reference.h): within a thousandth of the tire pressure
// for the stresses and half a microstrain for the strains.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/response/layered_reference.h"
#include "tests/response/solver_fixture.h"

namespace velmo::testing_support {

// What a response must be good to against the independent solution.
constexpr double kStressTolerance = 1e-3;  // times the tire pressure
constexpr double kStrainTolerance = 0.5e-6;

// A depth on an interface belongs to the layer below: the reference is asked
// a hair below it (its interface depths are summed in another precision).
constexpr double kBelowInterface = 1e-12;

// The reference stresses and strains at every point of `points` at depth z
// (in) under all tires, superposed as the solver does (x across the lane).
struct ReferenceResponses {
  std::vector<double> sz, sx, sy, ex, ey, ez;
};

inline ReferenceResponses ReferenceAt(const reference::LayeredHalfSpace& ref, const Tires& tires,
                                      const Points& points, double z) {
  const double a = tires.radius, p = tires.pressure;
  const double lambda = z / a * (1.0 + kBelowInterface);
  auto radii = [a](std::vector<double> v) {
    for (double& x : v) x /= a;
    return v;
  };
  const reference::PointStresses s = reference::AtPoints(
      ref, radii(tires.x), radii(tires.y), radii(points.x), radii(points.y), lambda);
  const double E = ref.ModulusAt(lambda), nu = ref.PoissonAt(lambda);
  ReferenceResponses r;
  for (size_t i = 0; i < points.x.size(); ++i) {
    const double sz = p * s.sz[i], sx = p * s.sx[i], sy = p * s.sy[i];
    r.sz.push_back(sz);
    r.sx.push_back(sx);
    r.sy.push_back(sy);
    r.ex.push_back((sx - nu * (sy + sz)) / E);
    r.ey.push_back((sy - nu * (sx + sz)) / E);
    r.ez.push_back((sz - nu * (sx + sy)) / E);
  }
  return r;
}

// Every response of depth column d of the session's blocks against the
// reference at depth z.
inline void ExpectMatchesReference(const SolverSession& session, const Structure& s,
                                   const Tires& tires, const Points& points, int d, double z) {
  const ReferenceResponses r = ReferenceAt(Reference(s, tires.radius), tires, points, z);
  const double stress = kStressTolerance * tires.pressure;
  for (size_t i = 0; i < points.x.size(); ++i) {
    SCOPED_TRACE("depth " + std::to_string(z) + " in, point (" + std::to_string(points.x[i]) +
                 ", " + std::to_string(points.y[i]) + ")");
    const int pt = static_cast<int>(i);
    EXPECT_NEAR(Block(session, StressZ, pt, d), r.sz[i], stress);
    EXPECT_NEAR(Block(session, StressX, pt, d), r.sx[i], stress);
    EXPECT_NEAR(Block(session, StressY, pt, d), r.sy[i], stress);
    EXPECT_NEAR(Block(session, StrainZ, pt, d), r.ez[i], kStrainTolerance);
    EXPECT_NEAR(Block(session, StrainX, pt, d), r.ex[i], kStrainTolerance);
    EXPECT_NEAR(Block(session, StrainY, pt, d), r.ey[i], kStrainTolerance);
  }
}

// The horizontal strains of a single-depth call at depth z (in) against the
// reference.
inline void ExpectPointStrainsMatchReference(const SolverSession& session, const Structure& s,
                                             const Tires& tires, const Points& points, double z) {
  const ReferenceResponses r = ReferenceAt(Reference(s, tires.radius), tires, points, z);
  for (size_t i = 0; i < points.x.size(); ++i) {
    EXPECT_NEAR(session.REHABSTRX.pointStrainX[i], r.ex[i], kStrainTolerance) << i;
    EXPECT_NEAR(session.REHABSTRY.pointStrainY[i], r.ey[i], kStrainTolerance) << i;
  }
}

}  // namespace velmo::testing_support
