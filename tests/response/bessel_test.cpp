#include "response/bessel.h"

#include <cmath>

#include <gtest/gtest.h>

namespace velmo {
namespace {

// The published polynomial approximations are good to about 5e-8 absolute;
// the single-precision coefficients of the asymptotic form add a few 1e-8.
constexpr double kLowOrderTolerance = 1e-7;
// The recurrence is run to a 1e-10 agreement between two starts.
constexpr double kHigherOrderTolerance = 1e-9;

TEST(Bessel, OrdersZeroAndOneMatchTheStandardLibrary) {
  for (double x = 0.0; x <= 120.0; x += 0.0137) {
    double j0 = 0.0, j1 = 0.0;
    int status = 99;
    BESSELJ(x, 0, j0, 1e-10, status);
    BESSELJ(x, 1, j1, 1e-10, status);
    ASSERT_NEAR(j0, std::cyl_bessel_j(0.0, x), kLowOrderTolerance) << "x = " << x;
    ASSERT_NEAR(j1, std::cyl_bessel_j(1.0, x), kLowOrderTolerance) << "x = " << x;
    ASSERT_EQ(status, 99) << "orders 0 and 1 leave the status alone";
  }
}

TEST(Bessel, ValuesAtZeroAndAcrossTheSwitchToTheAsymptoticForm) {
  EXPECT_EQ(BesselJ0(0.0), 1.0);
  EXPECT_EQ(BesselJ1(0.0), 0.0);
  // x = 3 still takes the polynomial; just above, the asymptotic form. Both
  // are close to the true value, and their gap there is tiny.
  const double above = std::nextafter(3.0, 4.0);
  EXPECT_NEAR(BesselJ0(3.0), std::cyl_bessel_j(0.0, 3.0), kLowOrderTolerance);
  EXPECT_NEAR(BesselJ0(above), BesselJ0(3.0), 2 * kLowOrderTolerance);
  EXPECT_NEAR(BesselJ1(above), BesselJ1(3.0), 2 * kLowOrderTolerance);
  // Parity: J0 even, J1 odd.
  EXPECT_EQ(BesselJ0(-7.5), BesselJ0(7.5));
  EXPECT_EQ(BesselJ1(-7.5), -BesselJ1(7.5));
}

TEST(Bessel, HigherOrdersByRecurrenceMatchTheStandardLibrary) {
  for (int order = 2; order <= 10; ++order) {
    for (double x = 0.05; x <= 60.0; x += 0.37) {
      double value = 0.0;
      int status = -1;
      BESSELJ(x, order, value, 1e-10, status);
      if (status != 0) continue;  // orders near the limit for small x
      ASSERT_NEAR(value, std::cyl_bessel_j(double(order), x), kHigherOrderTolerance)
          << "order " << order << ", x = " << x;
    }
  }
}

TEST(Bessel, HigherOrderStatusCodes) {
  struct Case {
    double x;
    int order;
    int status;
  };
  // x <= 0 gives 2; an order at or above the limit trunc(20 + 10 x - x^2 / 3)
  // gives 4; 3 when the start (at least order + trunc(x) / 4 + 2) or the
  // raised start of the second pass passes the limit; two passes that agree
  // give 0.
  const Case cases[] = {{0.0, 2, 2},  {-1.0, 3, 2}, {1.0, 29, 4},  {1.0, 28, 3},
                        {1.0, 27, 3}, {1.0, 24, 0}, {20.0, 100, 4}};
  for (const Case& c : cases) {
    double value = 123.0;
    int status = -1;
    BESSELJ(c.x, c.order, value, 1e-10, status);
    EXPECT_EQ(status, c.status) << "x = " << c.x << ", order " << c.order;
    if (c.status == 2 || c.status == 4) {
      EXPECT_EQ(value, 0.0);
    }
  }
}

}  // namespace
}  // namespace velmo
