/*
 * Computes plastic strain of asphalt and unbound sublayers by strain hardening. AsphaltRutModel
 * and UnboundRutModel fold a step's temperature, depth, moisture, modulus and calibration into a
 * few constants once, and their Increment turns the plastic strain so far into past repetitions,
 * adds this step's, and evaluates the strain at the total. The entry points AcRut* and
 * UnboundRutting* build a model per call and forward to it, so both paths share one arithmetic.
 * The Scaled, Exp and Multi forms repeat the same three steps as free functions, and the closing
 * regressions are single closed-form expressions.
 */
#include "models/rutting.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Thickness is capped at 14 in. For h = 4: C1 = -9.0572 and C2 = 20.7708, so z = 1 gives kz =
// 11.7136 * 0.328196 = 3.844, while z = 0 gives a negative kz that falls to the floor below.
double AsphaltDepthFactor(double z, double h) {
  const double hc = std::min(h, 14.0);
  const double C1 = -0.1039 * hc * hc + 2.4868 * hc - 17.342;
  const double C2 = 0.0172 * hc * hc - 1.7331 * hc + 27.428;
  const double kz = (C1 + C2 * z) * std::pow(0.328196, z);
  // The positive floor keeps log(k[1] kz) in the constructor finite whenever k[1] is positive.
  return kz <= 0.0 ? 1e-10 : kz;
}

// A NaN fails both comparisons and passes through, so Harden can reject it.
double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Strain hardening: the old value when the new one is not a number.
double Harden(double oldStrain, double newStrain) {
  // Infinities are rejected as well as NaN; otherwise the larger value wins, so plastic strain
  // never decreases.
  if (!std::isfinite(newStrain)) return oldStrain;
  return std::max(oldStrain, newStrain);
}

// The material constants of an unbound layer from its moisture and modulus.
struct UnboundMaterial {
  double beta, rho, R;
};

UnboundMaterial UnboundMaterialConstants(double specificGravity, double Mr, double Wc, double GWT,
                                         double gammaRatio, int form) {
  // Saturation water content, percent: Gs 2.65 with gammaRatio 2.0 gives 100 * 0.325 / 2.65 =
  // 12.26.
  const double Wsat = 100.0 * (specificGravity / gammaRatio - 1.0) / specificGravity;
  double water = Wc;
  // Form 0 takes Wc as given. Any other form derives water from Mr: Mr = 2555 gives cbr = 1 and
  // water = 51.712 for any GWT, before the saturation cap.
  if (form != 0) {
    const double cbr = std::pow(Mr / 2555.0, 1.5625);
    water = 51.712 * std::pow(cbr, -0.3586 * std::pow(GWT, 0.1192));
  }
  water = std::min(water, Wsat);
  const double beta = std::pow(10.0, -0.61119 - 0.017638 * water);
  const double C0 = std::log(0.0075);
  // C0 is negative and 1 - 1e9^beta is negative for positive beta, so the base of the power is
  // positive.
  const double rho = 1e9 * std::pow(C0 / (1.0 - std::pow(1e9, beta)), 1.0 / beta);
  double R = (0.15 * std::exp(std::pow(rho, beta)) + 20.0 * std::exp(std::pow(rho / 1e9, beta))) / 2.0;
  // The floor keeps k1R at least k[1], the plastic strain ratio at infinite repetitions.
  if (R < 1.0) R = 1.0;
  return {beta, rho, R};
}

// Keeps ln T and log T at or above zero for temperatures at or below 1 deg F.
double AtLeastOne(double T) { return T <= 1.0 ? 1.0 : T; }

}  // namespace

// Each constant is a whole subexpression of the model as written, so every
// load's arithmetic is the written one, operation for operation.
AsphaltRutModel::AsphaltRutModel(double T, double z, const double* k, double h) {
  T = AtLeastOne(T);
  const double kz = AsphaltDepthFactor(z, h);
  k1_ = k[1];
  k3_ = k[3];
  // lnScale_ and lnTemperature_ serve EquivalentRepetitions; logBase_ and logWeight_ serve
  // StrainAt.
  lnScale_ = 2.5039437 * std::log(k[1] * kz);
  lnTemperature_ = 4.3418383955 * k[2] * std::log(T);
  logBase_ = std::log10(k[1] * kz) - 3.15552 + 1.734 * k[2] * std::log10(T);
  logWeight_ = 0.39937 * k[3];
}

// Strain ratio is epsR times 10^(logBase_ + logWeight_ log N), limited to 0..1.
double AsphaltRutModel::StrainAt(double epsR, double N) const {
  return Clamp01(epsR * std::pow(10.0, logBase_ + logWeight_ * std::log10(N)));
}

double AsphaltRutModel::EquivalentRepetitions(double epsP, double epsR, double n) const {
  if (epsP == 0.0 || epsR <= 0.0) return n;
  // Q is ln N for the N at which StrainAt would return epsP, solved from the same terms.
  double Q = (2.5039437 * std::log(epsP / epsR) + 18.19328771 - lnScale_ - lnTemperature_) / k3_;
  // The floor makes the past repetitions at least exp(0) = 1, so any nonzero plastic strain counts
  // as one repetition.
  if (Q <= 0.0) Q = 0.0;
  return std::exp(Q) + n;
}

