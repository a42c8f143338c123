// Seeded random draws for sweeps of tests and tools: splitmix64, so a seed
// gives the same numbers on every machine (no library distribution).
#pragma once

#include <cmath>
#include <cstdint>

namespace test_support {

class SeededDraws {
 public:
  explicit SeededDraws(std::uint64_t seed) : state_(seed) {}
  // Uniform in [low, high).
  double Uniform(double low, double high) {
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return low + (high - low) * static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  // Log-uniform in [low, high), for moduli and thicknesses over decades.
  double Spread(double low, double high) { return std::exp(Uniform(std::log(low), std::log(high))); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

 private:
  std::uint64_t state_;
};

}  // namespace test_support
