#include "models/fatigue.h"

#include <cmath>

namespace velmo {

double FatigueCrackFromDamageCal(double damage, double c1, double c2, double c4, double h) {
  const double c2Thickness = -2.40874 - 39.748 * std::pow(1.0 + h, -2.856);
  const double c1Thickness = -2.0 * c2Thickness;
  return c4 / (1.0 + std::exp(c1 * c1Thickness + c2 * c2Thickness * std::log10(100.0 * damage)));
}

}  // namespace velmo
