#include "response/half_space.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace velmo {

namespace {

using Complex = std::complex<double>;

// Absolute error of the four angle integrals, per unit pressure: far below
// the 1e-4 of the pressure that the transform integrals reach.
constexpr double kAngleTolerance = 1e-9;
constexpr int kMaxHalvings = 30;
constexpr double kRoundingShare = 1e-10;

// The 15-point Gauss-Kronrod rule on [-1, 1]: abscissae 0, +-x[1..7] and
// their Kronrod weights; the embedded 7-point Gauss rule uses the odd ones.
constexpr double kKronrodX[8] = {0.0,
                                 0.207784955007898467600689403773245,
                                 0.405845151377397166906606412076961,
                                 0.586087235467691130294144845693013,
                                 0.741531185599394439863864773280788,
                                 0.864864423359769072789712788640926,
                                 0.949107912342758524526189684047851,
                                 0.991455371120812639206854697526329};
constexpr double kKronrodW[8] = {0.209482141084727828012999174891714,
                                 0.204432940075298892414161999234649,
                                 0.190350578064785409913256402421014,
                                 0.169004726639267902826583426598550,
                                 0.140653259715525918745189590510238,
                                 0.104790010322250183839876322541518,
                                 0.063092092629978553290700663189204,
                                 0.022935322010529224963732008058970};
constexpr double kGaussW[8] = {0.417959183673469387755102040816327, 0.0,
                               0.381830050505118944950369775488975, 0.0,
                               0.279705391489276667901467771423780, 0.0,
                               0.129484966168869693270611432679082, 0.0};

// The four integrals over m at horizontal distance rho and depth t:
// exp(-m t) J1(m) times J0(rho m), m J0(rho m), J1(rho m) / m and J1(rho m).
struct Four {
  double v[4] = {0.0, 0.0, 0.0, 0.0};
};

// Their integrands over theta in [0, pi/2] (the factor 2 / pi left out).
Four AngleIntegrand(double theta, double rho, double t) {
  const double s = std::sin(theta);
  const Complex q(t, rho * s);
  const Complex i(0.0, 1.0);
  // sqrt(1 + q^2) on the branch that is analytic for Re q > 0.
  const Complex root = std::sqrt(q + i) * std::sqrt(q - i);
  const Complex overM = 1.0 / (root + q);   // transform of J1(m) / m
  const Complex plain = overM / root;        // of J1(m)
  const Complex timesM = 1.0 / (root * root * root);  // of m J1(m)
  Four f;
  f.v[0] = plain.real();
  f.v[1] = timesM.real();
  f.v[2] = -s * overM.imag();
  f.v[3] = -s * plain.imag();
  return f;
}

void AddScaled(Four& sum, const Four& f, double w) {
  for (int k = 0; k < 4; ++k) sum.v[k] += w * f.v[k];
}

Four Adaptive(double a, double b, double rho, double t, double tolerance, int halvings) {
  const double centre = 0.5 * (a + b), half = 0.5 * (b - a);
  Four kronrod, gauss, magnitude;
  for (int k = 0; k < 8; ++k) {
    const int sides = k == 0 ? 1 : 2;
    for (int side = 0; side < sides; ++side) {
      const double x = centre + (side == 0 ? 1.0 : -1.0) * half * kKronrodX[k];
      Four f = AngleIntegrand(x, rho, t);
      AddScaled(kronrod, f, half * kKronrodW[k]);
      AddScaled(gauss, f, half * kGaussW[k]);
      for (double& v : f.v) v = std::fabs(v);
      AddScaled(magnitude, f, half * kKronrodW[k]);
    }
  }
  double error = 0.0, size = 0.0;
  for (int k = 0; k < 4; ++k) {
    error = std::fmax(error, std::fabs(kronrod.v[k] - gauss.v[k]));
    size = std::fmax(size, magnitude.v[k]);
  }
  // Right at the rim the integrand peaks so high that rounding alone
  // would keep the two rules apart: then their agreement to rounding is all
  // that can be asked.
  if (error <= std::fmax(tolerance, kRoundingShare * size) || halvings >= kMaxHalvings)
    return kronrod;
  Four left = Adaptive(a, centre, rho, t, 0.5 * tolerance, halvings + 1);
  const Four right = Adaptive(centre, b, rho, t, 0.5 * tolerance, halvings + 1);
  AddScaled(left, right, 1.0);
  return left;
}

}  // namespace

HalfSpaceIntegrals CircularLoadIntegrals(double rho, double t) {
  HalfSpaceIntegrals integrals;
  if (rho <= kPointOnAxis) {
    const double root = std::sqrt(1.0 + t * t);
    integrals.v[0] = 1.0 - t / root;
    integrals.v[1] = 1.0 / (root * root * root);
    return integrals;
  }
  // Outside the load the integrand peaks where rho sin(theta) = 1.
  const double quarter = 0.5 * std::numbers::pi;
  Four sum;
  if (rho > 1.0) {
    const double peak = std::asin(1.0 / rho);
    sum = Adaptive(0.0, peak, rho, t, 0.5 * kAngleTolerance, 0);
    AddScaled(sum, Adaptive(peak, quarter, rho, t, 0.5 * kAngleTolerance, 0), 1.0);
  } else {
    sum = Adaptive(0.0, quarter, rho, t, kAngleTolerance, 0);
  }
  const double toIntegral = 2.0 / std::numbers::pi;
  for (int k = 0; k < 4; ++k) integrals.v[k] = toIntegral * sum.v[k];
  return integrals;
}

HalfSpaceStresses StressesFromIntegrals(const HalfSpaceIntegrals& integrals, double rho, double t,
                                        double nu) {
  const double Ia = integrals.v[0], Ib = integrals.v[1];
  HalfSpaceStresses s;
  s.sz = Ia + t * Ib;
  if (rho <= kPointOnAxis) {
    s.sr = s.st = 0.5 * (1.0 + 2.0 * nu) * Ia - 0.5 * t * Ib;
    return s;
  }
  const double hoop = ((2.0 * nu - 1.0) * integrals.v[2] + t * integrals.v[3]) / rho;
  s.sr = Ia - t * Ib + hoop;
  s.st = 2.0 * nu * Ia - hoop;
  return s;
}

HalfSpaceStresses CircularLoadOnHalfSpace(double rho, double t, double nu) {
  return StressesFromIntegrals(CircularLoadIntegrals(rho, t), rho, t, nu);
}

}  // namespace velmo
