#include "driver/wander.h"

#include <cmath>

namespace velmo {

std::optional<double> WanderLookup(const double* values, int location, double offset,
                                   const EvalPointSet& points, int trafficMode,
                                   int pointsPerPosition) {
  const double* x = points.x;
  const double target = trafficMode == 0 ? std::fabs(x[location] - offset) : x[location] - offset;
  const int count = trafficMode == 0 ? 10 : pointsPerPosition;
  int c = -1;
  for (int i = 0; i < count; ++i) {
    if (x[i] >= target) {
      c = i;
      break;
    }
  }
  if (c < 0 || (c == 0 && x[0] > target)) return std::nullopt;
  if (c == 0) return values[0];
  return values[c - 1] + (values[c] - values[c - 1]) * (target - x[c - 1]) / (x[c] - x[c - 1]);
}

}  // namespace velmo
