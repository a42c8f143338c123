// Seeded random draws for sweeps of tests, benchmarks and tools: xorshift64,
// so a seed gives the same numbers on every machine (no library
// distribution).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace test_support {

class SeededDraws {
 public:
  explicit SeededDraws(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  // Uniform in [low, high).
  double Uniform(double low, double high) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return low + (high - low) * (static_cast<double>(state_ >> 11) * 0x1.0p-53);
  }
  // Log-uniform in [low, high), for moduli and thicknesses over decades.
  double Spread(double low, double high) { return std::exp(Uniform(std::log(low), std::log(high))); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
  // A whole number 0 .. n - 1.
  int Below(int n) { return std::min(n - 1, static_cast<int>(Uniform(0.0, 1.0) * n)); }

 private:
  std::uint64_t state_;
};

}  // namespace test_support
