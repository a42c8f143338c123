// What one step's rows of the two strain files cost: the tensile table
// (4 axle types, 21 load locations, the smallest of 10 analysis locations)
// and the vertical one, written to the null device as a run writes them.
// Figures are printed, not asserted.
//
//   bench_strain_tables
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "reports/strain_tables.h"

namespace {

void StepOfStrainRows(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (!sink) {
    state.SkipWithError("the null device cannot be opened");
    return;
  }
  velmo::EvalPointSet points;
  points.nPoints = 10;
  for (int i = 0; i < 10; ++i) points.x[i] = 1.2725 * i;
  struct Tables {
    velmo::TensileStrainTable tensile;
    velmo::VerticalStrainTable vertical;
  };
  auto tables = std::make_unique<Tables>();
  velmo::TensileStrainTable* tensile = &tables->tensile;
  velmo::VerticalStrainTable* vertical = &tables->vertical;
  double factors[velmo::kWanderLocations];
  for (int w = 0; w < velmo::kWanderLocations; ++w) {
    factors[w] = -2.0 + 0.2 * w;
    for (int a = 0; a < 4; ++a) {
      (*vertical)[a][w] = 1.5e-4 + 1e-6 * (a + w);
      for (int l = 0; l < 10; ++l) (*tensile)[a][l][w] = -1.1e-5 - 1e-7 * (a + w + 3 * l);
    }
  }
  int month = 2;  // not the first step: no heading
  for (auto _ : state) {
    velmo::WriteStrainTable(sink, 10.0, factors, points, 3, month, 1, 3, 10, *tensile, 20,
                            2.477e6, 1);
    velmo::WriteStrainTableByLoad(sink, 10.0, factors, 3, month, 1, 3, 10, *vertical, 20,
                                  2.477e6, 1);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * 2 * 4 * velmo::kWanderLocations);  // rows
}
BENCHMARK(StepOfStrainRows);

}  // namespace

BENCHMARK_MAIN();
