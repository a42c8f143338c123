// What the damage of one step costs per load bin, as the damage chains
// evaluate it: an asphalt depth's fatigue over 39 load bins with the depth's
// model formed once (as the chains do) and with the formula whole for every
// bin; the rutting increments of an asphalt and an unbound sublayer over the
// same bins. The strains and repetitions are those of a step of the flexible
// sample, roughly. Figures are printed, not asserted.
//
//   bench_damage_chains
#include <benchmark/benchmark.h>

#include <cmath>

#include "models/fatigue.h"
#include "models/rutting.h"

namespace {

constexpr int kBins = 39;
const double kNational[4] = {-1e-6, 1.0, 1.0, 1.0};

struct Bins {
  double strain[kBins], repetitions[kBins];
  Bins() {
    for (int b = 0; b < kBins; ++b) {
      strain[b] = -(20.0 + 4.0 * b) * 1e-6;  // tension grows with the load
      repetitions[b] = 400.0 * std::exp(-0.1 * b);
    }
  }
};

void FatigueOfOneDepth(benchmark::State& state, bool modelOnce) {
  const Bins bins;
  for (auto _ : state) {
    double damage = 0.0;
    if (modelOnce) {
      const velmo::AsphaltFatigueModel model(7.0, 11.5, 350000.0, kNational, 5.5, 5.5);
      for (int b = 0; b < kBins; ++b) damage += model.Damage(bins.strain[b], bins.repetitions[b]);
    } else {
      for (int b = 0; b < kBins; ++b)
        damage += velmo::AcFatigueDamage(bins.strain[b], 350000.0, bins.repetitions[b], 0.0, 7.0,
                                         11.5, 5.5, 5.5, kNational);
    }
    benchmark::DoNotOptimize(damage);
  }
  state.SetItemsProcessed(state.iterations() * kBins);
}
BENCHMARK_CAPTURE(FatigueOfOneDepth, model_formed_once, true);
BENCHMARK_CAPTURE(FatigueOfOneDepth, formula_every_bin, false);

void RuttingOfOneSublayer(benchmark::State& state, bool asphalt) {
  const Bins bins;
  const double k[4] = {0.0, 1.0, 1.0, 1.0};
  const velmo::AsphaltRutModel asphaltModel(75.0, 3.0, k, 5.5);
  const velmo::UnboundRutModel unboundModel(velmo::kSubgradeSpecificGravity, 12000.0, 18.0, k,
                                            10.0, 1.76, 0);
  for (auto _ : state) {
    double plastic = 0.0;
    for (int b = 0; b < kBins; ++b) {
      const double vertical = -bins.strain[b];
      plastic = asphalt ? asphaltModel.Increment(plastic, vertical, bins.repetitions[b])
                        : unboundModel.Increment(plastic, vertical, bins.repetitions[b]);
    }
    benchmark::DoNotOptimize(plastic);
  }
  state.SetItemsProcessed(state.iterations() * kBins);
}
BENCHMARK_CAPTURE(RuttingOfOneSublayer, asphalt, true);
BENCHMARK_CAPTURE(RuttingOfOneSublayer, unbound, false);

}  // namespace

BENCHMARK_MAIN();
