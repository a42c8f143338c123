/*
 * Evaluates Bessel functions of the first kind. Orders 0 and 1 use a polynomial in (x/3)^2 up to 3
 * and a modulus-and-phase wave form above it. Higher orders run a downward recurrence that is
 * normalised and then restarted from higher starting orders until two results agree.
 */
#include "response/bessel.h"

#include <cmath>

namespace velmo {

namespace {

// Single-precision constants, widened exactly.
constexpr double F(float v) { return static_cast<double>(v); }

}  // namespace

// J0 is even, so the wave branch uses |x|. The polynomial needs no sign handling because it holds
// only even powers. At x = 3, y = 1.
double BesselJ0(double x) {
  const double ax = std::fabs(x);
  if (ax <= 3.0) {
    const double y = (x / 3.0) * (x / 3.0);
    return 1.0 + y * (-2.2499997 + y * (1.2656208 + y * (-0.3163866 +
           y * (0.0444479 + y * (-0.0039444 + y * 0.0002100)))));
  }
  const BesselWave w = BesselJ0Wave(ax);
  return w.f * std::cos(w.theta) / std::sqrt(ax);
}

// For the callers' x above 3, z = 3/x lies below 1, so the terms of each series in z shrink.
BesselWave BesselJ0Wave(double x) {
  const double z = 3.0 / x;
  const double f = F(0.79788456f) + z * (F(-0.00000077f) + z * (F(-0.00552740f) +
                   z * (F(-0.00009512f) + z * (F(0.00137237f) + z * (F(-0.00072805f) +
                   z * F(0.00014476f))))));
  const double theta = x - F(0.78539816f) + z * (F(-0.04166397f) + z * (F(-0.00003954f) +
                       z * (F(0.00262573f) + z * (F(-0.00054125f) + z * (F(-0.00029333f) +
                       z * F(0.00013558f))))));
  return {f, theta};
}

// J1 is odd. Below 3 the leading factor x carries the sign, and above 3 the sign is restored after
// evaluating at |x|.
double BesselJ1(double x) {
  const double ax = std::fabs(x);
  if (ax <= 3.0) {
    const double y = (x / 3.0) * (x / 3.0);
    return x * (0.5 + y * (-0.56249985 + y * (0.21093573 + y * (-0.03954289 +
           y * (0.00443319 + y * (-0.00031761 + y * 0.00001109))))));
  }
  const BesselWave w = BesselJ1Wave(ax);
  const double value = w.f * std::cos(w.theta) / std::sqrt(ax);
  return x < 0.0 ? -value : value;
}

BesselWave BesselJ1Wave(double x) {
  const double z = 3.0 / x;
  const double f = F(0.79788456f) + z * (F(0.00000156f) + z * (F(0.01659667f) +
                   z * (F(0.00017105f) + z * (F(-0.00249511f) + z * (F(0.00113653f) +
                   z * F(-0.00020033f))))));
  const double theta = x - F(2.35619449f) + z * (F(0.12499612f) + z * (F(0.00005650f) +
                       z * (F(-0.00637879f) + z * (F(0.00074348f) + z * (F(0.00079824f) +
                       z * F(-0.00029166f))))));
  return {f, theta};
}

// Orders 0 and 1 return at once, ignoring tolerance and leaving status as it was.
void BESSELJ(double x, int order, double& result, double tolerance, int& status) {
  if (order == 0) {
    result = BesselJ0(x);
    return;
  }
  if (order == 1) {
    result = BesselJ1(x);
    return;
  }
  result = 0.0;
  if (x <= 0.0) {
    status = 2;
    return;
  }
  // The order limit grows with x; for example, x = 3 gives 20 + 30 - 3 = 47.
  const int limit = x <= 15.0 ? static_cast<int>(20.0 + 10.0 * x - x * x / 3.0)
                              : static_cast<int>(90.0 + x / 2.0);
  if (order >= limit) {
    status = 4;
    return;
  }
  // For x = 3 and order 2, start = int(9) = 9 and least = 2 + 3/4 + 2 = 4, so the start stays 9.
  int start = x >= 5.0 ? static_cast<int>(F(1.4f) * x + 60.0 / x) : static_cast<int>(x + 6.0);
  const int least = order + static_cast<int>(static_cast<float>(x)) / 4 + 2;
  if (start < least) start = least;
  if (start > limit) {
    status = 3;
    return;
  }
  double previous = 0.0;
  bool first = true;
  for (;;) {
    // Downward recurrence J(k-1) = (2k/x) J(k) - J(k+1) from a tiny seed;
    // only ratios matter until the normalisation.
    double above = 0.0, current = 1e-28, wanted = 0.0, evenSum = 0.0;
    // The seed at k = start counts toward the wanted order and the even sum like every later term.
    if (start == order) wanted = current;
    if (start % 2 == 0 && start > 0) evenSum += current;
    for (int k = start; k >= 1; --k) {
      const double below = (2.0 * k / x) * current - above;
      above = current;
      current = below;  // J(k-1)
      const int index = k - 1;
      if (index == order) wanted = current;
      if (index > 0 && index % 2 == 0) evenSum += current;
    }
    // After the loop, current holds the unscaled J0, so dividing by J0 + 2(J2 + J4 + ...) scales
    // the result to the true value.
    const double value = wanted / (current + 2.0 * evenSum);
    // The first start is never accepted, so at least two starts are compared.
    if (!first && std::fabs(value - previous) <= tolerance) {
      result = value;
      status = 0;
      return;
    }
    first = false;
    previous = value;
    // Each retry reruns the whole recurrence from a start three orders higher.
    start += 3;
    if (start > limit) {
      result = value;
      status = 3;
      return;
    }
  }
}

}  // namespace velmo
