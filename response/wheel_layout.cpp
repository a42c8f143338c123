/*
 * Places the dual tires of each axle type, lists the points where responses are evaluated, and
 * finds percentile tire loads from load-bin counts. WheelPositions fills one block per axle type
 * from its tire count through PlaceDualSets. EvaluationPointOffsets turns load and pressure into a
 * contact radius, builds ten lateral offsets from it and appends them once per longitudinal
 * position. Each function takes the TrafficSummary by value and shares no mutable state, so they
 * can be called in any order.
 */
#include "response/wheel_layout.h"

#include <cmath>
#include <string>

#include "platform/run_error.h"
#include "records/physical_constants.h"

namespace velmo {

namespace {

// Fraction of the total count that the cumulative count must reach to pick the percentile bin.
constexpr double kPercentile = 0.95;

// Lateral offsets beyond the outer tire edge, in.
constexpr double kOuterOffsets[] = {4.0, 8.0, 16.0, 24.0, 32.0};

[[noreturn]] void Refuse(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::InputRefused, "", 0, what);
}

// Dual sets at the given longitudinal pair coordinates.
void PlaceDualSets(WheelBlock& block, double dualSpacing, const double* pairY, int pairs) {
  // Both tires of a set share one y, so set p fills slots 2p (left) and 2p + 1 (right).
  const double left = dualSpacing * -1.0 * 0.5;
  const double right = dualSpacing * 0.5;
  for (int p = 0; p < pairs; ++p) {
    block.x[2 * p] = left;
    block.x[2 * p + 1] = right;
    block.y[2 * p] = pairY[p];
    block.y[2 * p + 1] = pairY[p];
  }
}

// Each call adds exactly ten points after the current nPoints, so the k-th call fills points
// 10k..10k+9.
void AppendPosition(EvalPointSet& points, const double (&offsets)[10], double y) {
  for (double x : offsets) {
    points.x[points.nPoints] = x;
    points.y[points.nPoints] = y;
    ++points.nPoints;
  }
}

}  // namespace

WheelLayout WheelPositions(TrafficSummary traffic) {
  WheelLayout layout;
  const double s = traffic.dualSpacing;
  const double d2 = traffic.tandemSpacing;
  const double d3 = traffic.tridemSpacing;
  const double d4 = traffic.quadSpacing;
  for (int t = 0; t < kAxleTypes; ++t) {
    WheelBlock& block = layout.block[t];
    // Any other tire count leaves the block as constructed.
    switch (traffic.tireCount[t]) {
      case 4: {
        const double y[] = {0.0};
        PlaceDualSets(block, s, y, 1);
        break;
      }
      case 8: {
        const double y[] = {0.0, d2};
        PlaceDualSets(block, s, y, 2);
        break;
      }
      case 12: {
        const double y[] = {0.0, d3, -d3};
        PlaceDualSets(block, s, y, 3);
        break;
      }
      case 16: {
        const double y[] = {0.0, d4, -d4, 2.0 * d4};
        PlaceDualSets(block, s, y, 4);
        break;
      }
      default:
        break;
    }
  }
  return layout;
}

EvalPointSet EvaluationPointOffsets(TrafficSummary traffic) {
  // Written as negated tests so that a NaN pressure or load is refused too.
  if (!(traffic.tirePressure > 0.0) || !(traffic.tireLoad >= 0.0))
    Refuse("the tire pressure must be positive and the tire load not negative for a contact "
           "radius (pressure " + std::to_string(traffic.tirePressure) + " psi, load " +
           std::to_string(traffic.tireLoad) + " lbf)");
  // Radius of a circle whose area is load / pressure: 4500 lbf at 100 psi gives area 45, a ≈ 3.785
  // in.
  const double a = std::sqrt(traffic.tireLoad / traffic.tirePressure / kPi);
  const double h = 0.5 * traffic.dualSpacing;
  const double outerEdge = h + a;
  // With dual spacing 13.5 and a ≈ 3.785: h = 6.75, inner edge 2.965, midway 1.4825, outer edge
  // 10.535.
  const double offsets[10] = {0.0,
                              0.5 * (h - a),
                              h - a,
                              h,
                              outerEdge,
                              outerEdge + kOuterOffsets[0],
                              outerEdge + kOuterOffsets[1],
                              outerEdge + kOuterOffsets[2],
                              outerEdge + kOuterOffsets[3],
                              outerEdge + kOuterOffsets[4]};

  const bool tandem = traffic.axlePresent[TandemAxle] > 0;
  const bool tridem = traffic.axlePresent[TridemAxle] > 0;
  const bool quad = traffic.axlePresent[QuadAxle] > 0;
  const double d2 = traffic.tandemSpacing;
  const double d3 = traffic.tridemSpacing;

  // Positions keep fixed numbers (the readers address them by number), so a
  // tridem without a tandem still gets the two tandem positions.
  EvalPointSet points;
  AppendPosition(points, offsets, 0.0);
  if (tandem || tridem || quad) {
    AppendPosition(points, offsets, d2);
    AppendPosition(points, offsets, 0.5 * d2);
  }
  if (tridem || quad) {
    AppendPosition(points, offsets, d3);
    AppendPosition(points, offsets, 0.5 * d3);
    AppendPosition(points, offsets, 1.5 * d3);
  }
  if (quad) AppendPosition(points, offsets, 2.0 * d3);
  return points;
}

TrafficSummary PercentileTireLoads(
    TrafficSummary traffic,
    const double (&loadBinCounts)[kAxleTypes][kMaxTrafficMonths][kMaxLoadBins]) {
  for (int t = SingleAxle; t <= TandemAxle; ++t) {
    const int bins = traffic.binCount[t];
    // Checked before any count is read, so the loops stay inside the table row.
    if (bins < 0 || bins > kMaxLoadBins)
      Refuse("axle type " + std::to_string(t) + " has " + std::to_string(bins) +
             " load bins; at most " + std::to_string(kMaxLoadBins) + " are allowed");
    // Also keeps the per-tire division below from dividing by zero.
    if (traffic.tireCount[t] <= 0) continue;  // no tires to share the load
    const double* counts = loadBinCounts[t][0];
    double total = 0.0;
    for (int b = 0; b < bins; ++b) total += counts[b];
    double running = 0.0;
    for (int b = 0; b < bins; ++b) {
      running += counts[b];
      // Counts {10, 80, 10}: the threshold is 95, and running reaches 10, 90, 100, so bin 2 is
      // chosen. A zero total picks bin 0. With no bins, the percentile load is left unchanged.
      if (running >= kPercentile * total) {
        traffic.percentileTireLoad[t] = traffic.binLoad[t][b] / traffic.tireCount[t];
        break;
      }
    }
  }
  // Set whatever the loop found; the percentile loads do not feed the contact geometry.
  traffic.tireLoad = kReferenceTireLoad;
  traffic.contactArea = kReferenceTireLoad / traffic.tirePressure;
  traffic.contactRadius = std::sqrt(traffic.contactArea / kPi);
  return traffic;
}

}  // namespace velmo
