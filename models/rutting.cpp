#include "models/rutting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmo {

namespace {

double AsphaltDepthFactor(double z, double h) {
  const double hc = std::min(h, 14.0);
  const double C1 = -0.1039 * hc * hc + 2.4868 * hc - 17.342;
  const double C2 = 0.0172 * hc * hc - 1.7331 * hc + 27.428;
  const double kz = (C1 + C2 * z) * std::pow(0.328196, z);
  return kz <= 0.0 ? 1e-10 : kz;
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Strain hardening: the old value when the new one is not a number.
double Harden(double oldStrain, double newStrain) {
  if (!std::isfinite(newStrain)) return oldStrain;
  return std::max(oldStrain, newStrain);
}

// The material constants of an unbound layer: they depend on its moisture
// and modulus only, which hold for every wander offset and load bin of a
// step, so the last ones are kept (the same values, computed once).
struct UnboundMaterial {
  double beta, rho, R;
};

UnboundMaterial UnboundMaterialConstants(double specificGravity, double Mr, double Wc, double GWT,
                                         double gammaRatio, int form) {
  const double Wsat = 100.0 * (specificGravity / gammaRatio - 1.0) / specificGravity;
  double water = Wc;
  if (form != 0) {
    const double cbr = std::pow(Mr / 2555.0, 1.5625);
    water = 51.712 * std::pow(cbr, -0.3586 * std::pow(GWT, 0.1192));
  }
  water = std::min(water, Wsat);
  const double beta = std::pow(10.0, -0.61119 - 0.017638 * water);
  const double C0 = std::log(0.0075);
  const double rho = 1e9 * std::pow(C0 / (1.0 - std::pow(1e9, beta)), 1.0 / beta);
  double R = (0.15 * std::exp(std::pow(rho, beta)) + 20.0 * std::exp(std::pow(rho / 1e9, beta))) / 2.0;
  if (R < 1.0) R = 1.0;
  return {beta, rho, R};
}

const UnboundMaterial& LastUnboundMaterial(double specificGravity, double Mr, double Wc,
                                           double GWT, double gammaRatio, int form) {
  struct Last {
    double inputs[5];
    int form = -1;
    UnboundMaterial material;
  };
  thread_local Last last;
  const double inputs[5] = {specificGravity, Mr, Wc, GWT, gammaRatio};
  if (form != last.form || std::memcmp(inputs, last.inputs, sizeof inputs) != 0) {
    last.material = UnboundMaterialConstants(specificGravity, Mr, Wc, GWT, gammaRatio, form);
    std::memcpy(last.inputs, inputs, sizeof inputs);
    last.form = form;
  }
  return last.material;
}

double UnboundRutting(double specificGravity, double N, double Mr, double Wc, double epsV,
                      double epsP, const double* k, double GWT, double gammaRatio, int form) {
  if (epsV <= 0.0 || N <= 0.0) return epsP;
  const UnboundMaterial& material =
      LastUnboundMaterial(specificGravity, Mr, Wc, GWT, gammaRatio, form);
  const double beta = material.beta, rho = material.rho, R = material.R;
  double N0 = 0.0;
  if (epsP > 0.0) {
    double w = epsP / (k[1] * R * epsV);
    if (w >= 1.0) w = 0.9999;
    N0 = rho / std::pow(-std::log(w) / k[2], 1.0 / beta);
  }
  if (N0 > 1e20 * N) return epsP;
  if (Mr > 400000.0) return epsP;
  const double next = k[1] * R * epsV * std::exp(-std::pow(k[2] * rho / (N0 + N), beta));
  return Harden(epsP, next);
}

}  // namespace

double AcRutStrainRatio(double epsR, double T, double N, const double* k, double z, double h) {
  if (T <= 1.0) T = 1.0;
  const double kz = AsphaltDepthFactor(z, h);
  const double logRatio = std::log10(k[1] * kz) - 3.15552 + 1.734 * k[2] * std::log10(T) +
                          0.39937 * k[3] * std::log10(N);
  return Clamp01(epsR * std::pow(10.0, logRatio));
}

double AcRutEquivalentRepetitions(double epsP, double epsR, double T, double n, const double* k,
                                  double z, double h) {
  if (epsP == 0.0 || epsR <= 0.0) return n;
  if (T <= 1.0) T = 1.0;
  const double kz = AsphaltDepthFactor(z, h);
  double Q = (2.5039437 * std::log(epsP / epsR) + 18.19328771 - 2.5039437 * std::log(k[1] * kz) -
              4.3418383955 * k[2] * std::log(T)) /
             k[3];
  if (Q <= 0.0) Q = 0.0;
  return std::exp(Q) + n;
}

double AcRutIncrement(double epsP, double epsR, double n, int, double T, double z, int, int,
                      const double* k, double h) {
  if (epsR <= 0.0 || n <= 0.0) return epsP;
  if (k[1] <= 0.0 || k[3] == 0.0) return epsP;  // no model without these coefficients
  const double N = AcRutEquivalentRepetitions(epsP, epsR, T, n, k, z, h);
  return Harden(epsP, AcRutStrainRatio(epsR, T, N, k, z, h));
}

double UnboundRuttingBase(double, double, double, double, double, double N, double Mr, double Wc,
                          double epsV, double epsP, const double* k, double GWT,
                          double gammaRatio, int form) {
  return UnboundRutting(2.65, N, Mr, Wc, epsV, epsP, k, GWT, gammaRatio, form);
}

double UnboundRuttingSubgrade(double, double, double, double, double, double N, double Mr,
                              double Wc, double epsV, double epsP, const double* k, double GWT,
                              double gammaRatio, int form) {
  return UnboundRutting(2.75, N, Mr, Wc, epsV, epsP, k, GWT, gammaRatio, form);
}

double AcRutStrainScaled(double, double epsR, double N, const double* k, double, double,
                         double X) {
  return Clamp01(epsR * std::pow(10.0, k[2] * (std::log10(N) - 3.0 - std::log10(X)) +
                                           std::log10(k[1])));
}

double AcRutRepetitionsScaled(double epsP, double, double epsR, double n, const double* k, double,
                              double, double X) {
  if (epsP == 0.0 || epsR <= 0.0) return n;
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
  if (epsP == 0.0 || epsR <= 0.0 || A <= 0.0) return n;
  if (T <= 1.0) T = 1.0;
  const double logN = (std::log10(epsP / epsR) - k[1] - k[3] * std::log10(T) -
                       k[4] * std::log10(A) - k[5] * std::log10(factor5) -
                       k[6] * std::log10(factor6) - k[7] * std::log10(factor7)) /
                      k[2];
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
  if (value <= 0.0) return 0.0;
  if (x4 <= 0.0) x4 = 0.1;
  return std::exp(34.2236 + 2.3315 * std::log(value / reference) - 6.0378 * std::log(x3) -
                  0.25391 * std::log(x4) + 0.00093262 * std::log(x5) - 2.3448 * std::log(x6) -
                  1.2154 * std::log(x7));
}

double UnboundRhoStress(double Wc, double p, double Mr) {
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

double UnboundBetaMoisture(double Wc) { return std::pow(10.0, -0.61119 - 0.017638 * Wc); }

double UnboundStrainRatioMoisture(double Wc, double, double Mr) {
  return std::pow(10.0, 0.74168 + 0.08109 * Wc - 1.2157e-5 * Mr);
}

}  // namespace velmo
