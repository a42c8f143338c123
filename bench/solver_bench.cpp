// Cost of one analysis step's solver runs: RESPMULTI for a realistic merged
// structure (8 layers, 30 depths, 70 evaluation points, a dual-tire load),
// and RESPPOINT for one damage depth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/solver_session.h"
#include "solver_benchmark_step.h"

namespace {

using namespace velmo;

using Step = BenchmarkStep;

// This times one full RESPMULTI step: the 8 sublayers, 30 depths and 70 evaluation points (7 rows
// of 10 offsets) of BenchmarkStep, under two wheels.
void BM_RespMultiOneStep(benchmark::State& state) {
  const Step s;
  // One session is shared by all iterations, so any state it keeps carries from call to call.
  auto session = std::make_unique<SolverSession>();
  for (auto _ : state) {
    // The literal counts must match the sizes of the BenchmarkStep vectors: 8 layers, 30 depths,
    // 70 points and 2 wheels, with 7 bond values between the layers.
    RESPMULTI(*session, 8, s.thickness.data(), s.poisson.data(), s.modulus.data(), 30, s.depths.data(),
              s.bond.data(), 70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure,
              s.load, s.wheelX.data(), s.wheelY.data(), 1, 1);
    benchmark::DoNotOptimize(session->REHABSTRX.block[StrainX].value[0]);
  }
}
BENCHMARK(BM_RespMultiOneStep)->Unit(benchmark::kMillisecond);

// RESPPOINT is timed at a single depth, 4.499999, one of the step's 30 depths. The rest of the
// structure and loading is the same as above.
void BM_RespPointOneDepth(benchmark::State& state) {
  const Step s;
  auto session = std::make_unique<SolverSession>();
  for (auto _ : state) {
    RESPPOINT(*session, 8, s.thickness.data(), s.poisson.data(), s.modulus.data(), 1, 4.499999,
              s.bond.data(), 70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure,
              s.load, s.wheelX.data(), s.wheelY.data(), 1, 1);
    // The first point strain is read back, so the call cannot be optimized away.
    benchmark::DoNotOptimize(session->REHABSTRX.pointStrainX[0]);
  }
}
BENCHMARK(BM_RespPointOneDepth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
