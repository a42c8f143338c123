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
// the saturated value, never NaN.
#pragma once

namespace velmo {

// Holds no state; the functions below are free.
class Damage {
 public:
  virtual ~Damage() = default;
};

double AcFatigueLife(double Va, double Vbe, double E, double eps, const double* k, double h,
                     double z);
// Damage n / Nf of n repetitions of the horizontal strain eps at depth z of
// asphalt h in thick (modulus E, air voids Va and effective binder volume Vbe
// in percent). Deeper than 0.5 in only strains more tensile than the
// threshold k[0] count, at 0.5 in and shallower any tension; else, and where
// the life has no finite value, 0. penetrationIndex (the sublayer's, as the
// run passes it) is ignored.
double AcFatigueDamage(double eps, double E, double n, double penetrationIndex, double Va,
                       double Vbe, double h, double z, const double* k);
double StabilizedFatigueDamage(double sigma, double n, double MR, const double* k);
// Repetitions that one pass of an axle group counts for at depth z.
double AxleGroupRepetitions(double z, int nAxles, double a, double s);
double FatigueCrackFromDamageCal(double D, double C1, double C2, double C4, double h);
double DamageFromFatigueCrack(double FC, double h, const double* c);
// Damage of an existing layer whose cracking grew over `months` through an
// overlay of thickness H to the measured FC. `converged` (when given) is set
// false when the back-calculation gave up (result 1000).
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
