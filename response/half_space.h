// Stresses in a homogeneous elastic half-space under a uniform circular
// load, at any depth however close to the surface.
//
// The Hankel integrals of the half-space, of the form
// integral of exp(-m t) m^k J1(m) J0(rho m) or J1(m) J1(rho m) over m, are
// turned by Bessel's integrals of J0 and J1 into integrals over an angle of
// the Laplace transforms of m^k J1(m), which are elementary:
//   int J1(m) exp(-q m) dm / m = sqrt(1 + q^2) - q,
//   int J1(m) exp(-q m) dm     = 1 - q / sqrt(1 + q^2),
//   int J1(m) exp(-q m) m dm   = (1 + q^2)^(-3/2),
// at complex q = t + i rho sin(theta). The integrand over theta is smooth
// except near the load's rim at the surface, where it peaks sharply; an
// adaptive Gauss-Kronrod rule split at the peak takes it to about 1e-9 of
// the pressure (in practice much closer).
//
// Lengths in contact radii, stresses per unit pressure, compression
// positive; depth t > 0, rho >= 0; Poisson ratio nu.
#pragma once

namespace velmo {

struct HalfSpaceStresses {
  double sz = 0.0;  // vertical
  double sr = 0.0;  // radial (along the line from the load centre)
  double st = 0.0;  // tangential
};

// A point at rho at or below this (contact radii) is on the load's axis:
// the half-space and the layered solvers' walks take the axis's limits there.
inline constexpr double kPointOnAxis = 0.001;

// rho at or below kPointOnAxis takes the load axis's limits.
HalfSpaceStresses CircularLoadOnHalfSpace(double rho, double t, double nu);

// The same in two steps, for a caller that keeps the part without nu: the
// integrals over m of exp(-m t) J1(m) times J0(rho m), m J0(rho m),
// J1(rho m) / m and J1(rho m) (on the axis: the first two at rho = 0), and
// the stresses they give for Poisson ratio nu.
struct HalfSpaceIntegrals {
  double v[4] = {0.0, 0.0, 0.0, 0.0};
};
HalfSpaceIntegrals CircularLoadIntegrals(double rho, double t);
HalfSpaceStresses StressesFromIntegrals(const HalfSpaceIntegrals& integrals, double rho, double t,
                                        double nu);

}  // namespace velmo