double AsphaltRutModel::Increment(double epsP, double epsR, double n) const {
  if (epsR <= 0.0 || n <= 0.0) return epsP;
  if (k1_ <= 0.0 || k3_ == 0.0) return epsP;  // no model without these coefficients
  // Past repetitions plus n, the strain at that total, then hardening against epsP.
  return Harden(epsP, StrainAt(epsR, EquivalentRepetitions(epsP, epsR, n)));
}

UnboundRutModel::UnboundRutModel(double specificGravity, double Mr, double Wc, const double* k,
                                 double GWT, double gammaRatio, int form) {
  const UnboundMaterial material =
      UnboundMaterialConstants(specificGravity, Mr, Wc, GWT, gammaRatio, form);
  beta_ = material.beta;
  inverseBeta_ = 1.0 / material.beta;
  rho_ = material.rho;
  k1R_ = k[1] * material.R;
  k2_ = k[2];
  k2rho_ = k[2] * material.rho;
  // Stiff layers are flagged here; Increment then returns epsP unchanged.
  stiff_ = Mr > 400000.0;
}

double UnboundRutModel::Increment(double epsP, double epsV, double N) const {
  if (epsV <= 0.0 || N <= 0.0) return epsP;
  double N0 = 0.0;
  // Zero plastic strain means no past repetitions, N0 = 0.
  if (epsP > 0.0) {
    double w = epsP / (k1R_ * epsV);
    // Caps w below 1 so -log w stays positive and N0 finite when epsP reaches or passes the
    // asymptote k1R epsV.
    if (w >= 1.0) w = 0.9999;
    N0 = rho_ / std::pow(-std::log(w) / k2_, inverseBeta_);
  }
  // When past repetitions exceed this step's by more than 1e20, the step cannot change the strain.
  if (N0 > 1e20 * N) return epsP;
  if (stiff_) return epsP;
  const double next = k1R_ * epsV * std::exp(-std::pow(k2rho_ / (N0 + N), beta_));
  return Harden(epsP, next);
}

double AcRutStrainRatio(double epsR, double T, double N, const double* k, double z, double h) {
  return AsphaltRutModel(T, z, k, h).StrainAt(epsR, N);
}

double AcRutEquivalentRepetitions(double epsP, double epsR, double T, double n, const double* k,
                                  double z, double h) {
  // The guard repeats the model's own so the trivial case builds no model.
  if (epsP == 0.0 || epsR <= 0.0) return n;
  return AsphaltRutModel(T, z, k, h).EquivalentRepetitions(epsP, epsR, n);
}

// The unnamed int parameters are quintile, sublayer and location, unused.
double AcRutIncrement(double epsP, double epsR, double n, int, double T, double z, int, int,
                      const double* k, double h) {
  if (epsR <= 0.0 || n <= 0.0) return epsP;
  return AsphaltRutModel(T, z, k, h).Increment(epsP, epsR, n);
}

double UnboundRuttingBase(double, double, double, double, double, double N, double Mr, double Wc,
                          double epsV, double epsP, const double* k, double GWT,
                          double gammaRatio, int form) {
  if (epsV <= 0.0 || N <= 0.0) return epsP;
  // The first five unnamed parameters are the step's stresses, unused.
  return UnboundRutModel(kBaseSpecificGravity, Mr, Wc, k, GWT, gammaRatio, form)
      .Increment(epsP, epsV, N);
}

double UnboundRuttingSubgrade(double, double, double, double, double, double N, double Mr,
                              double Wc, double epsV, double epsP, const double* k, double GWT,
                              double gammaRatio, int form) {
  if (epsV <= 0.0 || N <= 0.0) return epsP;
  return UnboundRutModel(kSubgradeSpecificGravity, Mr, Wc, k, GWT, gammaRatio, form)
      .Increment(epsP, epsV, N);
}

double AcRutStrainScaled(double, double epsR, double N, const double* k, double, double,
                         double X) {
  // log N - 3 - log X equals log10(N / (1000 X)).
  return Clamp01(epsR * std::pow(10.0, k[2] * (std::log10(N) - 3.0 - std::log10(X)) +
                                           std::log10(k[1])));
}

double AcRutRepetitionsScaled(double epsP, double, double epsR, double n, const double* k, double,
                              double, double X) {
  if (epsP == 0.0 || epsR <= 0.0) return n;
  // Inverse of AcRutStrainScaled in natural logs; the max gives at least one past repetition.
  return std::exp(std::max(0.0, (std::log(epsP / epsR) - std::log(k[1])) / k[2] + 6.907755 +
                                    std::log(X))) +
         n;
}

double AcRutIncrementScaled(double epsP, double epsR, double n, const double* k, double X) {
  if (epsR <= 0.0 || n <= 0.0) return epsP;
  const double N = AcRutRepetitionsScaled(epsP, 0.0, epsR, n, k, 0.0, 0.0, X);
  return Harden(epsP, AcRutStrainScaled(0.0, epsR, N, k, 0.0, 0.0, X));
}

