// The multi-depth solver where the growth factors of the layer system
// magnify round-off, and a seeded sweep against the independent dense
// solution (tests/response/layered_reference.h). Printed, not asserted.
//
//   - bottom_layer: depths at and below the top of the semi-infinite bottom
//     layer under a 240 in subgrade column (the round-off estimate sends
//     them through the normalised waves: a walk with the layer system's
//     waves, then one with the normalised ones), against column: depths
//     inside that column, which took the same two walks already;
//   - sweep/realistic, sweep/contrast: seeded structures, one call per
//     structure (every interface, mid-layer and a depth into the bottom
//     layer deeper than a tenth of the contact radius; dual tires on one to
//     four axles, points out to 15 contact radii from the first wheel). The
//     counters give per path (in the bottom layer or above it, deeper than a
//     contact radius or not) the depths, the stops and the largest errors:
//     the stresses as a share of the pressure, the strains in microstrain.
//     The shallower depths also show the node rule's own limits at points
//     far from an axle and in very soft layers.
//     Realistic: asphalt, an optional base and a subgrade of 36 to 320 in in
//     one to four layers, on a stiff bottom layer or not. Contrast: two to
//     seven layers of 0.02 to 300 in, moduli 1,000 psi to 1e9 psi with
//     neighbours up to 1e5 apart, Poisson ratios up to 0.5.
//
//   bench_round_off_sweep [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "response/layered_solver.h"
#include "response/solver_session.h"
#include "tests/response/layered_reference.h"
#include "tests/support/seeded_draws.h"

namespace {

using namespace velmo;
using test_support::SeededDraws;

const SolverOptions kFastOneThread{true, true, true, true, 1};

struct Call {
  std::vector<double> thickness, poisson, modulus, bond, depths;
  double radius = 3.4549, pressure = 120.0;
  std::vector<double> loadX{0.0, 13.5}, loadY{0.0, 0.0};
  std::vector<double> pointX{0.0, 6.75, 17.0, 65.3}, pointY{0.0, 0.0, 0.0, 0.0};
};

// Throws RunError when the solver stops.
void Solve(SolverSession& session, const Call& c) {
  const double a = c.radius, area = 3.141592653589793 * a * a;
  RESPMULTI(session, static_cast<int>(c.modulus.size()), c.thickness.data(), c.poisson.data(),
            c.modulus.data(), static_cast<int>(c.depths.size()), c.depths.data(), c.bond.data(),
            static_cast<int>(c.pointX.size()), c.pointX.data(), c.pointY.data(),
            static_cast<int>(c.loadX.size()), a, area, c.pressure, area * c.pressure,
            c.loadX.data(), c.loadY.data(), 1, 1);
}

// 8 in of asphalt on a 240 in subgrade column on a bottom layer of 15,000 psi.
Call DeepColumn(std::vector<double> depths) {
  Call c;
  c.thickness = {8.0, 240.0, 0.0};
  c.poisson = {0.35, 0.45, 0.45};
  c.modulus = {400000.0, 8000.0, 15000.0};
  c.bond = {1.0, 1.0};
  c.depths = std::move(depths);
  return c;
}

void SolveDepths(benchmark::State& state, const Call& c, const SolverOptions& options) {
  auto session = std::make_unique<SolverSession>(options);
  for (auto _ : state) {
    Solve(*session, c);
    benchmark::DoNotOptimize(session->REHABSTRX.block[StrainZ].value[0]);
  }
  state.counters["depths"] = static_cast<double>(c.depths.size());
}

const Call kBottomLayer = DeepColumn({248.0, 250.0, 260.0, 300.0});
const Call kColumn = DeepColumn({150.0, 175.0, 200.0, 225.0});

BENCHMARK_CAPTURE(SolveDepths, bottom_layer_straightforward, kBottomLayer, kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolveDepths, column_straightforward, kColumn, kStraightforwardSolver)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolveDepths, bottom_layer_fast, kBottomLayer, kFastOneThread)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SolveDepths, column_fast, kColumn, kFastOneThread)
    ->Unit(benchmark::kMillisecond);

