// Where the tires of each axle type stand and where the layered solver
// evaluates their responses (processed traffic). One dual-tire set per axle;
// the effect of an axle group comes from superposing the responses at points
// placed at the axle spacings behind the loaded axle.
//
// Lengths in inches, loads in lbf, pressures in psi. x runs across the lane
// (the tires of a dual set at -s/2 and +s/2), y along the direction of travel.
//
// Bad input: a tire pressure that is not positive or a tire load that is
// negative (no defined contact radius) is refused with platform::RunError
// (InputRefused).
#pragma once

#include "records/traffic_records.h"

namespace velmo {

// Points that share one longitudinal position: 10 analysis locations with
// processed traffic, 13 with one load group from a traffic file.
inline constexpr int kProcessedTrafficPointsPerPosition = 10;
inline constexpr int kLoadGroupPointsPerPosition = 13;

// Positions of the processed-traffic point set, by number (d2 tandem spacing,
// d3 tridem spacing): 0 at y = 0, 1 at d2, 2 at 0.5 d2, 3 at d3, 4 at 0.5 d3,
// 5 at 1.5 d3, 6 at 2 d3. The axle-group readers address them by number.
inline constexpr int kAxleGroupPositions = 7;

// Block t (axle type t = 0..3) holds tires/2 dual sets at -s/2, +s/2
// alternating; pairs at y = 0 (single), 0, d2 (tandem), 0, d3, -d3 (tridem),
// 0, d4, -d4, 2 d4 (quad). A tire count other than 4, 8, 12 or 16 leaves its
// block zero; block 4 is never filled.
WheelLayout WheelPositions(TrafficSummary traffic);

// Ten lateral offsets (0, between the tires, the tire's inner edge, centre,
// outer edge, then 4, 8, 16, 24 and 32 in beyond it) at position 0, plus
// positions 1-2 when a tandem, tridem or quad is present, 3-5 with a tridem
// or quad, 6 with a quad: 10, 30, 60 or 70 points, position k at points
// 10k..10k+9. nPositions is left 0.
EvalPointSet EvaluationPointOffsets(TrafficSummary traffic);

// For the single and tandem axle: the load of the bin where the cumulative
// count of month row 0 first reaches 95 percent, per tire, as the type's
// percentile tire load; then the reference tire load 4500 lbf and its contact
// area and radius. Not called by the analysis run. The count table is read
// only (the analysis's axle load counts, month rows by load bins).
TrafficSummary PercentileTireLoads(
    TrafficSummary traffic,
    const double (&loadBinCounts)[kAxleTypes][kMaxTrafficMonths][kMaxLoadBins]);

}  // namespace velmo
