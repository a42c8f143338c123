#include "driver/wander.h"

#include <algorithm>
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
  // On a location itself its own value: a + (b - a) can miss b by an ulp of
  // a, which turns a damage of 0 next to a damaged location negative.
  if (c == 0 || x[c] == target) return values[c];
  const double a = values[c - 1], b = values[c];
  const double value = a + (b - a) * (target - x[c - 1]) / (x[c] - x[c - 1]);
  if (std::isfinite(value)) return std::clamp(value, std::min(a, b), std::max(a, b));
  // Between values near the largest double (a damage too large to represent)
  // the difference times the distance can overflow: weigh the two instead,
  // which stays between them.
  const double w = (target - x[c - 1]) / (x[c] - x[c - 1]);
  return std::clamp(a * (1.0 - w) + b * w, std::min(a, b), std::max(a, b));
}

}  // namespace velmo