// ---- The seeded sweep.

enum class Population { Realistic, Contrast };

void AddLayer(Call& c, double h, double E, double nu) {
  c.thickness.push_back(h);
  c.modulus.push_back(E);
  c.poisson.push_back(nu);
}

Call DrawCall(Population population, std::uint64_t seed) {
  SeededDraws r(seed);
  Call c;
  c.thickness.clear();
  c.pressure = r.Uniform(70.0, 130.0);
  c.radius = std::sqrt(r.Uniform(4500.0, 6000.0) / (3.141592653589793 * c.pressure));
  if (population == Population::Realistic) {
    AddLayer(c, r.Uniform(1.0, 12.0), r.Spread(2e5, 3e6), r.Uniform(0.3, 0.4));
    if (r.Uniform(0.0, 1.0) < 0.7) AddLayer(c, r.Uniform(4.0, 18.0), r.Spread(2e4, 1e5), r.Uniform(0.3, 0.4));
    const int parts = 1 + r.Below(4);
    const double column = r.Uniform(36.0, 320.0), subgrade = r.Spread(3000.0, 30000.0);
    for (int k = 0; k < parts; ++k)
      AddLayer(c, column / parts, subgrade * r.Uniform(0.8, 1.25), r.Uniform(0.35, 0.5));
    if (r.Uniform(0.0, 1.0) < 0.5) AddLayer(c, 0.0, 5e6, 0.15);
  } else {
    const int layers = 2 + r.Below(6);
    double E = r.Spread(1e3, 1e7);
    for (int i = 0; i < layers; ++i) {
      const double u = r.Uniform(0.0, 1.0);
      AddLayer(c, u < 0.15 ? r.Spread(0.02, 1.0) : u < 0.7 ? r.Spread(1.0, 30.0) : r.Spread(30.0, 300.0), E,
               r.Uniform(0.0, 1.0) < 0.3 ? 0.5 : r.Uniform(0.1, 0.5));
      const double contrast = r.Spread(1.0, 1e5);
      E = std::clamp(r.Uniform(0.0, 1.0) < 0.5 ? E * contrast : E / contrast, 1e3, 1e9);
    }
  }
  c.thickness.back() = 0.0;
  const int n = static_cast<int>(c.modulus.size());
  c.bond.clear();
  for (int i = 0; i + 1 < n; ++i) c.bond.push_back(r.Uniform(0.0, 1.0) < 0.85 ? 1.0 : 0.0);
  const int axles = 1 + r.Below(4);
  const double dual = r.Uniform(10.0, 14.0), spacing = r.Uniform(48.0, 54.0);
  c.loadX.clear();
  c.loadY.clear();
  for (int k = 0; k < axles; ++k) {
    c.loadX.insert(c.loadX.end(), {0.0, dual});
    c.loadY.insert(c.loadY.end(), {k * spacing, k * spacing});
  }
  c.pointX = {0.0, 0.5 * dual};
  c.pointY = {0.0, 0.0};
  for (int i = 0; i < 6; ++i) {
    const double d = r.Uniform(0.0, 15.0) * c.radius;
    c.pointX.push_back(r.Uniform(0.0, 1.0) < 0.5 ? d : 0.5 * dual);
    c.pointY.push_back(r.Uniform(0.0, 1.0) < 0.5 ? 0.0 : r.Uniform(0.0, d));
  }
  double bottom = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double top = bottom;
    bottom += c.thickness[i];
    for (double z : {top + 0.5 * c.thickness[i], bottom - 0.5, bottom})
      if (z > top && z / c.radius >= 0.1) c.depths.push_back(z);
  }
  c.depths.push_back(bottom + 1.0);
  c.depths.push_back(bottom + 10.0);
  if (c.depths.size() > static_cast<std::size_t>(kBlockDepths)) c.depths.resize(kBlockDepths);
  return c;
}

