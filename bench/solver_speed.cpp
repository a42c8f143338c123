// The layered elastic solvers and the whole run, straightforward and fast,
// side by side: one RESPMULTI call on the benchmark structure (8 layers, 30
// depths, 70 points, a dual-tire load) as the solver is stated, with every
// optimisation on one thread, and on every core; the single-depth solver the
// same two ways; the whole run of the 20-year flexible sample, each run in a
// fresh process; and the layer system of one transform node solved block by
// block, by the whole-matrix elimination and four side by side. The caches are filled by a call
// before the timing, as they are after the first step of a run. Figures are
// printed, not asserted; the counter "cores" is the machine's thread count.
//
//   bench_solver_speed --benchmark_filter=Solve      (the solver calls only)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/velmo_run.h"
#include "response/band_solver.h"
#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/solver_cache.h"
#include "response/solver_session.h"
#include "response/worker_pool.h"
#include "solver_benchmark_step.h"

namespace {

using namespace velmo;
namespace fs = std::filesystem;

const SolverOptions kFastOneThread{true, true, true, true, 1};
const SolverOptions kFastAllCores{};

void CallMulti(SolverSession& session, const BenchmarkStep& s) {
  RESPMULTI(session, 8, s.thickness.data(), s.poisson.data(), s.modulus.data(), 30, s.depths.data(),
            s.bond.data(), 70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure,
            s.load, s.wheelX.data(), s.wheelY.data(), 1, 1);
  benchmark::DoNotOptimize(session.REHABSTRX.block[StrainX].value[0]);
}

// The first call of a session fills the run caches (and starts the workers);
// it is made before the timing, so the figure is that of every later step.
void SolveMulti(benchmark::State& state, const SolverOptions& options) {
  const BenchmarkStep s;
  auto session = std::make_unique<SolverSession>(options);
  CallMulti(*session, s);
  for (auto _ : state) CallMulti(*session, s);
  state.counters["cores"] = HardwareThreads();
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

// One call on every core as a run makes it: the calling thread first works
// alone for about a millisecond (the damage models and the next step's
// moduli), so the workers have gone to sleep when the call starts. Only the
// call is timed.
void SolveMultiAfterSerialWork(benchmark::State& state) {
  const BenchmarkStep s;
  auto session = std::make_unique<SolverSession>(kFastAllCores);
  CallMulti(*session, s);
  for (auto _ : state) {
    state.PauseTiming();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
    state.ResumeTiming();
    CallMulti(*session, s);
  }
  state.counters["cores"] = HardwareThreads();
}
BENCHMARK(SolveMultiAfterSerialWork)->Unit(benchmark::kMillisecond)->UseRealTime();

void SolvePoint(benchmark::State& state, const SolverOptions& options) {
  BenchmarkStep s;
  auto session = std::make_unique<SolverSession>(options);
  int step = 0;
  for (auto _ : state) {
    // A new asphalt modulus each time, as from step to step: no call repeats
    // an earlier one.
    s.modulus[0] = 650000.0 + ++step;
    RESPPOINT(*session, 8, s.thickness.data(), s.poisson.data(), s.modulus.data(), 1, 4.499999,
              s.bond.data(), 70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure,
              s.load, s.wheelX.data(), s.wheelY.data(), 1, 1);
    benchmark::DoNotOptimize(session->REHABSTRX.pointStrainX[0]);
  }
}
BENCHMARK_CAPTURE(SolvePoint, straightforward, kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SolvePoint, fast, kFastOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer system of one transform node, 12 layers (a subdivided benchmark
// structure), solved block by block (the solver's form) and by the band
// elimination of the whole matrix as stated: the same bits.
WorkingLayerSystem BenchmarkLayers() {
  WorkingLayerSystem sys;
  sys.nLayers = 12;
  sys.radius = 3.4549;
  double depth = 0.0;
  for (int i = 1; i <= sys.nLayers; ++i) {
    if (i < sys.nLayers) depth += 0.4 + 0.1 * i;
    sys.sysDepth[i] = depth;
    sys.sysModulus[i] = i <= 3 ? 500000.0 / i : 25000.0 - 1000.0 * i;
    sys.sysPoisson[i] = i <= 3 ? 0.35 : 0.4;
    sys.sysBond[i] = 1.0;
  }
  return sys;
}

void SetGrowthFactors(WorkingLayerSystem& sys, double m, double* growth) {
  growth[1] = std::exp(2.0 * m * sys.sysDepth[1]);
  for (int i = 2; i < sys.nLayers; ++i)
    growth[i] = std::exp(2.0 * m * (sys.sysDepth[i] - sys.sysDepth[i - 1]));
  growth[sys.nLayers] = 1.0;
}

void SolveLayerSystem(benchmark::State& state, bool byBlocks) {
  WorkingLayerSystem sys = BenchmarkLayers();
  const double m = 2.5;
  SetGrowthFactors(sys, m, sys.sysGrowth);
  auto band = std::make_unique<BandSystem>();
  BANDWIDTH(sys, band->rowExtent, band->colExtent);
  const int N = 4 * sys.nLayers;
  for (auto _ : state) {
    int status = 0;
    LAYERSYS(sys, m, *band, N, status, byBlocks);
    benchmark::DoNotOptimize(band->solution[1]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(SolveLayerSystem, whole_matrix, false);
BENCHMARK_CAPTURE(SolveLayerSystem, by_blocks, true);

// The same geometry at the transform values of four neighbouring nodes, the
// systems side by side in the lanes of a vector as a walk solves them, with
// the widest vectors the processor has and with 128-bit ones. Items are
// layer systems, to set against by_blocks above.
void SolveLayerSystemsSideBySide(benchmark::State& state, bool wideVectors) {
  const WorkingLayerSystem sys = BenchmarkLayers();
  WorkingLayerSystem scratch = sys;
  double growth[kSystemLanes][kMaxSystemLayers + 1];
  auto lanes = std::make_unique<LaneSystems>();
  lanes->count = kSystemLanes;
  for (int k = 0; k < kSystemLanes; ++k) {
    lanes->m[k] = 2.5 * std::pow(0.98, k);
    SetGrowthFactors(scratch, lanes->m[k], growth[k]);
    lanes->growth[k] = growth[k];
  }
  auto terms = std::make_unique<LayerTerms>();
  FormLayerTerms(sys, *terms);
  for (auto _ : state) {
    SolveLayerSystemsInLanes(sys, *terms, *lanes, wideVectors);
    benchmark::DoNotOptimize(lanes->solution[1][0]);
  }
  state.SetItemsProcessed(state.iterations() * kSystemLanes);
}
BENCHMARK_CAPTURE(SolveLayerSystemsSideBySide, widest_vectors, true);
BENCHMARK_CAPTURE(SolveLayerSystemsSideBySide, vectors_of_128_bits, false);

// The console of a benchmark run: the remaining-time lines are dropped.
class SilentConsole : public platform::Console {
 public:
  void WriteLine(const std::string&) override {}
};

constexpr const char* kChildFlag = "--velmo-run-with=";

// One whole run of the flexible sample (traffic mode 0, 20 years) on a fresh
// copy of its folder, in a process of its own (this program started again
// with kChildFlag), as every run of the program starts from nothing.
void WholeRunFlexible(benchmark::State& state, const char* solver) {
  const fs::path work = fs::temp_directory_path() / ("velmo_bench_" + std::to_string(::getpid()));
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  int exitCode = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work);
    fs::copy(fs::path(SOURCE_ROOT) / "examples/flexible", work, fs::copy_options::recursive);
    const std::string command = "'" + self + "' " + kChildFlag + solver + " '" +
                                (work / "flexible.qrn").string() + "' </dev/null >/dev/null";
    state.ResumeTiming();
    exitCode = std::system(command.c_str());
  }
  fs::remove_all(work);
  if (exitCode != 0) state.SkipWithError("Velmo did not complete the sample run");
  state.counters["cores"] = HardwareThreads();
}
BENCHMARK_CAPTURE(WholeRunFlexible, straightforward, "straightforward")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(WholeRunFlexible, fast_one_thread, "fast_one_thread")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(WholeRunFlexible, fast_all_cores, "fast_all_cores")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The child of WholeRunFlexible: the program's run with the named solver.
int RunVelmoWith(const std::string& solver, char* project) {
  const SolverOptions options = solver == "straightforward"   ? kStraightforwardSolver
                                : solver == "fast_one_thread" ? kFastOneThread
                                                              : kFastAllCores;
  std::string name = "Velmo";
  char* argv[] = {name.data(), project, nullptr};
  SilentConsole console;
  return RunVelmo(2, argv, console, options);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]).rfind(kChildFlag, 0) == 0)
    return RunVelmoWith(std::string(argv[1]).substr(std::string(kChildFlag).size()), argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
