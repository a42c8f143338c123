// Cost of the compliance fits of one thermal-cracking run: the power-law fit
// (Levenberg-Marquardt and bounded refinement) and the Prony fit with its
// SVD, on 30 master-curve points over six decades of reduced time.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "master/compliance_fits.h"
#include "master/numerics.h"

namespace {

struct Points {
  std::array<float, 30> t{}, d{}, w{};
  Points() {
    for (int i = 0; i < 30; ++i) {
      const double time = std::pow(10.0, 6.0 * i / 29.0);
      t[i] = static_cast<float>(time);
      d[i] = static_cast<float>((2.5e-7 + 4.0e-8 * std::pow(time, 0.42)) *
                                (1.0 + 0.005 * std::sin(1.7 * i)));
      w[i] = 1.0f;
    }
  }
};

void NoLog(const std::string&) {}

void BM_PowerFit(benchmark::State& state) {
  const Points p;
  for (auto _ : state) {
    auto law = master::POWERFIT(p.t.data(), p.d.data(), 3.0e-7f, 1, NoLog);
    benchmark::DoNotOptimize(law);
  }
}
BENCHMARK(BM_PowerFit);

void BM_PronyFit(benchmark::State& state) {
  const Points p;
  for (auto _ : state) {
    auto prony = master::VKFIT(p.t.data(), p.d.data(), p.w.data(), 3.0f, 10, NoLog);
    benchmark::DoNotOptimize(prony);
  }
}
BENCHMARK(BM_PronyFit);

void BM_Svdcmp30x6(benchmark::State& state) {
  std::array<double, 180> a{};
  for (int i = 0; i < 180; ++i) a[i] = std::sin(0.37 * i) + 0.1 * (i % 7);
  for (auto _ : state) {
    std::array<double, 180> u = a;
    std::array<double, 6> w{};
    std::array<double, 36> v{};
    master::SVDCMP(u.data(), 30, 6, 30, 6, w.data(), v.data());
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_Svdcmp30x6);

}  // namespace

BENCHMARK_MAIN();
