/*
 * Evaluates the standard normal distribution function piecewise: a rational form in x near 0,
 * otherwise an erfc tail. It inverts it with a rational start plus one Halley step that calls
 * NormalCdf, and builds quintile pavement temperatures as a depth-dependent mean plus a fixed
 * deviate times PavementTempStdDev.
 */
#include "models/normal_distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/run_error.h"

namespace velmo {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// Upper tail Q(y) = 0.5 erfc(y / sqrt 2) for y > 0.46875 sqrt 2.
double UpperTail(double x, double y) {
  const double envelope = 0.5 * std::exp(-x * x / 2.0);
  // The cut is on y, so this range covers t = y / sqrt 2 up to about 2.83.
  if (y <= 4.0) {
    // erfc(t) = exp(-t^2) P8(t) / Q8(t), middle range.
    static constexpr double p[9] = {
        2.15311535474403846e-8, 5.64188496988670089e-1, 8.88314979438837594,
        6.61191906371416295e1,  2.98635138197400131e2,  8.81952221241769090e2,
        1.71204761263407058e3,  2.05107837782607147e3,  1.23033935479799725e3};
    static constexpr double q[9] = {
        1.0,                   1.57449261107098347e1, 1.17693950891312499e2,
        5.37181101862009858e2, 1.62138957456669019e3, 3.29079923573345963e3,
        4.36261909014324716e3, 3.43936767414372164e3, 1.23033935480374942e3};
    const double t = y / kSqrt2;
    double num = p[0], den = q[0];
    for (int k = 1; k < 9; ++k) {
      num = num * t + p[k];
      den = den * t + q[k];
    }
    return envelope * num / den;
  }
  // Asymptotic range in w = 1 / t^2: erfc(t) = exp(-t^2) (1/sqrt(pi) - w P5(w) / S5(w)) / t.
  static constexpr double p[6] = {1.63153871373020978e-2, 3.05326634961232344e-1,
                                  3.60344899949804439e-1, 1.25781726111229246e-1,
                                  1.60837851487422766e-2, 6.58749161529837803e-4};
  static constexpr double s[6] = {1.0,
                                  2.56852019228982242,
                                  1.87295284992346725,
                                  5.27905102951428412e-1,
                                  6.05183413124413191e-2,
                                  2.33520497626869185e-3};
  const double w = 2.0 / (x * x);
  double num = p[0], den = s[0];
  for (int k = 1; k < 6; ++k) {
    num = num * w + p[k];
    den = den * w + s[k];
  }
  // The root of pi is taken to 9 digits, as the tail has always been.
  return (1.0 / std::sqrt(3.14159265) - w * num / den) * envelope * kSqrt2 / y;
}

}  // namespace

double NormalCdf(double x) {
  const double y = std::fabs(x);
  // Central range, |x| up to about 0.663: x times a rational function of x^2, added to 0.5, with
  // no tail to subtract.
  if (y <= 0.46875 * kSqrt2) {
    const double s = x * x;
    const double n = (((0.0116111066365377 * s + 0.3951404679838207) * s + 28.46603853776254) * s +
                      188.742618842651) * s + 3209.377589138469;
    const double m = (((0.1767766952966369 * s + 8.34431643857962) * s + 172.5514762600375) * s +
                      1813.893686502485) * s + 8044.716608901563;
    return 0.5 + x * n / m;
  }
  const double q = UpperTail(x, y);
  // The tail lies beyond |x|, so by symmetry it is itself the answer for negative x.
  return x < 0.0 ? q : 1.0 - q;
}

double InverseNormalCdf(double p) {
  if (p <= 0.0) return -std::numeric_limits<double>::infinity();
  if (p >= 1.0) return std::numeric_limits<double>::infinity();
  // Works on the smaller tail q <= 0.5, where x is at most 0, and mirrors the sign at the end.
  const double q = std::min(p, 1.0 - p);
  double x;
  // Above 0.02425 the central rational form in u = q - 0.5 applies; at or below it, the tail form
  // in sqrt(-2 ln q), which grows as q nears 0.
  if (q > 0.02425) {
    static constexpr double a[6] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                    -2.759285104469687e+02, 1.383577518672690e+02,
                                    -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[5] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                    -1.556989798598866e+02, 6.680131188771972e+01,
                                    -1.328068155288572e+01};
    const double u = q - 0.5;
    const double r = u * u;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * u /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
  } else {
    static constexpr double c[6] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                    -2.400758277161838e+00, -2.549732539343734e+00,
                                    4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[4] = {7.784695709041462e-03, 3.224671290700398e-01,
                                    2.445134137142996e+00, 3.754408661907416e+00};
    const double s = std::sqrt(-2.0 * std::log(q));
    x = (((((c[0] * s + c[1]) * s + c[2]) * s + c[3]) * s + c[4]) * s + c[5]) /
        ((((d[0] * s + d[1]) * s + d[2]) * s + d[3]) * s + 1.0);
  }
  // One Halley step on the lower-tail value (2 pi to 8 digits, as always).
  const double e = NormalCdf(x) - q;
  const double u = e * std::sqrt(6.2831853) * std::exp(x * x / 2.0);
  x = x - u / (1.0 + x * u / 2.0);
  // Example: p = 0.975 gives q = 0.025, the central branch and x near -1.96, returned as +1.96.
  return p > 0.5 ? -x : x;
}

double PavementTempStdDev(double airTemperature, double depth) {
  const double t = std::max(airTemperature, 5.0);
  const double z = depth;
  return (3.896 - 0.03908 * z) /
         (1.0 - 0.03982 * z - 0.412422 * std::log10(t) + 0.0417 * z * std::log10(t));
}

double PavementTempQuintile(int quintile, double airTemperature, double depth) {
  static constexpr double kDeviates[5] = {-1.28155, -0.5244, 0.0, 0.5244, 1.28155};
  if (quintile < 1 || quintile > 5) {
    throw platform::RunError(platform::ErrorKind::InputRefused, "", 0,
                             "temperature quintile " + std::to_string(quintile) +
                                 " is outside 1..5");
  }
  const double z = depth;
  // Example: T = 70 deg F at the surface (z = 0) gives 70 * 1.25 - 8.5 + 6 = 85 deg F.
  const double mean = airTemperature * (1.0 + 1.0 / (z + 4.0)) - 34.0 / (z + 4.0) + 6.0;
  return mean + kDeviates[quintile - 1] * PavementTempStdDev(airTemperature, depth);
}

}  // namespace velmo
