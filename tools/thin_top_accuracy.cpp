// Accuracy of both layered solvers at depths within a tenth of the contact
// radius of the surface under a thin top layer (single-depth solver: within
// 0.199 a under a layer thinner than 0.675 a), and of the multi-depth
// solver at one ordinary depth of 0.1 to 0.5 a, against the independent
// dense solution of the tests (tests/response/layered_reference.h), on a
// seeded sweep of structures within the input limits: top layers from
// 0.02 in, moduli from soft soils to a slab's, Poisson ratios up to 0.5,
// now and then a frictionless interface, tires of 70 to 130 psi on duals
// 10 to 14 in apart; at all 70 points of a run with every axle type, and
// the axle groups the readers superpose from them (tandem, tridem, quad,
// under and between the axles).
//
//   thin_top_accuracy [structures] [seed] [threads] [first]   (default 24 1 3 0)
//
// Structure i is drawn from the seed and i alone: `first` starts the sweep
// at structure `first` (to look at one structure again).
//
// One line per structure and path with its largest errors, then the largest
// of the sweep per path: stresses as a share of the tire pressure, strains
// in microstrain, with the structure, depth and point (dual set) where they
// occur. The reference takes seconds to a minute per depth (long double,
// every transform value up to exp(-44) of decay).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/response_blocks.h"
#include "response/solver_session.h"
#include "response/wheel_layout.h"
#include "tests/response/every_axle_traffic.h"
#include "tests/response/layered_reference.h"
#include "tests/support/seeded_draws.h"