struct PathErrors {
  double depths = 0.0, stops = 0.0, stress = 0.0, strain = 0.0;
};

void SeededSweep(benchmark::State& state, Population population) {
  const int structures = static_cast<int>(state.range(0));
  std::map<std::string, PathErrors> paths;
  double depths = 0.0;
  for (auto _ : state) {
    state.PauseTiming();  // the solver's own time only
    for (int seed = 1; seed <= structures; ++seed) {
      const Call c = DrawCall(population, seed);
      std::vector<reference::Layer> layers;
      const int n = static_cast<int>(c.modulus.size());
      for (int i = 0; i < n; ++i)
        layers.push_back({c.thickness[i] / c.radius, c.modulus[i], c.poisson[i],
                          i + 1 == n || c.bond[i] > 0.5});
      const reference::LayeredHalfSpace ref(layers);
      double bottom = 0.0;
      for (int i = 0; i + 1 < n; ++i) bottom += c.thickness[i];
      auto radii = [&c](std::vector<double> v) {
        for (double& x : v) x /= c.radius;
        return v;
      };
      // One call per depth: a stop is that depth's alone.
      for (double z : c.depths) {
        const double t = z / c.radius;
        PathErrors& path = paths[std::string(z < bottom ? "above" : "bottom") +
                                 (t >= 1.0 ? ", t>=1" : ", t<1")];
        ++path.depths;
        ++depths;
        Call one = c;
        one.depths = {z};
        auto session = std::make_unique<SolverSession>(kFastOneThread);
        try {
          state.ResumeTiming();
          Solve(*session, one);
          state.PauseTiming();
        } catch (const platform::RunError&) {
          state.PauseTiming();
          ++path.stops;
          continue;
        }
        // A depth on an interface belongs to the layer below.
        const double lambda = t * (1.0 + 1e-12);
        const reference::PointStresses s = reference::AtPoints(
            ref, radii(c.loadX), radii(c.loadY), radii(c.pointX), radii(c.pointY), lambda);
        const double E = ref.ModulusAt(lambda), nu = ref.PoissonAt(lambda), p = c.pressure;
        const auto& block = session->REHABSTRX.block;
        for (std::size_t i = 0; i < c.pointX.size(); ++i) {
          const int pt = static_cast<int>(i);
          const double sz = p * s.sz[i], sx = p * s.sx[i], sy = p * s.sy[i];
          const double stresses[3][2] = {{block[StressZ].at(pt, 0), sz},
                                         {block[StressX].at(pt, 0), sx},
                                         {block[StressY].at(pt, 0), sy}};
          const double strains[3][2] = {{block[StrainZ].at(pt, 0), (sz - nu * (sx + sy)) / E},
                                        {block[StrainX].at(pt, 0), (sx - nu * (sy + sz)) / E},
                                        {block[StrainY].at(pt, 0), (sy - nu * (sx + sz)) / E}};
          for (const auto& v : stresses) path.stress = std::max(path.stress, std::fabs(v[0] - v[1]) / p);
          for (const auto& v : strains) path.strain = std::max(path.strain, 1e6 * std::fabs(v[0] - v[1]));
        }
      }
    }
    state.ResumeTiming();
  }
  for (const auto& [name, e] : paths) {
    state.counters[name + ": depths"] = e.depths;
    state.counters[name + ": stops"] = e.stops;
    state.counters[name + ": stress/p"] = e.stress;
    state.counters[name + ": microstrain"] = e.strain;
  }
  state.counters["solver s per depth"] =
      benchmark::Counter(depths, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(SeededSweep, realistic, Population::Realistic)
    ->Arg(150)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(SeededSweep, contrast, Population::Contrast)
    ->Arg(150)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
