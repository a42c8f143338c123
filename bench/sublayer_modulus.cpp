// Cost of refreshing the sublayer moduli once per analysis step: three
// asphalt sublayers iterated with their loading frequency, a granular base
// and a subgrade. A 20-year run makes about 600 x 5 x (sub-periods) calls.
#include <benchmark/benchmark.h>

#include <array>

#include "models/aged_modulus.h"
#include "models/sublayer_modulus.h"
#include "records/traffic_records.h"

namespace {

// Inputs of one sublayer-modulus call: five sublayers over four input layers (layerOf), two
// asphalt input layers with their mix parameters, a granular base at 30000 and a subgrade bottom
// at 9000; the slots past the fifth sublayer stay zero.
struct Step {
  velmo::PavementStructure structure;
  velmo::AcMixTable mix;
  int layerOf[20] = {1, 1, 2, 3, 4};
  int types[20] = {velmo::Asphalt, velmo::Asphalt, velmo::Asphalt, velmo::GranularBase,
                   velmo::SubgradeBottom};
  double thickness[20] = {1.0, 2.0, 4.0, 8.0, 120.0};
  double unboundFactor[20] = {1.0, 1.0, 1.0, 1.2, 1.1};
  double temperatures[20][5] = {};
  double frequencies[velmo::kLoadFrequencySlots] = {};
  double existingAge[velmo::kInputLayerSlots] = {};
  double existingDamage[velmo::kInputLayerSlots] = {};
  double undamaged[20] = {};

  Step() {
    for (int i : {1, 2}) {
      mix.sigmoidDelta[i] = 2.86;
      mix.sigmoidAlpha[i] = 3.87;
      mix.sigmoidBeta[i] = -1.2;
      mix.sigmoidGamma[i] = 0.5;
      mix.viscosityShiftC[i] = 1.255882;
      mix.binderA[i] = 10.98;
      mix.binderVts[i] = -3.68;
      mix.referenceTemperature[i] = 70.0;
      structure.layerType[i] = velmo::Asphalt;
      structure.layerInterface[i] = 1.0;
    }
    structure.layerType[3] = velmo::GranularBase;
    structure.layerType[4] = velmo::SubgradeBottom;
    structure.inputLayerModulus[3][0] = 30000.0;
    structure.inputLayerModulus[4][0] = 9000.0;
    structure.unboundInputForm[4] = 0;
    for (int k = 0; k < 20; ++k) {
      // Sublayer k at quintile q gets 50 + 10q - 2k: sublayer 2 at q = 3 is 50 + 30 - 4 = 76.
      for (int q = 0; q < 5; ++q) temperatures[k][q] = 50.0 + 10.0 * q - 2.0 * k;
    }
  }
};

void BM_AcSublayerModulus(benchmark::State& state) {
  Step step;
  int q = 0;
  // The quintile argument cycles through 1..5 (q % 5 + 1), so consecutive calls differ; the first
  // sublayer modulus is kept live so the call cannot be dropped.
  for (auto _ : state) {
    const velmo::PavementStructure s = velmo::AcSublayerModulus(
        step.structure, step.mix, step.layerOf, step.unboundFactor, step.temperatures, step.types,
        step.thickness, 60.0, 5, 12, q % 5 + 1, 0, 24, 6, 51.6, 5.99, 45.0,
        velmo::ProcessedTraffic, step.frequencies, step.existingAge, 0.0, step.undamaged,
        step.existingDamage, {1.0, 1.0, 0.0, 6000.0}, 0.0);
    benchmark::DoNotOptimize(s.sublayerModulus[0]);
    ++q;
  }
}
BENCHMARK(BM_AcSublayerModulus);

void BM_AgedDynamicModulus(benchmark::State& state) {
  Step step;
  double t = 40.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmo::AgedDynamicModulus(0, 1, step.mix, 60.0, t, 1.0, 36.0, 10.0));
    // t runs 40, 41, ..., 121 and then wraps: at 121 the test t > 120 holds and t returns to 40.
    t = t > 120.0 ? 40.0 : t + 1.0;
  }
}
BENCHMARK(BM_AgedDynamicModulus);

}  // namespace

BENCHMARK_MAIN();
