#include "models/fatigue.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Factor of thick asphalt for top-down cracking.
constexpr double kThickTopDownFactor = 4.25531914893617;

double ThicknessFactor(double h, double z) {
  if (z > 0.5) return 1.0 / (0.000398 + 0.003602 / (1.0 + std::exp(11.02 - 3.49 * h)));
  if (h < 2.5) return 1.0 / (0.005169 * std::pow(h, 2.913059));
  if (h < 14.5) {
    const double cubic = 0.729644 * h * h - 0.046908 * h * h * h - 0.635578 * h - 1.555892;
    // The cubic falls to zero near 14.459 in and is negative up to 14.5 in:
    // where its inverse would exceed the thick-layer factor, use that factor,
    // so the factor stays continuous and positive.
    if (cubic <= 1.0 / kThickTopDownFactor) return kThickTopDownFactor;
    return 1.0 / cubic;
  }
  return kThickTopDownFactor;
}

double Finite(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

double AcFatigueLife(double Va, double Vbe, double E, double eps, const double* k, double h,
                     double z) {
  const double Cf = ThicknessFactor(h, z);
  const double C = std::pow(10.0, 4.84 * (Vbe / (Va + Vbe) - 0.69));
  return 0.004325 * k[1] * Cf * C * std::pow(-eps, -3.291 * k[2]) * std::pow(E, -0.854 * k[3]);
}

double AcFatigueDamage(double eps, double E, double n, double /*penetrationIndex*/, double Va,
                       double Vbe, double h, double z, const double* k) {
  const bool damaging = z > 0.5 ? k[0] > eps : eps < 0.0;
  if (!damaging || eps >= 0.0) return 0.0;
  return Finite(n / AcFatigueLife(Va, Vbe, E, eps, k, h, z), 0.0);
}

double StabilizedFatigueDamage(double sigma, double n, double MR, const double* k) {
  if (sigma >= 0.0) return 0.0;
  const double tensile = -sigma;
  const double life = std::pow(10.0, (0.972 * k[1] - tensile / MR) / (0.0825 * k[2]));
  return Finite(n / life, 0.0);
}

double AxleGroupRepetitions(double z, int nAxles, double a, double s) {
  if (nAxles == 1) return 1.0;
  const double a0 = s / 2.0 - a;
  if (z <= a0) return nAxles;
  const double z2 = 2.0 * s * (nAxles - 1);
  if (z >= z2) return 1.0;
  const double kk = std::log10(1.0 / nAxles) / std::log10(z2 / a0);
  return std::pow(10.0, std::log10(static_cast<double>(nAxles)) - kk * std::log10(a0) +
                            kk * std::log10(z));
}

double FatigueCrackFromDamageCal(double D, double C1, double C2, double C4, double h) {
  const double C2p = -2.40874 - 39.748 * std::pow(1.0 + h, -2.856);
  const double C1p = -2.0 * C2p;
  const double slope = C2 * C2p;
  // log10(100 D) falls without bound as D goes to 0: take the limit.
  if (D <= 0.0) {
    if (slope < 0.0) return 0.0;
    if (slope > 0.0) return C4;
    return C4 / (1.0 + std::exp(C1 * C1p));
  }
  return C4 / (1.0 + std::exp(C1 * C1p + slope * std::log10(100.0 * D)));
}

double DamageFromFatigueCrack(double FC, double h, const double* c) {
  const double C1 = c[0], C2 = c[1], C4 = c[3];
  if (FC <= 0.0) return 0.0;
  // Cracking at or above the cap corresponds to unbounded damage: take the
  // damage of cracking just below the cap.
  const double capped = std::min(FC, C4 * (1.0 - 1e-9));
  const double C2p = -2.40874 - 39.748 * std::pow(1.0 + h, -2.856);
  const double D =
      std::pow(10.0, (std::log(C4 / capped - 1.0) + 2.0 * C1 * C2p) / (C2 * C2p)) / 100.0;
  return Finite(D, 0.0);
}

double ExistingCrackDamage(double months, double selector, double FC, double H, double h,
                           const double* c, bool* converged) {
  if (converged) *converged = true;
  const int m = static_cast<int>(months);
  if (selector >= 0.999) return DamageFromFatigueCrack(FC, h, c);
  // No cracking means no damage; an age under one month leaves no time for
  // growth through the overlay, so the cracking maps to damage directly.
  if (FC == 0.0) return 0.0;
  if (m < 1) return DamageFromFatigueCrack(FC, h, c);
  double D = 1.0;
  for (int r = 1;; ++r) {
    const double step = D / m;
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) {
      const double g = i == m ? 0.0
                              : 100.0 / (1.0 + std::exp(3.5 + 0.75 * H +
                                                        (-0.688584 - 3.373018 * std::pow(H, -0.915469)) *
                                                            (m - i) / 12.0));
      const double upper = FatigueCrackFromDamageCal(i * step, c[0], c[1], c[3], h);
      const double lower =
          i == 1 ? 0.0 : FatigueCrackFromDamageCal((i - 1) * step, c[0], c[1], c[3], h);
      sum = sum + (i == 1 ? upper : upper - lower) * g / 100.0 + 0.001;
    }
    D = D * std::sqrt(FC / sum);
    if (r > 1000 || !std::isfinite(D)) {
      if (converged) *converged = false;
      return 1000.0;
    }
    if (std::fabs(FC - sum) <= 0.01 * FC) return D;
  }
}

