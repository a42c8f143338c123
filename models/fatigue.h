// Fatigue of bound layers and the bottom-up cracking transfer function.
//
// Sign convention: strains and stresses negative in tension. Units: strain
// in/in, moduli and stresses psi, thicknesses and depths in, ages in months,
// damage as a fraction (1.0 = 100 %), cracking in the unit of C4 (with
// C4 = 6000: square feet per 500 ft of lane).
//
// Calibration slices point into the calibration array; a model reads
// k[1], k[2], k[3] after the pointer (asphalt fatigue also k[0], the strain
// threshold of bottom-up damage). Crack coefficients: c[0] = C1, c[1] = C2,
// c[3] = C4 (c[2] unused).
//
// Inputs where a formula has no finite value (a strain that is not tensile
// raised to a negative power, cracking outside 0 < FC < C4) give 0 damage or
// the saturated value, never NaN. A damage too large for a double (a life
// that underflows to 0) is the largest double, never 0.
#pragma once

namespace velmo {

// Holds no state; the functions below are free.
class Damage {
 public:
  virtual ~Damage() = default;
};

// Cycles to failure under the horizontal strain eps < 0. The top-down
// thickness factor (z <= 0.5 in) of asphalt from 2.5 in up to 14.5 in is the
// inverse of a cubic in h that reaches 0 at 14.45904 in; from there to
// 14.5 in, where the cubic is negative, the inverse factor runs linearly from
// 0 to the thick-layer value 1 / 4.2553, so life stays positive and damage
// continuous.
double AcFatigueLife(double Va, double Vbe, double E, double eps, const double* k, double h,
                     double z);
// Damage n / Nf of n repetitions of the horizontal strain eps at depth z of
// asphalt h in thick (modulus E, air voids Va and effective binder volume Vbe
// in percent). Deeper than 0.5 in only strains more tensile than the
// threshold k[0] count, at 0.5 in and shallower any tension; else 0. A life
// that underflows to 0 gives the largest damage. penetrationIndex (the
// sublayer's, as the run passes it) is ignored.
double AcFatigueDamage(double eps, double E, double n, double penetrationIndex, double Va,
                       double Vbe, double h, double z, const double* k);
// The asphalt fatigue of one depth under the loads of one analysis step:
// what the life takes from the mix, modulus, thickness and depth is formed
// once, as whole subexpressions of the formula; Life and Damage then give,
// to the last bit, what AcFatigueLife and AcFatigueDamage give for the same
// arguments (those use it).
class AsphaltFatigueModel {
 public:
  AsphaltFatigueModel(double Va, double Vbe, double E, const double* k, double h, double z);
  double Life(double eps) const;
  double Damage(double eps, double n) const;

 private:
  double scale_;        // 0.004325 k[1] Cf C
  double strainPower_;  // -3.291 k[2]
  double stiffness_;    // E^(-0.854 k[3])
  double threshold_;    // k[0]
  bool belowTop_;       // deeper than 0.5 in: only strains beyond the threshold count
};

// Damage n / Nf of n repetitions of the horizontal stress sigma (tensile
// when negative) in a stabilized layer of modulus of rupture MR: Nf =
// 10^((0.972 k[1] - |sigma| / MR) / (0.0825 k[2])). Compression: 0. From
// about 27 MR on (national coefficients) Nf underflows and the damage is the
// largest double.
double StabilizedFatigueDamage(double sigma, double n, double MR, const double* k);
// The sum of two damages, at most the largest double: a damage too large to
// represent (or a sum that rounds past it) stays the largest damage, never
// infinity.
double SumOfDamages(double total, double increment);
// Repetitions that one pass of an axle group counts for at depth z.
double AxleGroupRepetitions(double z, int nAxles, double a, double s);
double FatigueCrackFromDamageCal(double D, double C1, double C2, double C4, double h);
// Inverse of the bottom-up transfer function: 0 for FC <= 0, the damage of
// FC just below C4 for FC >= C4, the largest double where the damage
// overflows.
double DamageFromFatigueCrack(double FC, double h, const double* c);
// Damage of an existing layer whose cracking grew over `months` through an
// overlay of thickness H to the measured FC. A selector of 0.999 or more
// takes the direct inverse DamageFromFatigueCrack. Otherwise the damage D is
// found by iteration: the layer's damage grows evenly over the m whole
// months, the cracking of month i reflects through the overlay for m - i
// months, and the sum of the reflected cracking (plus 0.001 a month) must
// meet FC within 1 %; D is scaled by sqrt(FC / sum) each time. Where no
// damage can bring the sum within 1 % of FC (FC = 0, an age under two
// months, cracking beyond what the overlay lets through in the age), the
// direct inverse: the iteration would end at 1000, a destroyed layer.
// For a thin cracked layer (h about 0.5 in or less) the transfer function is
// so steep that the iteration hovers around its answer, and one rounding in
// the sum decides between converging and giving up: at h = 0.5 in, FC = 5,
// 120 months and H = 1 in, regrouping one addition changes the outcome. The
// sum is therefore formed in the model's order, and where the iteration
// gives up after 1000 steps the damage that meets FC within 1 % is found by
// bisection (the sum grows with the damage). `converged` (when given) is set
// false only when that fails too (result 1000).
double ExistingCrackDamage(double months, double selector, double FC, double H, double h,
                           const double* c, bool* converged = nullptr);

// Variants kept with the model family.
double FatigueCrackFromDamage(double D, double h, const double* c);
double ReflectiveCrackGrowth(double H, int t);
double RepetitionExponent(double a, double s, int nAxles);
double RepetitionIntercept(int nAxles, double kk, double s, double a);
double FatigueThicknessFactor(double h, double E);
double FatigueLifeConstantStrain(double h, double eps, double E, double PI, double Vb,
                                 const double* k);
double FatigueLifeConstantStress(double PI, double Vb, double eps, double E, const double* k);
double FatigueLifeConstantStrainRaw(double PI, double Vb, double eps, double E);
// Regressions kept without a physical reading of their inputs; the names say
// what each input does in the formula. No input is ignored and none is
// guarded except as stated.
//
// 100788 x1^-1.6801 x2^-0.1502 x3^0.2179 x4^-3.6444 x5^-0.9421; an x2 at or
// below 0 counts as 0.1. Zero or negative x1, x3, x4, x5 give infinity or NaN.
double PowerLawFive(double x1, double x2, double x3, double x4, double x5);
// a + b + c + d + 2 doubled.
double SumFiveTerms(double a, double b, double c, double d, double doubled);
// (upperA + upperB) - (min(lowerA, lowerB) + lowerOffset).
double SpanBetween(double lowerA, double lowerB, double upperA, double upperB,
                   double lowerOffset);
// How far value lies above the smaller of lowerA and lowerB; 0 when it does not.
double MarginAboveMinimum(double lowerA, double lowerB, double value);
double ReturnZero();

}  // namespace velmo
