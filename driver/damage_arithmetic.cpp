/*
 * Free functions without state that turn traffic counts, sublayer moduli and strains into the
 * values one damage evaluation needs. Each returns a plain number or array computed from the
 * records passed in.
 */
#include "driver/damage_arithmetic.h"

#include <cmath>

#include "driver/step_responses.h"
#include "response/depths.h"

namespace velmo {

namespace {

// Multiplying ln(e1 / e2) by this turns it into a decay rate per inch over the gap between the two
// strain points.
constexpr double kInverseDepthGap = 1.0 / kSecondPointSpacing;
// The smallest decay rate taken as one (1/in), and the rate taken instead.
constexpr double kSmallestDecay = 0.000001;
constexpr double kDefaultDecay = 0.04;

}  // namespace

double MonthLoadCount(const Traffic_Input& traffic, int t, int analysisMonth, int b) {
  return traffic.axleLoadCounts[t][analysisMonth - 1][b];
}

double FatigueEvaluationsPerMonth(int subPeriods) { return 5.0 * subPeriods; }

double RuttingEvaluationsPerMonth(int subPeriods, int wanderSteps) {
  // Example: 2 sub-periods with 3 wander steps give 5 x 2 x 4 = 40 evaluations.
  return 5.0 * subPeriods * (wanderSteps + 1);
}

double BinRepetitions(double repetitionFactor, double monthCount, double evaluationsPerMonth) {
  return repetitionFactor * monthCount / evaluationsPerMonth;
}

double BinLoadScale(const TrafficSummary& summary, int t, int b) {
  // Example: a bin load of 18000 on 4 tires with a tire load of 4500 gives a scale of 1.0.
  return summary.binLoad[t][b] / (summary.tireCount[t] * summary.tireLoad);
}

double FatigueEquivalentDepth(const PavementStructure& a, double referenceModulus, double z) {
  double zEq = 0.0;
  if (z > 0.0) {
    double D = 0.0;
    // The test runs on the sublayer's top, so a z inside a sublayer counts that sublayer whole. A
    // z exactly at a boundary stops before the sublayer beneath it.
    for (int k = 0; k < a.nSublayers && D < z; ++k) {
      zEq += a.sublayerThickness[k] * EquivalentFactor(a.sublayerModulus[k], referenceModulus);
      D += a.sublayerThickness[k];
    }
  }
  return zEq;
}

std::array<double, kMaxSublayers> RutEquivalentDepths(const PavementStructure& a,
                                                      double referenceModulus) {
  std::array<double, kMaxSublayers> depth{};
  const int n = a.nSublayers;
  double zEq = 0.0;
  for (int k = 0; k < n; ++k) {
    const double fk = EquivalentFactor(a.sublayerModulus[k], referenceModulus);
    if (k == 0) {
      zEq = 0.5 * a.sublayerThickness[0] * fk;
    } else {
      const double fPrev = EquivalentFactor(a.sublayerModulus[k - 1], referenceModulus);
      // Each step adds the lower half of the previous sublayer, then the upper half of this one
      // unless it is last. Example: thicknesses 4, 6, 8 with factor 1 give depths 2, 7, 10.
      zEq += 0.5 * a.sublayerThickness[k - 1] * fPrev;
      if (k < n - 1) zEq += 0.5 * a.sublayerThickness[k] * fk;
    }
    depth[k] = zEq;
  }
  return depth;
}

int ThermalStatisticAt(double z) {
  for (int s = 0; s < 2; ++s)
    if (z == kThermalStrainDepths[s]) return s;
  return -1;
}

double DecayingStrainRut(double e1, double e2, double e0, double h) {
  double K = std::log(e1 / e2) * kInverseDepthGap;
  // Equal strains give no decay, two zero strains no rate at all.
  if (!(K >= kSmallestDecay)) K = kDefaultDecay;
  // Example: e1 = 0.002, e2 = 0.001, e0 = 0 and h = 12 give K = ln 2 / 6 ≈ 0.1155 and a rut of (1
  // - 0.25) x 0.002 / 0.1155 ≈ 0.013 in.
  return (1.0 - std::exp(-K * h)) * (e1 - e0) / K;
}

}  // namespace velmo
