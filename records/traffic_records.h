// Records of the traffic that loads the pavement and of where the layered
// solver evaluates it. Lengths in inches, loads in lbf, pressures in psi.
// Lateral coordinate x runs across the lane, y along the direction of travel.
#pragma once

namespace velmo {

// 0 single, 1 tandem, 2 tridem, 3 quad axle group.
enum AxleType : int { SingleAxle = 0, TandemAxle = 1, TridemAxle = 2, QuadAxle = 3 };
inline constexpr int kAxleTypes = 4;
inline constexpr int kMaxLoadBins = 39;
inline constexpr int kMaxTrafficMonths = 600;
inline constexpr int kMaxEvalPoints = 70;
inline constexpr int kWheelSlots = 20;
// Loading frequency per asphalt sublayer: room for every sublayer (and the
// one-based layer numbering of the load-group traffic file).
inline constexpr int kLoadFrequencySlots = 21;
// Tire load of the processed-traffic analysis, lbf: the responses are computed
// for one tire of this load and scaled to each load bin.
inline constexpr double kReferenceTireLoad = 4500.0;

struct TrafficSummary {
  int leadValue = 0;
  double designLife = 0.0;  // years as read, then whole months of the design life
  int binCount[kAxleTypes] = {};
  int tireCount[kAxleTypes] = {};
  int axleCount[kAxleTypes] = {};
  int axlePresent[kAxleTypes] = {};
  int highestAxleType = 0;
  double generalValues[3] = {};
  double tirePressure = 0.0;
  double dualSpacing = 0.0;
  double tandemSpacing = 0.0;
  double tridemSpacing = 0.0;
  double largestAxleGap = 0.0;
  double quadSpacing = 0.0;
  double percentileTireLoad[4] = {};
  double tireLoad = 0.0;
  double contactRadius = 0.0;
  double contactArea = 0.0;
  double binLoad[kAxleTypes][kMaxLoadBins] = {};
  double layerLoadFrequency[kLoadFrequencySlots] = {};
  double wanderStdDev = 0.0;
};

// Tire coordinates: block t (0..3) holds the dual-tire sets of axle type t;
// the fifth block is spare.
struct WheelBlock {
  double x[kWheelSlots] = {};
  double y[kWheelSlots] = {};
};
struct WheelLayout {
  WheelBlock block[5];
};

// Evaluation points: point p = k * pointsPerPosition + i lies at longitudinal
// position k and analysis location i.
struct EvalPointSet {
  int nPoints = 0;
  int nPositions = 0;
  double x[kMaxEvalPoints] = {};
  double y[kMaxEvalPoints] = {};
};

}  // namespace velmo
