// Bessel functions of the first kind for the layered elastic solver.
//
// Orders 0 and 1 use the classic rational-free polynomial approximations:
// for |x| <= 3 a polynomial in (x/3)^2, above 3 the asymptotic form
// f cos(theta) / sqrt(x) with f and theta polynomials in 3/x (absolute error
// below about 1e-7). The coefficients of the asymptotic form and the phase
// constants pi/4 and 3 pi/4 are single-precision values, as the solver's
// results were always computed with them.
//
// Higher orders: downward recurrence from a starting order, normalised with
// J0 + 2 (J2 + J4 + ...) = 1, repeated with a higher start until two results
// agree within the tolerance. Status (orders above 1 only): 0 converged,
// 2 x <= 0 (result 0), 3 not converged within the order limit (last result,
// or 0 when even the first start is beyond it), 4 order at or above the limit
// (result 0). For orders 0 and 1 the status is not touched.
#pragma once

namespace velmo {

void BESSELJ(double x, int order, double& result, double tolerance, int& status);

// The order-0 and order-1 forms of BESSELJ, for the integration loops.
double BesselJ0(double x);
double BesselJ1(double x);

// Modulus and phase of those forms above 3: for x > 3,
// J_n(x) = f cos(theta) / sqrt(x) (n = 0, 1), and the same f, theta give the
// Bessel function of the second kind, f sin(theta) / sqrt(x). A product of
// two such functions splits into waves of the difference and of the sum of
// their phases.
struct BesselWave {
  double f, theta;
};
BesselWave BesselJ0Wave(double x);
BesselWave BesselJ1Wave(double x);

}  // namespace velmo
