// Fatigue cracking transfer functions of asphalt layers.
//
// Units: damage as a fraction (1.0 = 100 %), thicknesses in inches, cracking
// in the unit of the coefficient C4 (with C4 = 6000, square feet per 500 ft
// of lane).
#pragma once

namespace velmo {

// Bottom-up cracking of an asphalt layer of total thickness h from its
// fatigue damage D, with the local calibration C1, C2 and the ceiling C4:
//   FC = C4 / (1 + exp(C1 C1' + C2 C2' log(100 D))),
//   C2' = -2.40874 - 39.748 (1 + h)^-2.856, C1' = -2 C2'.
// D = 0 gives no cracking.
double FatigueCrackFromDamageCal(double damage, double c1, double c2, double c4, double h);

}  // namespace velmo
