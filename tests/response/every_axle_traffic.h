// The traffic of a run with every axle type, whose dual set and evaluation
// points (wheel_layout.h) the solver tests and tools place their loads and
// points by: 4,500 lbf tires, tandem axles 51.6 in apart, tridem and quad
// axles 49.2 in.
#pragma once

#include "records/traffic_records.h"

namespace test_support {

inline velmo::TrafficSummary EveryAxleTraffic(double tirePressure, double dualSpacing = 12.0) {
  velmo::TrafficSummary traffic;
  traffic.tirePressure = tirePressure;
  traffic.tireLoad = 4500.0;
  traffic.dualSpacing = dualSpacing;
  traffic.tandemSpacing = 51.6;
  traffic.tridemSpacing = 49.2;
  traffic.quadSpacing = 49.2;
  for (int t = velmo::SingleAxle; t <= velmo::QuadAxle; ++t) {
    traffic.axlePresent[t] = 1;
    traffic.tireCount[t] = 4 * (t + 1);
  }
  return traffic;
}

}  // namespace test_support
