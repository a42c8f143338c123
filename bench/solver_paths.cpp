// What the solver's evaluation paths cost per depth: one RESPMULTI call of
// a few depths on one thread, the evaluation points and dual tires of the
// benchmark step, for
//   - ordinary depths of a thick subgrade column on the stiff bottom layer
//     (the layer system's own waves), against depths deeper in the same
//     column, where the round-off estimate sends every depth through the
//     normalised waves (a walk with the layer system's waves, then one with
//     the normalised ones);
//   - near-surface depths under a 1.5 in top layer (the four extrapolation
//     levels, once per call), against the same depths inside a 0.45 in top
//     layer (per depth the half-space of its material and the layered
//     remainder), and below a 0.15 in top sublayer that did not merge with
//     the next (per depth the normalised waves), both over the windowed
//     nodes of their depth ratio;
//   - ordinary depths of 0.15 to 0.36 contact radii, whose points far from
//     the tires (the axle groups' positions, up to 30 radii) take the
//     windowed nodes of the depth, against depths of 0.6 to 1 radius, whose
//     points all walk the Laguerre table.
// Each is timed as the solver is stated and with the run caches and the
// band-only elimination (the caches warm after the first iteration, as after
// the first step of a run); figures are printed, not asserted.
//
//   bench_solver_paths
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "response/layered_solver.h"
#include "response/solver_cache.h"
#include "response/solver_session.h"
#include "solver_benchmark_step.h"

namespace {

using namespace velmo;

const SolverOptions kFastOneThread{true, true, true, true, 1};

struct PathCase {
  std::vector<double> thickness, poisson, modulus, bond, depths;
};

// Cold asphalt and a base on a 150 in subgrade column over the stiff bottom.
PathCase ThickColumn(std::vector<double> depths) {
  return {{6.0, 8.0, 150.0, 0.0},
          {0.3, 0.35, 0.45, 0.15},
          {2500000.0, 35000.0, 12000.0, 5000000.0},
          {1.0, 1.0, 1.0},
          std::move(depths)};
}

void SolvePath(benchmark::State& state, const PathCase& c, const SolverOptions& options) {
  const BenchmarkStep s;
  auto session = std::make_unique<SolverSession>(options);
  for (auto _ : state) {
    RESPMULTI(*session, static_cast<int>(c.modulus.size()), c.thickness.data(), c.poisson.data(),
              c.modulus.data(), static_cast<int>(c.depths.size()), c.depths.data(), c.bond.data(),
              70, s.pointX.data(), s.pointY.data(), 2, s.radius, s.area, s.pressure, s.load,
              s.wheelX.data(), s.wheelY.data(), 1, 1);
    benchmark::DoNotOptimize(session->REHABSTRX.block[StrainX].value[0]);
  }
  state.counters["depths"] = static_cast<double>(c.depths.size());
}

// Asphalt whose top sublayer is `top` in thick, on a base and the subgrade.
PathCase TopSublayer(double top, std::vector<double> depths) {
  return {{top, 4.0 - top, 8.0, 0.0},
          {0.35, 0.35, 0.35, 0.45},
          {1500000.0, 900000.0, 30000.0, 12000.0},
          {1.0, 1.0, 1.0},
          std::move(depths)};
}

const PathCase kColumnOrdinary = ThickColumn({20.0, 35.0, 50.0, 65.0, 80.0, 95.0});
const PathCase kColumnNormalised = ThickColumn({125.0, 130.0, 140.0, 150.0, 155.0, 163.5});

const PathCase kNearSurfaceLevels = TopSublayer(1.5, {0.1, 0.2, 0.3, 0.34});
const PathCase kShallowOrdinary = TopSublayer(0.5, {0.5, 0.75, 1.0, 1.25});
const PathCase kDeeperOrdinary = TopSublayer(0.5, {2.0, 2.5, 3.0, 3.5});
const PathCase kInsideThinTop = TopSublayer(0.45, {0.1, 0.2, 0.3, 0.34});
// Two top sublayers, 0.15 and 0.35 in, a third apart in modulus.
const PathCase kBelowThinTop = {{0.15, 0.35, 3.5, 8.0, 0.0},
                                {0.35, 0.35, 0.35, 0.35, 0.45},
                                {1500000.0, 1000000.0, 900000.0, 30000.0, 12000.0},
                                {1.0, 1.0, 1.0, 1.0},
                                {0.15, 0.2, 0.25, 0.325}};

BENCHMARK_CAPTURE(SolvePath, column_ordinary_straightforward, kColumnOrdinary,
                  kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, column_normalised_straightforward, kColumnNormalised,
                  kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, column_ordinary_fast, kColumnOrdinary, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, column_normalised_fast, kColumnNormalised, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, near_surface_levels_straightforward, kNearSurfaceLevels,
                  kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, inside_thin_top_straightforward, kInsideThinTop,
                  kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, below_thin_top_straightforward, kBelowThinTop, kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, near_surface_levels_fast, kNearSurfaceLevels, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, inside_thin_top_fast, kInsideThinTop, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, below_thin_top_fast, kBelowThinTop, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, shallow_ordinary_far_points_fast, kShallowOrdinary, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolvePath, deeper_ordinary_fast, kDeeperOrdinary, kFastOneThread)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
