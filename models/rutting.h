// Permanent deformation of asphalt and unbound layers by strain hardening:
// the plastic strain reached so far is turned into equivalent past
// repetitions, this step's repetitions are added, and the plastic strain at
// the new total is returned; it never falls below the old value.
//
// Units: strains in/in (the resilient strain enters positive; at or below
// zero the old plastic strain is returned), temperature deg F, depth and
// thickness in, moduli psi, water content percent. Calibration slices as in
// fatigue.h (k[1], k[2], k[3] after the pointer). Inputs where a formula has
// no finite value (a zero calibration coefficient, a water content that
// overflows the unbound model) return the old plastic strain.
#pragma once

namespace velmo {

// Plastic strain of an asphalt sublayer after n more repetitions of the
// resilient strain epsR at temperature T and depth z (h the total asphalt
// thickness), from the plastic strain epsP so far. Returns epsP unchanged for
// epsR or n not positive, k[1] not positive, k[3] zero or a result that is not
// a number. The step indices quintile, sublayer and location are ignored.
double AcRutIncrement(double epsP, double epsR, double n, int quintile, double T, double z,
                      int sublayer, int location, const double* k, double h);
double AcRutEquivalentRepetitions(double epsP, double epsR, double T, double n, const double* k,
                                  double z, double h);
double AcRutStrainRatio(double epsR, double T, double N, const double* k, double z, double h);

// Plastic strain of a granular base (specific gravity of solids 2.65) or a
// subgrade (2.75) sublayer after N more repetitions of the vertical resilient
// strain epsV, from epsP so far; Wc is used as given for form 0 and derived
// from Mr and the ground-water depth GWT otherwise, capped at the saturation
// of the dry unit weight ratio gammaRatio (unit weight / 62.4).
// Returns epsP unchanged for epsV or N not positive, Mr above 400000 psi, past
// repetitions above 1e20 N or a result that is not a number. The five stresses
// of the step (load stresses x, y, z and the vertical and horizontal
// overburden stresses, psi) are ignored.
double UnboundRuttingBase(double loadStressX, double loadStressY, double loadStressZ,
                          double overburdenVertical, double overburdenHorizontal, double N,
                          double Mr, double Wc, double epsV, double epsP, const double* k,
                          double GWT, double gammaRatio, int form);
double UnboundRuttingSubgrade(double loadStressX, double loadStressY, double loadStressZ,
                              double overburdenVertical, double overburdenHorizontal, double N,
                              double Mr, double Wc, double epsV, double epsP, const double* k,
                              double GWT, double gammaRatio, int form);

// The models of one sublayer for the loads of one analysis step. What they
// take from the step's temperature, depth, modulus, moisture and calibration
// is formed once, when they are made; Increment then gives, to the last bit,
// what AcRutIncrement / UnboundRuttingBase / UnboundRuttingSubgrade give for
// the same arguments (those entry points use them).
class AsphaltRutModel {
 public:
  // Temperature T (deg F), depth z and asphalt thickness h (in), calibration k.
  AsphaltRutModel(double T, double z, const double* k, double h);
  // AcRutIncrement (epsP, epsR, n, -, T, z, -, -, k, h).
  double Increment(double epsP, double epsR, double n) const;
  // AcRutEquivalentRepetitions (epsP, epsR, T, n, k, z, h).
  double EquivalentRepetitions(double epsP, double epsR, double n) const;
  // AcRutStrainRatio (epsR, T, N, k, z, h).
  double StrainAt(double epsR, double N) const;

 private:
  double k1_, k3_;
  double lnScale_;        // 2.5039437 ln(k[1] kz)
  double lnTemperature_;  // 4.3418383955 k[2] ln T
  double logBase_;        // log(k[1] kz) - 3.15552 + 1.734 k[2] log T
  double logWeight_;      // 0.39937 k[3]
};

class UnboundRutModel {
 public:
  // Specific gravity of solids (2.65 base, 2.75 subgrade), the other
  // arguments as UnboundRuttingBase.
  UnboundRutModel(double specificGravity, double Mr, double Wc, const double* k, double GWT,
                  double gammaRatio, int form);
  // UnboundRuttingBase / Subgrade (-, -, -, -, -, N, Mr, Wc, epsV, epsP, k, GWT, gammaRatio, form).
  double Increment(double epsP, double epsV, double N) const;
  // True when no load changes the plastic strain (modulus above 400000 psi).
  bool Inert() const { return stiff_; }

