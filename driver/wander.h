// Lateral wheel wander: a response known at the analysis locations (the
// first points of the evaluation set) read at a location shifted by a wander
// offset, by linear interpolation between neighbouring locations.
//
// Processed traffic (mode 0) has its ten locations on one side of the wheel
// centre line, so the unsigned distance |x[l] - offset| is looked up; the
// load-group traffic (mode 1) uses the signed position x[l] - offset. A target
// outside the locations has no value (nullopt; callers count it as 0.0).
// The interpolation is always between a location below the target and the
// first one at or above it, so it never divides by zero, and its value lies
// between theirs, also next to the largest double. The mode-0 offsets
// fall back towards 0 when the contact radius reaches half the dual spacing
// (0, 0.5 (h - a), h - a, h, ...); the lookup then bridges the negative
// offsets, as it is meant to. The mode-1 locations come from the traffic
// file and must increase strictly (the traffic reader refuses others).
#pragma once

#include <optional>

#include "records/traffic_records.h"

namespace velmo {

std::optional<double> WanderLookup(const double* values, int location, double offset,
                                   const EvalPointSet& points, int trafficMode,
                                   int pointsPerPosition);

// The same, 0.0 outside the locations.
inline double WanderValue(const double* values, int location, double offset,
                          const EvalPointSet& points, int trafficMode, int pointsPerPosition) {
  return WanderLookup(values, location, offset, points, trafficMode, pointsPerPosition)
      .value_or(0.0);
}

}  // namespace velmo
