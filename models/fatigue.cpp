#include "models/fatigue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

// Factor of thick asphalt (14.5 in and more) for top-down cracking.
constexpr double kThickTopDownFactor = 4.25531914893617;
constexpr double kThickTopDownFrom = 14.5;  // in

// Inverse of the top-down factor from 2.5 in up to the thick-layer value.
constexpr double TopDownCubic(double h) {
  return 0.729644 * h * h - 0.046908 * h * h * h - 0.635578 * h - 1.555892;
}

// Where the cubic falls to zero (14.45904 in): there the factor grows without
// bound, and from there to 14.5 in the cubic is negative, so its inverse would
// be a negative life and a negative damage.
constexpr double CubicRoot() {
  double h = 14.46;
  for (int i = 0; i < 8; ++i) {
    const double slope = 2.0 * 0.729644 * h - 3.0 * 0.046908 * h * h - 0.635578;
    h -= TopDownCubic(h) / slope;
  }
  return h;
}
constexpr double kCubicRoot = CubicRoot();

// Largest damage: a load whose life is too short to represent fails the layer
// at once, it does not do nothing.
constexpr double kLargestDamage = std::numeric_limits<double>::max();

double ThicknessFactor(double h, double z) {
  if (z > 0.5) return 1.0 / (0.000398 + 0.003602 / (1.0 + std::exp(11.02 - 3.49 * h)));
  if (h < 2.5) return 1.0 / (0.005169 * std::pow(h, 2.913059));
  if (h < kThickTopDownFrom) {
    const double cubic = TopDownCubic(h);
    if (cubic > 0.0) return 1.0 / cubic;
    // Only where the cubic gives no finite positive factor (14.45904 to
    // 14.5 in): its inverse runs on a straight line from 0 at the root to the
    // thick-layer value at 14.5 in, so the damage (proportional to it) is
    // continuous at both ends and never negative. The cubic as evaluated can
    // reach 0 a rounding or two before the root: there the line's distance
    // is 0, the factor infinite and the damage 0, never negative.
    const double beyondRoot = std::max(h - kCubicRoot, 0.0);
    return kThickTopDownFactor * (kThickTopDownFrom - kCubicRoot) / beyondRoot;
  }
  return kThickTopDownFactor;
}

// n / life, the damage of n repetitions. A life that underflows to 0 or a
// quotient beyond the largest double gives the largest damage.
double DamageOfRepetitions(double n, double life) {
  if (!(n > 0.0)) return 0.0;
  const double damage = n / life;
  if (std::isnan(damage)) return 0.0;
  return std::min(damage, kLargestDamage);
}

}  // namespace

AsphaltFatigueModel::AsphaltFatigueModel(double Va, double Vbe, double E, const double* k,
                                         double h, double z)
    : strainPower_(-3.291 * k[2]),
      stiffness_(std::pow(E, -0.854 * k[3])),
      threshold_(k[0]),
      belowTop_(z > 0.5) {
  const double Cf = ThicknessFactor(h, z);
  const double C = std::pow(10.0, 4.84 * (Vbe / (Va + Vbe) - 0.69));
  scale_ = 0.004325 * k[1] * Cf * C;
}

double AsphaltFatigueModel::Life(double eps) const {
  return scale_ * std::pow(-eps, strainPower_) * stiffness_;
}

double AsphaltFatigueModel::Damage(double eps, double n) const {
  const bool damaging = belowTop_ ? threshold_ > eps : eps < 0.0;
  if (!damaging || eps >= 0.0) return 0.0;
  return DamageOfRepetitions(n, Life(eps));
}

double AcFatigueLife(double Va, double Vbe, double E, double eps, const double* k, double h,
                     double z) {
  return AsphaltFatigueModel(Va, Vbe, E, k, h, z).Life(eps);
}

double AcFatigueDamage(double eps, double E, double n, double /*penetrationIndex*/, double Va,
                       double Vbe, double h, double z, const double* k) {
  if (eps >= 0.0) return 0.0;  // no life to form
  return AsphaltFatigueModel(Va, Vbe, E, k, h, z).Damage(eps, n);
}

