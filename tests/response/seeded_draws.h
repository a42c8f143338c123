// Deterministic draws for seeded sweeps of the solver tests and benchmarks:
// the same numbers for a seed on every machine (xorshift, no library
// distribution).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmo::testing_support {

class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Next(); }
  double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
  // A whole number 0 .. n - 1.
  int Below(int n) { return std::min(n - 1, static_cast<int>(Next() * n)); }

 private:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }
  std::uint64_t state_;
};

}  // namespace velmo::testing_support
