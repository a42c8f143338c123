#include "response/half_space.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "tests/response/layered_reference.h"

namespace velmo {
namespace {

TEST(HalfSpace, LoadAxisMatchesTheClosedFormAtEveryDepth) {
  const double nu = 0.35;
  for (double t : {1e-4, 0.003, 0.05, 0.5, 2.0, 20.0}) {
    const double q = t * t * t / std::pow(1.0 + t * t, 1.5);
    const double sz = 1.0 - q;
    const double sr = 0.5 * (1.0 + 2.0 * nu - 2.0 * (1.0 + nu) * t / std::sqrt(1.0 + t * t) + q);
    const HalfSpaceStresses h = CircularLoadOnHalfSpace(0.0, t, nu);
    EXPECT_NEAR(h.sz, sz, 1e-14) << t;
    EXPECT_NEAR(h.sr, sr, 1e-14) << t;
    EXPECT_EQ(h.sr, h.st) << t;
    // Just off the axis the angle integrals join the axis's limits.
    const HalfSpaceStresses off = CircularLoadOnHalfSpace(0.0011, t, nu);
    EXPECT_NEAR(off.sz, sz, 1e-6) << t;
    EXPECT_NEAR(off.sr, sr, 1e-6) << t;
  }
}

TEST(HalfSpace, OffTheAxisMatchesTheIndependentDenseSolution) {
  // Two identical bonded layers are a half-space for the reference.
  const double nu = 0.4;
  const reference::LayeredHalfSpace ref({{1.0, 1e5, nu, true}, {0.0, 1e5, nu, true}});
  for (double t : {0.3, 0.7, 1.5})
    for (double rho : {0.5, 0.95, 1.0, 1.05, 2.0, 6.0}) {
      const HalfSpaceStresses h = CircularLoadOnHalfSpace(rho, t, nu);
      const reference::Stresses r = ref.At(rho, t);
      SCOPED_TRACE("t " + std::to_string(t) + ", rho " + std::to_string(rho));
      EXPECT_NEAR(h.sz, r.sz, 1e-9);
      EXPECT_NEAR(h.sr, r.sr, 1e-9);
      EXPECT_NEAR(h.st, r.st, 1e-9);
    }
}

TEST(HalfSpace, ApproachesTheSurfaceTractionsNearTheSurface) {
  // At depth 1e-5 radii: the pressure inside the load, half of it on the
  // rim, nothing outside; inside, equal horizontal stresses (1 + 2 nu) / 2;
  // outside, radial and tangential stresses of equal size and opposite sign
  // (1 - 2 nu) / (2 rho^2).
  const double nu = 0.3, t = 1e-5;
  EXPECT_NEAR(CircularLoadOnHalfSpace(0.6, t, nu).sz, 1.0, 1e-6);
  EXPECT_NEAR(CircularLoadOnHalfSpace(1.0, t, nu).sz, 0.5, 1e-4);
  EXPECT_NEAR(CircularLoadOnHalfSpace(1.6, t, nu).sz, 0.0, 1e-6);
  const HalfSpaceStresses inside = CircularLoadOnHalfSpace(0.6, t, nu);
  EXPECT_NEAR(inside.sr, 0.5 * (1.0 + 2.0 * nu) - 0.5 * (1.0 - 2.0 * nu) * 0.0, 1e-3);
  const HalfSpaceStresses outside = CircularLoadOnHalfSpace(2.0, t, nu);
  EXPECT_NEAR(outside.sr, -(1.0 - 2.0 * nu) / (2.0 * 4.0), 1e-4);
  EXPECT_NEAR(outside.st, (1.0 - 2.0 * nu) / (2.0 * 4.0), 1e-4);
}

}  // namespace
}  // namespace velmo
