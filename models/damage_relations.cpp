/*
 * Closed-form links between stiffness and damage for asphalt and cement-treated layers, each
 * modulus sigmoid paired with an inverse that solves the same sigmoid for damage. The inverses
 * share StiffnessRatio, which saturates instead of dividing by a zero or negative remaining
 * stiffness.
 */
#include "models/damage_relations.h"

#include <algorithm>
#include <cmath>

namespace velmo {
namespace {

// Largest ratio of lost to remaining stiffness, (E0 - E) / (E - Emin), that a
// double can tell from a modulus sitting on its lower bound.
constexpr double kMaxStiffnessRatio = 1e15;

// (E0 - E) / (E - Emin) for Emin < E < E0, saturated at the lower bound.
double StiffnessRatio(double e0, double eMin, double e) {
  const double remaining = e - eMin;
  const double lost = e0 - e;
  if (remaining <= 0.0 || lost >= kMaxStiffnessRatio * remaining) return kMaxStiffnessRatio;
  return lost / remaining;
}

}  // namespace

double AcDamagedModulus(double e0, double d, double damage) {
  const double eMin = std::pow(10.0, d);
  if (damage <= 0.0) return e0;
  return eMin + (e0 - eMin) / (1.0 + std::exp(5.0 * std::log10(damage) - 0.3));
}

double AcDamageFromModulus(double e0, double e, double d) {
  if (e >= e0) return 0.0;
  const double ratio = StiffnessRatio(e0, std::exp(2.302585 * d), e);
  // Solving 1 + exp(5 log10 D - 0.3) = ratio gives D = 10^((ln ratio + 0.3) / 5); the two
  // constants are ln 10 / 5 and 0.3 ln 10 / 5, and 2.302585 d is ln 10 times d.
  return std::exp(0.460517 * std::log(ratio) + 0.1381551);
}

double AcModulusFromCracking(double e0, double d, double fc, double h) {
  constexpr double kFullCracking = 6000.0;
  const double eMin = std::pow(10.0, d);
  if (fc <= 0.0) return e0;
  if (fc >= kFullCracking) return eMin;
  const double c2 = -2.40874 - 39.748 * std::pow(1.0 + h, -2.856);
  // Inverse of the cracking transfer with C1 = C2 = 1. For example, fc = 3000 makes the log 0, so
  // the exponent is 2 and the damage is 10^2 / 100 = 1.
  const double damage = std::pow(10.0, (std::log(kFullCracking / fc - 1.0) + 2.0 * c2) / c2) / 100.0;
  return eMin + (e0 - eMin) / (1.0 + std::exp(5.0 * std::log10(damage) - 0.3));
}

double AcPoissonRatio(double e, double a, double b) {
  if (a == 0.0) a = -1.63;
  if (b == 0.0) b = 3.845e-6;
  return 0.15 + 0.35 / (1.0 + std::exp(a + b * e));
}

double CtbDamagedModulus(double e0, double eMin, double damage) {
  return eMin + (e0 - eMin) / (1.0 + std::exp(14.0 * damage - 4.0));
}

double CtbDamageFromModulus(double e0, double eMin, double e) {
  if (e >= e0) return 0.0;
  // Solves exp(14 D - 4) = ratio, so D = (ln ratio + 4) / 14.
  const double damage =
      std::log(StiffnessRatio(e0, eMin, e)) * 0.07142857142857142 + 0.2857142857142857;
  return std::max(0.0, damage);
}

double CtbDamageFromModulusAlt(double e, double e0, double eMin) {
  if (e >= e0) return 0.0;
  const double damage = 0.25 * std::log(StiffnessRatio(e0, eMin, e)) + 1.25;
  return std::max(0.0, damage);
}

}  // namespace velmo
