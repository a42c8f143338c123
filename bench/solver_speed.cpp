// The layered elastic solvers and the whole run, straightforward and fast,
// side by side: one RESPMULTI call on the benchmark structure (8 layers, 30
// depths, 70 points, a dual-tire load) as the solver is stated, with the run
// caches and band elimination on one thread, and on every core; the
// single-depth solver the same two ways; and the whole run of the 20-year
// flexible sample in this process. The caches are warm after the first
// iteration, as they are after the first step of a run. Figures are printed,
// not asserted; the counter "cores" is the machine's thread count.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/velmo_run.h"
#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/solver_cache.h"
#include "response/worker_pool.h"
#include "solver_benchmark_step.h"

namespace {

using namespace velmo;
namespace fs = std::filesystem;

const SolverOptions kFastOneThread{true, true, true, true, 1};
const SolverOptions kFastAllCores{};

void SolveMulti(benchmark::State& state, const SolverOptions& options) {
  const BenchmarkStep s;
  SetSolverOptions(options);
  for (auto _ : state) {
    RESPMULTI(8, s.thickness.data(), s.poisson.data(), s.modulus.data(), 30, s.depths.data(),
              s.bond.data(), 70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure,
              s.load, s.wheelX.data(), s.wheelY.data(), 1, 1);
    benchmark::DoNotOptimize(REHABSTRX.block[StrainX].value[0]);
  }
  state.counters["cores"] = HardwareThreads();
  SetSolverOptions(SolverOptions{});
}
BENCHMARK_CAPTURE(SolveMulti, straightforward, kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SolveMulti, fast_one_thread, kFastOneThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SolveMulti, fast_all_cores, kFastAllCores)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SolvePoint(benchmark::State& state, const SolverOptions& options) {
  BenchmarkStep s;
  SetSolverOptions(options);
  int step = 0;
  for (auto _ : state) {
    // A new asphalt modulus each time, as from step to step: no call repeats
    // an earlier one.
    s.modulus[0] = 650000.0 + ++step;
    RESPPOINT(8, s.thickness.data(), s.poisson.data(), s.modulus.data(), 1, 4.499999,
              s.bond.data(), 70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure,
              s.load, s.wheelX.data(), s.wheelY.data(), 1, 1);
    benchmark::DoNotOptimize(REHABSTRX.pointStrainX[0]);
  }
  SetSolverOptions(SolverOptions{});
}
BENCHMARK_CAPTURE(SolvePoint, straightforward, kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SolvePoint, fast, kFastOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console of a benchmark run: the remaining-time lines are dropped.
class SilentConsole : public platform::Console {
 public:
  void WriteLine(const std::string&) override {}
};

// One whole run of the flexible sample (traffic mode 0, 20 years) on a fresh
// copy of its folder.
void WholeRunFlexible(benchmark::State& state, const SolverOptions& options) {
  const fs::path work = fs::temp_directory_path() / ("velmo_bench_" + std::to_string(::getpid()));
  SetSolverOptions(options);
  int exitCode = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work);
    fs::copy(fs::path(SOURCE_ROOT) / "examples/flexible", work, fs::copy_options::recursive);
    const std::string project = (work / "flexible.qrn").string();
    std::vector<std::string> args{"Velmo", project};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    SilentConsole console;
    state.ResumeTiming();
    exitCode = RunVelmo(2, argv.data(), console);
  }
  fs::remove_all(work);
  SetSolverOptions(SolverOptions{});
  if (exitCode != 0) state.SkipWithError("Velmo did not complete the sample run");
  state.counters["cores"] = HardwareThreads();
}
BENCHMARK_CAPTURE(WholeRunFlexible, straightforward, kStraightforwardSolver)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(WholeRunFlexible, fast_one_thread, kFastOneThread)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(WholeRunFlexible, fast_all_cores, kFastAllCores)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
