#include "driver/wander.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
velmo::EvalPointSet Locations(std::initializer_list<double> xs) {
  velmo::EvalPointSet p;
  int i = 0;
  for (double x : xs) p.x[i++] = x;
  p.nPoints = i;
  return p;
}
}  // namespace

TEST(WanderLookup, ProcessedTrafficInterpolatesTheUnsignedDistance) {
  const auto p = Locations({0, 2, 4, 6, 8, 10, 12, 14, 16, 18});
  const double v[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  // Location 1 (x = 2) under offset 5: |2 - 5| = 3, halfway between 2 and 4.
  EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 1, 5.0, p, 0, 10), 15.0);
  // The same distance on the other side of the centre line gives the same value.
  EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 1, -1.0, p, 0, 10), 15.0);
  EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 0, 0.0, p, 0, 10), 0.0);
  // Beyond the tenth location: no value.
  EXPECT_FALSE(velmo::WanderLookup(v, 9, -1.0, p, 0, 10).has_value());
  EXPECT_EQ(velmo::WanderValue(v, 9, -1.0, p, 0, 10), 0.0);
}

TEST(WanderLookup, LoadGroupTrafficUsesTheSignedPosition) {
  const auto p = Locations({-48, -40, -32, -24, -16, -8, 0, 8, 16, 24, 32, 40, 48});
  double v[13];
  for (int i = 0; i < 13; ++i) v[i] = i;
  EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 6, 4.0, p, 1, 13), 5.5);  // x = -4
  EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 6, 0.0, p, 1, 13), 6.0);
  EXPECT_FALSE(velmo::WanderLookup(v, 0, 1.0, p, 1, 13).has_value());  // below the first
  EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 0, 0.0, p, 1, 13), 0.0);
}

TEST(WanderLookup, BetweenTheLargestDamageAndAFiniteOneStaysBetweenThem) {
  // A damage too large to represent is the largest double: the step to a
  // small neighbour is the whole range, and times a distance above 1 in it
  // overflowed to minus infinity.
  constexpr double kLargest = std::numeric_limits<double>::max();
  const auto p = Locations({0, 2.6, 5.2, 6.5, 12.0, 16.0, 20.0, 28.0, 36.0, 44.0});
  const double falling[10] = {kLargest, kLargest, kLargest, kLargest, 2e-4, 1e-4, 0, 0, 0, 0};
  const double rising[10] = {0, 0, 1e-4, 2e-4, kLargest, kLargest, kLargest, kLargest, kLargest, kLargest};
  for (const double* v : {falling, rising}) {
    for (double target = 6.5; target <= 12.0; target += 0.25) {
      const double value = *velmo::WanderLookup(v, 0, -target, p, 0, 10);
      EXPECT_GE(value, 2e-4) << target;
      EXPECT_LE(value, kLargest) << target;
    }
    // Within a step of ordinary damages the interpolation is as before.
    EXPECT_DOUBLE_EQ(*velmo::WanderLookup(v, 0, -14.0, p, 0, 10), v == falling ? 1.5e-4 : kLargest);
  }
}

TEST(WanderLookup, AnUndamagedLocationNextToADamagedOneReadsZeroNeverANegativeDamage) {
  // The locations of the load-group sample, 6 in apart around 24 in. Read at
  // no offset, a location is its own value; the interpolation from its
  // neighbour, a + (b - a) 6 / 6, missed b = 0 by an ulp of a and printed
  // damages of -3.4e-21 in a run without wander. Off a location the value
  // stays between its two neighbours'.
  const auto p = Locations({-12.0, -6.0, -3.0, 0.0, 3.0, 6.0, 9.0, 12.0, 15.0, 18.0, 24.0, 30.0, 36.0});
  double v[13] = {};
  for (int i = 0; i < 1000; ++i) {
    v[9] = 2.7592559237753419e-05 * (1.0 + i / 997.0);  // the damage of the sample's run, and more
    v[11] = v[9] / 3.0;
    for (int l = 9; l <= 11; ++l) {
      ASSERT_EQ(*velmo::WanderLookup(v, l, 0.0, p, 1, 13), v[l]) << "location " << l << " beside " << v[9];
      for (double offset : {-5.0, -1.0, 1.0, 5.0}) {
        ASSERT_GE(*velmo::WanderLookup(v, l, offset, p, 1, 13), 0.0)
            << "location " << l << ", offset " << offset << " beside " << v[9];
      }
    }
  }
}
