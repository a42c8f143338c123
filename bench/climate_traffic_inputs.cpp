// Reading the climate and traffic inputs of the flexible sample project (20
// years, 273 sub-periods, four axle spectra): part of the start-up of every
// run, which engineers repeat thousands of times.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "driver/climate_input.h"
#include "driver/startup_inputs.h"
#include "driver/traffic_input.h"

namespace {

const std::string kProject = std::string(SOURCE_ROOT) + "/examples/flexible/flexible.qrn";

velmo::PavementStructure FlexibleStructure() {
  velmo::PavementStructure s;
  s.nInputLayers = 4;
  s.layerType[1] = velmo::Asphalt;
  s.layerType[2] = velmo::Asphalt;
  s.layerType[3] = velmo::GranularBase;
  s.layerType[4] = velmo::Subgrade;
  for (int i = 1; i <= 4; ++i) s.unitWeightRatio[i] = 2.0;
  return s;
}

void BM_ReadClimateWithTst(benchmark::State& state) {
  const velmo::PavementStructure s = FlexibleStructure();
  for (auto _ : state) {
    auto icm = std::make_unique<velmo::ICM_Input>();
    icm->SetFileNames(kProject);
    const velmo::ClimateSetup setup = velmo::ReadClimateInputs(*icm, s, 1);
    benchmark::DoNotOptimize(setup.asphaltNodeCount);
    benchmark::DoNotOptimize(icm->meanAnnualAirTemperature);
  }
}
BENCHMARK(BM_ReadClimateWithTst)->Unit(benchmark::kMillisecond);

void BM_ReadProcessedTraffic(benchmark::State& state) {
  for (auto _ : state) {
    auto traffic = std::make_unique<velmo::Traffic_Input>();
    traffic->SetFileNames(kProject);
    traffic->ReadProcessedTraffic();
    benchmark::DoNotOptimize(traffic->axleLoadCounts[0][0][0]);
  }
}
BENCHMARK(BM_ReadProcessedTraffic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