namespace {

using namespace velmo;

struct Structure {
  std::vector<double> thickness, poisson, modulus, bond;
  double pressure = 120.0, dualSpacing = 12.0;
  std::vector<double> multiDepths, singleDepths;
  std::string text;
};

Structure Draw(std::uint64_t seed) {
  test_support::SeededDraws d(seed);
  Structure s;
  s.pressure = d.Uniform(70.0, 130.0);
  s.dualSpacing = d.Uniform(10.0, 14.0);
  const double a = std::sqrt(4500.0 / s.pressure / 3.14159265358979);
  // The top layer: mostly within the multi-depth solver's thin limit (as
  // many of 0.02-0.1 in as of 0.1-1 in), else within the single-depth
  // solver's.
  const double top = d.Chance(0.75) ? d.Spread(0.02, 0.33 * a) : d.Uniform(0.34 * a, 0.66 * a);
  const int below = static_cast<int>(d.Uniform(2.0, 5.0));
  s.thickness.push_back(top);
  s.modulus.push_back(d.Spread(3e4, 3e6));
  s.poisson.push_back(d.Uniform(0.15, 0.5));
  for (int i = 0; i < below; ++i) {
    const bool last = i + 1 == below;
    s.thickness.push_back(last ? 0.0 : i == 0 ? d.Uniform(0.05, 3.0) : d.Uniform(2.0, 20.0));
    s.modulus.push_back(last ? d.Spread(3e3, 5e4) : d.Chance(0.2) ? d.Spread(3e6, 6e6) : d.Spread(1e4, 3e6));
    s.poisson.push_back(d.Uniform(0.15, 0.5));
  }
  for (int i = 0; i < below; ++i) s.bond.push_back(i > 0 && d.Chance(0.15) ? 0.0 : 1.0);
  const double D1 = top / a;
  // Multi-depth: inside the top layer and below it, within 0.1 a.
  if (D1 < 0.3375) {
    const double inside = std::min(top, 0.1 * a) * d.Uniform(0.2, 0.95);
    if (inside > 0.0105) s.multiDepths.push_back(inside);
    if (top < 0.099 * a) s.multiDepths.push_back(top + d.Uniform(0.0, 1.0) * (0.099 * a - top));
  }
  // Single-depth: inside the top layer within 0.199 a, and below it short
  // of 0.1 a where there is room.
  if (D1 < 0.675) {
    const double inside = std::min(top, 0.199 * a) * d.Uniform(0.2, 0.95);
    if (inside > 0.0105) s.singleDepths.push_back(inside);
    if (top < 0.099 * a) s.singleDepths.push_back(top + d.Uniform(0.0, 1.0) * (0.099 * a - top));
    // Below it from a tenth of the contact radius on, integrated over the
    // Laguerre table as an ordinary depth.
    const double from = std::max(top, 0.1 * a);
    if (from < 0.198 * a) s.singleDepths.push_back(from + d.Uniform(0.0, 1.0) * (0.198 * a - from));
  }
  // Multi-depth, an ordinary depth of 0.1 to 0.5 contact radii: at the far
  // points of the axle groups the Laguerre tables alias.
  s.multiDepths.push_back(d.Uniform(0.1, 0.5) * a);
  char text[200];
  std::snprintf(text, sizeof text, "%.0f psi, duals %.1f in, top %.3f in (%.3f a) E %.3g nu %.2f over %d layers",
                s.pressure, s.dualSpacing, top, D1, s.modulus[0], s.poisson[0], below);
  s.text = text;
  return s;
}

struct Worst {
  double stress = 0.0, strain = 0.0;  // share of p, microstrain
  double groupStress = 0.0, groupStrain = 0.0;
  std::string where;
  void Take(const Worst& w) {
    if (w.stress > stress || w.strain > strain) where = w.where;
    stress = std::max(stress, w.stress);
    strain = std::max(strain, w.strain);
    groupStress = std::max(groupStress, w.groupStress);
    groupStrain = std::max(groupStrain, w.groupStrain);
  }
};

const char* const kPaths[] = {"multi-depth inside the top layer", "multi-depth below it",
                              "single-depth inside the top layer", "single-depth below it (t < 0.1)",
                              "single-depth below it (t >= 0.1)",
                              "multi-depth ordinary (t 0.1 to 0.5)"};

struct Geometry {
  double a;
  std::vector<double> px, py, wx, wy;
};

Geometry RunGeometry(const Structure& s) {
  const TrafficSummary traffic = test_support::EveryAxleTraffic(s.pressure, s.dualSpacing);
  const EvalPointSet points = EvaluationPointOffsets(traffic);
  const WheelLayout wheels = WheelPositions(traffic);
  Geometry g;
  g.a = std::sqrt(4500.0 / s.pressure / 3.14159265358979);
  g.px.assign(points.x, points.x + points.nPoints);
  g.py.assign(points.y, points.y + points.nPoints);
  g.wx = {wheels.block[0].x[0], wheels.block[0].x[1]};
  g.wy = {wheels.block[0].y[0], wheels.block[0].y[1]};
  return g;
}

// sz, sx, sy and the strains x, y, z of the reference at every point.
std::vector<std::vector<double>> ReferenceAt(const Structure& s, const Geometry& g, double z) {
  std::vector<reference::Layer> layers;
  for (std::size_t i = 0; i < s.modulus.size(); ++i)
    layers.push_back({s.thickness[i] / g.a, s.modulus[i], s.poisson[i],
                      i + 1 == s.modulus.size() || s.bond[i] > 0.5});
  const reference::LayeredHalfSpace ref(layers);
  std::vector<double> rho;
  for (std::size_t i = 0; i < g.px.size(); ++i)
    for (std::size_t k = 0; k < g.wx.size(); ++k)
      rho.push_back(std::hypot(g.px[i] - g.wx[k], g.py[i] - g.wy[k]) / g.a);
  const std::vector<reference::Stresses> r = ref.AtDistances(rho, z / g.a, false, 0.25);
  double bottom = 0.0;
  std::size_t L = s.modulus.size() - 1;
  for (std::size_t i = 0; i + 1 < s.modulus.size(); ++i) {
    bottom += s.thickness[i];
    if (z < bottom) {
      L = i;
      break;
    }
  }
  const double E = s.modulus[L], nu = s.poisson[L], p = s.pressure;
  std::vector<std::vector<double>> out;
  for (std::size_t i = 0; i < g.px.size(); ++i) {
    double sz = 0.0, sx = 0.0, sy = 0.0;
    for (std::size_t k = 0; k < g.wx.size(); ++k) {
      const reference::Stresses& one = r[i * g.wx.size() + k];
      const double dx = g.px[i] - g.wx[k], dy = g.py[i] - g.wy[k], d = std::hypot(dx, dy);
      const double c = d > 0.0 ? dx / d : 0.0, sn = d > 0.0 ? dy / d : 0.0;
      sz += p * one.sz;
      sx += p * (d > 0.0 ? one.sr * c * c + one.st * sn * sn : one.st);
      sy += p * (d > 0.0 ? one.st * c * c + one.sr * sn * sn : one.st);
    }
    out.push_back({sz, sx, sy, (sx - nu * (sy + sz)) / E, (sy - nu * (sx + sz)) / E,
                   (sz - nu * (sx + sy)) / E});
  }
  return out;
}

// The readers' axle groups over positions (tandem p0 + p1 | 2 p2, tridem
// p0 + 2 p3 | 2 p4 + p5, quad p0 + 2 p3 + p6 | 2 p4 + 2 p5) of one value per
// point: the largest difference between two such sets.
double GroupDifference(const std::vector<double>& got, const std::vector<double>& want) {
  const int groups[6][7] = {{1, 1, 0, 0, 0, 0, 0}, {0, 0, 2, 0, 0, 0, 0}, {1, 0, 0, 2, 0, 0, 0},
                            {0, 0, 0, 0, 2, 1, 0}, {1, 0, 0, 2, 0, 0, 1}, {0, 0, 0, 0, 2, 2, 0}};
  double worst = 0.0;
  for (int location = 0; location < 10; ++location)
    for (const auto& g : groups) {
      double sum = 0.0;
      for (int k = 0; k < 7; ++k) sum += g[k] * (got[10 * k + location] - want[10 * k + location]);
      worst = std::max(worst, std::fabs(sum));
    }
  return worst;
}

std::mutex printing;

void Measure(int index, const Structure& s, std::map<int, Worst>& worst) {
  const Geometry g = RunGeometry(s);
  const int n = static_cast<int>(s.modulus.size());
  const int nPoints = static_cast<int>(g.px.size());
  auto session = std::make_unique<SolverSession>(SolverOptions{true, true, true, true, 1});
  const double area = 4500.0 / s.pressure;
  std::map<int, Worst> found;
  std::string lines;
  auto record = [&](int path, double z, const std::vector<std::vector<double>>& got,
                    const std::vector<std::vector<double>>& want, bool stresses) {
    Worst w;
    int worstPoint = 0;
    for (int i = 0; i < nPoints; ++i)
      for (int q = 0; q < 6; ++q) {
        if (std::isnan(got[i][q])) continue;  // the single-depth solver gives x and y strains only
        const double e = std::fabs(got[i][q] - want[i][q]);
        const double before = std::max(w.stress, w.strain);
        if (q < 3) w.stress = std::max(w.stress, e / s.pressure);
        else w.strain = std::max(w.strain, 1e6 * e);
        if (std::max(w.stress, w.strain) > before) worstPoint = i;
      }
    for (int q = stresses ? 0 : 3; q < (stresses ? 6 : 5); ++q) {
      std::vector<double> a(nPoints), b(nPoints);
      for (int i = 0; i < nPoints; ++i) {
        a[i] = got[i][q];
        b[i] = want[i][q];
      }
      const double e = GroupDifference(a, b);
      if (q < 3) w.groupStress = std::max(w.groupStress, e / s.pressure);
      else w.groupStrain = std::max(w.groupStrain, 1e6 * e);
    }
    const double rho = std::min(std::hypot(g.px[worstPoint] - g.wx[0], g.py[worstPoint] - g.wy[0]),
                                std::hypot(g.px[worstPoint] - g.wx[1], g.py[worstPoint] - g.wy[1])) /
                       g.a;
    char text[240];
    std::snprintf(text, sizeof text, "structure %d, depth %.4f in, point %d (%.1f radii)", index, z,
                  worstPoint, rho);
    w.where = text;
    std::snprintf(text, sizeof text,
                  "  %-34s z %.4f in: %.2e p %8.4f ue at point %2d (%.1f radii); groups %.2e p %8.4f ue\n",
                  kPaths[path], z, w.stress, w.strain, worstPoint, rho, w.groupStress, w.groupStrain);
    lines += text;
    found[path].Take(w);
  };
  try {
    if (!s.multiDepths.empty()) {
      RESPMULTI(*session, n, s.thickness.data(), s.poisson.data(), s.modulus.data(),
                static_cast<int>(s.multiDepths.size()), s.multiDepths.data(), s.bond.data(), nPoints,
                g.px.data(), g.py.data(), 2, g.a, area, s.pressure, 4500.0, g.wx.data(), g.wy.data(),
                1, 1);
      for (std::size_t d = 0; d < s.multiDepths.size(); ++d) {
        const double z = s.multiDepths[d];
        const ResponseType order[6] = {StressZ, StressX, StressY, StrainX, StrainY, StrainZ};
        std::vector<std::vector<double>> got(nPoints, std::vector<double>(6));
        for (int i = 0; i < nPoints; ++i)
          for (int q = 0; q < 6; ++q) got[i][q] = session->REHABSTRX.block[order[q]].at(i, d);
        record(z >= 0.1 * g.a ? 5 : z < s.thickness[0] ? 0 : 1, z, got, ReferenceAt(s, g, z), true);
      }
    }
    for (double z : s.singleDepths) {
      RESPPOINT(*session, n, s.thickness.data(), s.poisson.data(), s.modulus.data(), 1, z,
                s.bond.data(), nPoints, g.px.data(), g.py.data(), 2, g.a, area, s.pressure, 4500.0,
                g.wx.data(), g.wy.data(), 1, 1);
      const double nan = std::nan("");
      std::vector<std::vector<double>> got(nPoints, std::vector<double>(6, nan));
      for (int i = 0; i < nPoints; ++i) {
        got[i][3] = session->REHABSTRX.pointStrainX[i];
        got[i][4] = session->REHABSTRY.pointStrainY[i];
      }
      record(z < s.thickness[0] ? 2 : z < 0.1 * g.a ? 3 : 4, z, got, ReferenceAt(s, g, z), false);
    }
  } catch (const std::exception& e) {
    lines += std::string("  stopped: ") + e.what() + "\n";
  }
  std::lock_guard<std::mutex> lock(printing);
  std::printf("structure %d: %s\n%s", index, s.text.c_str(), lines.c_str());
  std::fflush(stdout);
  for (auto& [path, w] : found) worst[path].Take(w);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 24;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const int threads = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
  const int first = argc > 4 ? std::atoi(argv[4]) : 0;
  std::map<int, Worst> worst;
  int next = first;
  std::mutex taking;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (;;) {
        int index;
        {
          std::lock_guard<std::mutex> lock(taking);
          if (next >= first + count) return;
          index = next++;
        }
        Measure(index, Draw(seed * 1000003ULL + static_cast<std::uint64_t>(index)), worst);
      }
    });
  for (auto& t : pool) t.join();
  std::printf("\nlargest errors of %d structures (seed %llu):\n", count,
              static_cast<unsigned long long>(seed));
  for (const auto& [path, w] : worst)
    std::printf("  %-34s %.2e p %8.4f ue (%s); axle groups %.2e p %8.4f ue\n", kPaths[path], w.stress,
                w.strain, w.where.c_str(), w.groupStress, w.groupStrain);
  return 0;
}
