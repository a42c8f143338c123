// Relations between the damage of a bound layer and its stiffness: the damaged
// asphalt modulus and its inverse, the asphalt modulus left by a measured
// fatigue cracking, the damaged modulus of a cement-treated (stabilized) base
// and its inverses, and the Poisson ratio of asphalt from its modulus.
//
// Units: moduli in psi, thicknesses in inches, damage as a fraction (1.0 =
// 100 %), cracking on the scale of 6000 (square feet per 500 ft of lane).
// d is the asphalt's sigmoid delta, the log of its smallest modulus.
//
// Bad input: damage from a modulus at or above the undamaged one is 0; a
// modulus at or below the lower bound saturates (the ratio of the remaining
// to the lost stiffness is floored at 1e-15, the resolution of a double)
// instead of taking the log of a non-positive number. Cracking at or above
// 6000 leaves the smallest modulus, cracking at or below 0 the undamaged one.
#pragma once

namespace velmo {

// 10^d + (E0 - 10^d) / (1 + exp(5 log D - 0.3)); D <= 0 gives E0.
double AcDamagedModulus(double e0, double d, double damage);
// Inverse of AcDamagedModulus; 0 when E >= E0.
double AcDamageFromModulus(double e0, double e, double d);
// Modulus of an asphalt layer of total thickness h with bottom-up cracking fc:
// the damage that the cracking transfer (C1 = C2 = 1, C4 = 6000) implies,
// applied through AcDamagedModulus.
double AcModulusFromCracking(double e0, double d, double fc, double h);
// 0.15 + 0.35 / (1 + exp(a + b E)); a = 0 stands for -1.63, b = 0 for 3.845e-6.
double AcPoissonRatio(double e, double a, double b);

// Emin + (E0 - Emin) / (1 + exp(14 D - 4)).
double CtbDamagedModulus(double e0, double eMin, double damage);
// Inverse of CtbDamagedModulus, floored at 0: even at D = 0 the sigmoid
// leaves the modulus exp(-4) / (1 + exp(-4)) of the way down (1.8 % of
// E0 - Emin), so a measured modulus within about 1.8 % of the intact one
// would give a small negative damage; it is taken as undamaged.
double CtbDamageFromModulus(double e0, double eMin, double e);
// Inverse of Emin + (E0 - Emin) / (1 + exp(4 D - 5)), never below 0. Note the
// argument order: the modulus comes first.
double CtbDamageFromModulusAlt(double e, double e0, double eMin);

}  // namespace velmo
