// Cost of the master-curve stage on the sample mix (fits, shifts, points).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "master/creep_input.h"
#include "master/master_curve.h"

namespace {

// Each iteration times one MASTER run on the sample mix. Reading the input, opening the log and
// building the fit function all happen outside the timed loop.
void MasterCurveOfSampleMix(benchmark::State& state) {
  // CREEP.DAT is read once with GETDATA, and the result is kept as an unchanged template.
  const master::CreepTest sample =
      master::GETDATA(std::string(SOURCE_ROOT) + "/examples/master/CREEP.DAT", 7, 1);
  const auto logPath = std::filesystem::temp_directory_path() / "bench_master_curve.log";
  master::WarningLog log(logPath.string());
  // This power-fit function ignores all its arguments and returns a default-constructed
  // PowerLawCurve.
  const master::PowerFitFunction unused = [](const std::array<float, 30>&, const std::array<float, 30>&, float,
                                             int) { return master::PowerLawCurve{}; };
  for (auto _ : state) {
    // MASTER gets a fresh copy of the sample each iteration, so any change it makes to the test
    // cannot carry into the next run.
    master::CreepTest test = sample;
    benchmark::DoNotOptimize(master::MASTER(test, log, unused));
  }
  // The warning log sits in the temp directory and is deleted once timing ends.
  std::filesystem::remove(logPath);
}
BENCHMARK(MasterCurveOfSampleMix);

}  // namespace

BENCHMARK_MAIN();