double FatigueCrackFromDamage(double D, double h, const double* c) {
  return FatigueCrackFromDamageCal(D, c[0], c[1], c[3], h);
}

double ReflectiveCrackGrowth(double H, int t) {
  return 100.0 /
         (1.0 + std::exp(3.5 + 0.75 * H + (-0.688584 - 3.373018 * std::pow(H, -0.915469)) * t / 12.0));
}

double RepetitionExponent(double a, double s, int nAxles) {
  return std::log10(1.0 / nAxles) / std::log10(2.0 * s * (nAxles - 1) / (s / 2.0 - a));
}

double RepetitionIntercept(int nAxles, double kk, double s, double a) {
  return std::log10(static_cast<double>(nAxles)) - kk * std::log10(s / 2.0 - a);
}

double FatigueThicknessFactor(double h, double E) {
  return 1.0 + (13909.0 * std::pow(E, -0.4) - 1.0) / (1.0 + std::exp(1.354 * h - 5.408));
}

double FatigueLifeConstantStrain(double h, double eps, double E, double PI, double Vb,
                                 const double* k) {
  const double M = 0.0252 * PI - 0.00126 * PI * Vb + 0.00673 * Vb - 0.0167;
  return std::pow(M, 5.0) * FatigueThicknessFactor(h, E) * k[1] * std::pow(-eps, -5.0 * k[2]) *
         std::pow(E, -1.4 * k[3]);
}

double FatigueLifeConstantStress(double PI, double Vb, double eps, double E, const double* k) {
  return std::pow(0.17 * PI - 0.0085 * PI * Vb + 0.0454 * Vb - 0.112, 5.0) * k[1] *
         std::pow(-eps, -5.0 * k[2]) * std::pow(E, -1.8 * k[3]);
}

double FatigueLifeConstantStrainRaw(double PI, double Vb, double eps, double E) {
  return std::pow(eps, -5.0) * (0.0252 * PI - 0.00126 * PI * Vb + 0.00673 * Vb - 0.0167) *
         std::pow(E, -1.4);
}

double PowerLawFive(double x1, double x2, double x3, double x4, double x5) {
  if (x2 <= 0.0) x2 = 0.1;
  return 100788.0 * std::pow(x1, -1.6801) * std::pow(x2, -0.1502) * std::pow(x3, 0.2179) *
         std::pow(x4, -3.6444) * std::pow(x5, -0.9421);
}

double SumFiveTerms(double a, double b, double c, double d, double doubled) {
  return a + b + c + d + 2.0 * doubled;
}

double SpanBetween(double lowerA, double lowerB, double upperA, double upperB,
                   double lowerOffset) {
  return (upperA + upperB) - (std::min(lowerA, lowerB) + lowerOffset);
}

double MarginAboveMinimum(double lowerA, double lowerB, double value) {
  return std::max(0.0, value - std::min(lowerA, lowerB));
}

double ReturnZero() { return 0.0; }

}  // namespace velmo