 private:
  double beta_, inverseBeta_, rho_;
  double k1R_;    // k[1] R: the plastic strain ratio at infinite repetitions
  double k2_, k2rho_;
  bool stiff_;
};
inline constexpr double kBaseSpecificGravity = 2.65;
inline constexpr double kSubgradeSpecificGravity = 2.75;

// Further asphalt forms of the same family, not used by the analysis run.
// Each has a plastic strain at N total repetitions (limited to 0 .. 1), the
// equivalent past repetitions of epsP plus n (n itself when epsP is 0 or epsR
// not positive) and the strain-hardening update built from the two (epsP
// itself when epsR or n is not positive or the strain is not a number).
// Logarithms of values that are not positive (epsP / epsR, k[1], N, X, A, the
// factors) are not guarded: the strain becomes NaN or a clipped limit, the
// past repetitions 1. Parameters named ignored... are ignored.
//
// Scaled: epsR 10^(k[2] (log N - 3 - log X) + log k[1]).
double AcRutStrainScaled(double ignoredA, double epsR, double N, const double* k,
                         double ignoredB, double ignoredC, double X);
double AcRutRepetitionsScaled(double epsP, double ignoredA, double epsR, double n,
                              const double* k, double ignoredB, double ignoredC, double X);
double AcRutIncrementScaled(double epsP, double epsR, double n, const double* k, double X);
// Exponential: epsR exp(ln k[1] + k[2] y + k[3] ln N).
double AcRutStrainExp(double ignoredA, double epsR, double y, double N, const double* k);
double AcRutRepetitionsExp(double epsP, double ignoredA, double epsR, double y, double n,
                           const double* k);
double AcRutIncrementExp(double epsP, double epsR, double y, double n, const double* k);
// Seven coefficients: epsR 10^(k[1] + k[2] log N + k[3] log T + k[4] log A +
// k[5] log factor5 + k[6] log factor6 + k[7] log factor7), T at or below 1
// taken as 1. A not positive: n repetitions, and the update keeps epsP.
double AcRutStrainMulti(double epsR, double T, double A, double N, const double* k,
                        double ignoredA, double ignoredB, double factor5, double factor6,
                        double factor7);
double AcRutRepetitionsMulti(double epsP, double epsR, double T, double A, double n,
                             const double* k, double ignoredA, double ignoredB, double factor5,
                             double factor6, double factor7);
double AcRutIncrementMulti(double epsP, double epsR, double T, double A, double n,
                           const double* k, double factor5, double factor6, double factor7);

// Two regressions kept without a physical reading of their inputs; every
// input is used. x4 at or below 0 counts as 0.1; other inputs are not guarded.
// 8.9e-10 scale x2^0.4927 x3^2.9908 x4^0.2976 x5^-0.0551 x6^2.351 x7^1.1363.
double PowerLawSeven(double scale, double x2, double x3, double x4, double x5, double x6,
                     double x7);
// exp(34.2236 + 2.3315 ln(value / reference) - 6.0378 ln x3 - 0.25391 ln x4 +
// 0.00093262 ln x5 - 2.3448 ln x6 - 1.2154 ln x7); 0 when value is not positive.
double LogLawSeven(double reference, double value, double x3, double x4, double x5, double x6,
                   double x7);
double UnboundRhoStress(double Wc, double p, double Mr);
double UnboundBetaStress(double Wc, double p, double Mr);
double UnboundStrainRatioStress(double Wc, double p, double Mr);
double UnboundRhoMoisture(double Wc);
double UnboundBetaMoisture(double Wc);
// Its middle parameter holds the place of the stress of
// UnboundStrainRatioStress and is ignored.
double UnboundStrainRatioMoisture(double Wc, double ignoredStress, double Mr);

}  // namespace velmo
