// The standard normal distribution function and its inverse (to turn a
// reliability level into a normal deviate), and the spread and the quintile
// temperatures of a pavement at a depth below the surface.
//
// Accuracy: NormalCdf follows rational approximations of erf and erfc that
// are good to double precision except beyond |x| = 4, where a constant of the
// asymptotic form (pi to 9 digits) limits it to about 6e-10 relative.
// InverseNormalCdf refines its rational start with one Halley step.
//
// Bad input: InverseNormalCdf returns -inf for p <= 0 and +inf for p >= 1;
// PavementTempQuintile throws platform::RunError for a quintile outside 1..5.
#pragma once

namespace velmo {

double NormalCdf(double x);
double InverseNormalCdf(double p);

// Standard deviation of the pavement temperature, deg F, at depth z inches
// for air temperature T deg F (T below 5 deg F counts as 5).
double PavementTempStdDev(double airTemperature, double depth);
// Pavement temperature of quintile q (1..5: the 10, 30, 50, 70 and 90 %
// points of a normal spread about the mean pavement temperature), deg F.
double PavementTempQuintile(int quintile, double airTemperature, double depth);

}  // namespace velmo