double StabilizedFatigueDamage(double sigma, double n, double MR, const double* k) {
  if (sigma >= 0.0) return 0.0;
  const double tensile = -sigma;
  const double life = std::pow(10.0, (0.972 * k[1] - tensile / MR) / (0.0825 * k[2]));
  return DamageOfRepetitions(n, life);
}

double SumOfDamages(double total, double increment) {
  return std::min(total + increment, kLargestDamage);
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
  if (std::isnan(D)) return 0.0;
  return std::min(D, kLargestDamage);
}

namespace {

// The cracking that reaches the surface when the layer's damage grew evenly
// to D over m months: the cracking added in month i reflects through the
// overlay of H in for the m - i months left (none of the last month's), and
// each month adds 0.001. Summed in the model's order, oldest cracking first.
double ReflectedCrackingSum(double D, int m, double H, double h, const double* c) {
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
  return sum;
}

// The iteration stops where its sum lies within 1 % of the measured cracking.
constexpr double kCrackingMatch = 0.01;
constexpr int kCrackingIterations = 1000;

}  // namespace

double ExistingCrackDamage(double months, double selector, double FC, double H, double h,
                           const double* c, bool* converged) {
  if (converged) *converged = true;
  const int m = static_cast<int>(months);
  if (selector >= 0.999) return DamageFromFatigueCrack(FC, h, c);
  // The sum moves monotonically with the damage (older cracking has had
  // longer to reflect), from its value with no damage to its limit with an
  // unbounded one. Where no damage brings it within 1 % of FC, the iteration
  // would run on and give up with 1000, a layer taken as destroyed by a
  // cracking the model cannot reproduce: no cracking at all (the sum is at
  // least 0.001 a month), an age under two months (no term, or only the last
  // month's, which has not reflected yet), or more cracking than the overlay
  // lets through in the age. The measured cracking is then taken as the
  // layer's own and maps to damage directly.
  const double noDamage = ReflectedCrackingSum(0.0, m, H, h, c);
  const double unbounded = ReflectedCrackingSum(std::numeric_limits<double>::infinity(), m, H, h, c);
  const double least = std::min(noDamage, unbounded), most = std::max(noDamage, unbounded);
  if (!(least < (1.0 + kCrackingMatch) * FC && most > (1.0 - kCrackingMatch) * FC)) {
    return DamageFromFatigueCrack(FC, h, c);
  }
  // See the header on how little it takes to change the outcome for a thin
  // layer: the sum keeps the model's order.
  double D = 1.0;
  for (int r = 1;; ++r) {
    const double sum = ReflectedCrackingSum(D, m, H, h, c);
    D = D * std::sqrt(FC / sum);
    if (r > kCrackingIterations || !std::isfinite(D)) break;
    if (std::fabs(FC - sum) <= kCrackingMatch * FC) return D;
  }
  // The scaling assumes a sum that grows about as D^2; over a thin cracked
  // layer it grows far faster and the iteration overshoots back and forth.
  // The cracking is within reach, so the damage that meets it is found by
  // halving the interval that holds it.
  const bool growing = unbounded >= noDamage;
  auto shortOf = [&](double sum) { return (sum < FC) == growing; };  // more damage needed
  double low = 1.0, high = 1.0;
  if (shortOf(ReflectedCrackingSum(1.0, m, H, h, c))) {
    for (; shortOf(ReflectedCrackingSum(high, m, H, h, c)) && std::isfinite(2.0 * high); high *= 2.0)
      low = high;
  } else {
    for (; !shortOf(ReflectedCrackingSum(low, m, H, h, c)) && low > 0.0; low *= 0.5) high = low;
    // Not even the least damage falls short: the sum of no damage, within
    // reach, meets the cracking.
    if (low == 0.0) return 0.0;
  }
  for (int r = 0; r < kCrackingIterations; ++r) {
    const double middle = 0.5 * (low + high);
    const double sum = ReflectedCrackingSum(middle, m, H, h, c);
    if (std::fabs(FC - sum) <= kCrackingMatch * FC) return middle;
    if (middle <= low || middle >= high) break;
    (shortOf(sum) ? low : high) = middle;
  }
  if (converged) *converged = false;
  return 1000.0;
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