double AcRutStrainExp(double, double epsR, double y, double N, const double* k) {
  return Clamp01(epsR * std::exp(std::log(k[1]) + k[2] * y + k[3] * std::log(N)));
}

double AcRutRepetitionsExp(double epsP, double, double epsR, double y, double n, const double* k) {
  if (epsP == 0.0 || epsR <= 0.0) return n;
  // Inverse of AcRutStrainExp: ln N = (ln(epsP / epsR) - ln k[1] - k[2] y) / k[3].
  return std::exp(std::max(0.0, (std::log(epsP / epsR) - std::log(k[1]) - k[2] * y) / k[3])) + n;
}

double AcRutIncrementExp(double epsP, double epsR, double y, double n, const double* k) {
  if (epsR <= 0.0 || n <= 0.0) return epsP;
  const double N = AcRutRepetitionsExp(epsP, 0.0, epsR, y, n, k);
  return Harden(epsP, AcRutStrainExp(0.0, epsR, y, N, k));
}

double AcRutStrainMulti(double epsR, double T, double A, double N, const double* k, double,
                        double, double factor5, double factor6, double factor7) {
  if (T <= 1.0) T = 1.0;
  return Clamp01(epsR * std::pow(10.0, k[1] + k[2] * std::log10(N) + k[3] * std::log10(T) +
                                           k[4] * std::log10(A) + k[5] * std::log10(factor5) +
                                           k[6] * std::log10(factor6) +
                                           k[7] * std::log10(factor7)));
}

double AcRutRepetitionsMulti(double epsP, double epsR, double T, double A, double n,
                             const double* k, double, double, double factor5, double factor6,
                             double factor7) {
  // A not positive is rejected before log10(A) is taken.
  if (epsP == 0.0 || epsR <= 0.0 || A <= 0.0) return n;
  if (T <= 1.0) T = 1.0;
  const double logN = (std::log10(epsP / epsR) - k[1] - k[3] * std::log10(T) -
                       k[4] * std::log10(A) - k[5] * std::log10(factor5) -
                       k[6] * std::log10(factor6) - k[7] * std::log10(factor7)) /
                      k[2];
  // Inverse of AcRutStrainMulti in base 10; the max gives at least one past repetition.
  return std::pow(10.0, std::max(0.0, logN)) + n;
}

double AcRutIncrementMulti(double epsP, double epsR, double T, double A, double n,
                           const double* k, double factor5, double factor6, double factor7) {
  if (epsR <= 0.0 || n <= 0.0 || A <= 0.0) return epsP;
  const double N =
      AcRutRepetitionsMulti(epsP, epsR, T, A, n, k, 0.0, 0.0, factor5, factor6, factor7);
  return Harden(epsP, AcRutStrainMulti(epsR, T, A, N, k, 0.0, 0.0, factor5, factor6, factor7));
}

double PowerLawSeven(double scale, double x2, double x3, double x4, double x5, double x6,
                     double x7) {
  if (x4 <= 0.0) x4 = 0.1;
  return 8.9e-10 * scale * std::pow(x2, 0.4927) * std::pow(x3, 2.9908) * std::pow(x4, 0.2976) *
         std::pow(x5, -0.0551) * std::pow(x6, 2.351) * std::pow(x7, 1.1363);
}

double LogLawSeven(double reference, double value, double x3, double x4, double x5, double x6,
                   double x7) {
  // Checked first so the logarithm of value / reference is taken only for positive value.
  if (value <= 0.0) return 0.0;
  if (x4 <= 0.0) x4 = 0.1;
  return std::exp(34.2236 + 2.3315 * std::log(value / reference) - 6.0378 * std::log(x3) -
                  0.25391 * std::log(x4) + 0.00093262 * std::log(x5) - 2.3448 * std::log(x6) -
                  1.2154 * std::log(x7));
}

double UnboundRhoStress(double Wc, double p, double Mr) {
  // Each unbound regression is 10 raised to a polynomial, so any finite input gives a positive
  // result.
  return std::pow(10.0, 2.5932274 + 0.2927267 * Wc + 8.483e-5 * p * p - 0.0004282 * Wc * Wc * p -
                            9.9e-6 * Mr);
}

double UnboundBetaStress(double Wc, double p, double Mr) {
  return std::pow(10.0, -0.891805 + 0.0312982 * Wc + 0.00180888 * p - 1.9738e-6 * Mr);
}

double UnboundStrainRatioStress(double Wc, double p, double Mr) {
  return std::pow(10.0, 0.855116 - 0.06735 * Wc + 0.003349 * p + 1.99e-6 * Mr);
}

double UnboundRhoMoisture(double Wc) { return std::pow(10.0, 0.622685 + 0.541524 * Wc); }

// Same expression as beta in UnboundMaterialConstants.
double UnboundBetaMoisture(double Wc) { return std::pow(10.0, -0.61119 - 0.017638 * Wc); }

double UnboundStrainRatioMoisture(double Wc, double, double Mr) {
  return std::pow(10.0, 0.74168 + 0.08109 * Wc - 1.2157e-5 * Mr);
}

}  // namespace velmo
