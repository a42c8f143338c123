#include "response/windowed_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

#include "response/bessel.h"
#include "response/half_space.h"
#include "response/layered_solver.h"
#include "response/normalised_layers.h"

namespace velmo {

namespace {

// Off the axis, the Bessel products split into two waves from this m on,
// for distances whose argument rho m is then above the asymptotic forms'
// lower end (3) too.
constexpr double kSplitFrom = 8.0;
constexpr double kAsymptoticFrom = 3.0;
// A wave's window: its width sigma is kWindowWidth / omega, and it runs
// kWindowTails sigma on either side of its centre (0.5 erfc(5) is 8e-13),
// starting at kSplitFrom, where the waves begin. What it drops is of the
// order of exp(-(omega sigma)^2 / 4) = 5e-6 of the wave, far below the
// Bessel forms' own accuracy (about 1e-7 of the pressure).
constexpr double kWindowWidth = 7.0;
constexpr double kWindowTails = 5.0;
// Waves slower than this run to the decay limit unwindowed.
constexpr double kSlowestWindowed = 0.2;
// The integrands have decayed by exp(-40) at m = kDecayLimit / s.
constexpr double kDecayLimit = 40.0;
// Panel widths: at most two units of the decay, one and a half periods of
// the fastest wave in use (8 Gauss points integrate them to about 1e-12;
// over two periods the farthest points lost up to 6e-6 of the pressure)
// and (geometric grading) the panel's distance from m = 0, after a first
// panel [0, kFirstPanel].
constexpr double kDecayPerPanel = 2.0;
constexpr double kPeriodsPerPanel = 1.5;
constexpr double kFirstPanel = 1e-2;

// The 8-point Gauss-Legendre rule on [-1, 1].
constexpr double kGaussX[8] = {-0.960289856497536231684, -0.796666477413626739592,
                               -0.525532409916328985818, -0.183434642495649804939,
                               0.183434642495649804939,  0.525532409916328985818,
                               0.796666477413626739592,  0.960289856497536231684};
constexpr double kGaussW[8] = {0.101228536290376259153, 0.222381034453374470544,
                               0.313706645877887287338, 0.362683783378361982965,
                               0.362683783378361982965, 0.313706645877887287338,
                               0.222381034453374470544, 0.101228536290376259153};

const double kNoNodes[1] = {0.0};

// One wave of frequency omega: integrated to the decay limit, or faded
// out by its window where that ends sooner; none at all has no share.
struct Wave {
  double omega = 0.0;
  bool windowed = false;
  double centre = 0.0, sigma = 1.0;
  double end = 0.0;  // no share from here on

  static Wave None() { return Wave{}; }
  static Wave ToDecay(double omega, double decayEnd) {
    Wave w;
    w.omega = omega;
    w.end = decayEnd;
    return w;
  }
  static Wave Faded(double omega, double decayEnd) {
    Wave w = ToDecay(omega, decayEnd);
    w.sigma = kWindowWidth / omega;
    w.centre = kSplitFrom + kWindowTails * w.sigma;
    if (w.centre + kWindowTails * w.sigma < decayEnd) {
      w.windowed = true;
      w.end = w.centre + kWindowTails * w.sigma;
    }
    return w;
  }
  double Share(double m) const {
    if (!(m < end)) return 0.0;
    return windowed ? 0.5 * std::erfc((m - centre) / sigma) : 1.0;
  }
};

// The waves of one distance. On the axis and near it (rho m under 3 where
// the products would split) the product is one wave, faded at its slower
// frequency (1 - rho; 1 on the axis); farther out it splits from kSplitFrom
// on into a fast wave (1 + rho) and a slow one (|1 - rho|), each faded at
// its own frequency, or the slow one run to the decay limit near a rim.
struct DistanceWaves {
  double rho;
  bool onAxis, split;
  Wave fast, slow;  // unsplit: fast is the whole product, slow none

  DistanceWaves(double r, double decayEnd)
      : rho(r), onAxis(r <= kPointOnAxis), split(!onAxis && r * kSplitFrom >= kAsymptoticFrom) {
    const double slower = std::fabs(1.0 - r);
    if (onAxis) {
      fast = Wave::Faded(1.0, decayEnd);
    } else if (!split) {
      fast = Wave::Faded(slower, decayEnd);
      fast.omega = 1.0 + r;  // the product's faster frequency sets its nodes
    } else {
      fast = Wave::Faded(1.0 + r, decayEnd);
    }
    slow = !split                      ? Wave::None()
           : slower >= kSlowestWindowed ? Wave::Faded(slower, decayEnd)
                                        : Wave::ToDecay(slower, decayEnd);
  }

  double End() const { return std::max(fast.end, slow.end); }
  // The fastest of its waves still in use at m.
  double Frequency(double m) const {
    if (!split || m < kSplitFrom) return m < fast.end ? fast.omega : 0.0;
    return std::max(m < fast.end ? fast.omega : 0.0, m < slow.end ? slow.omega : 0.0);
  }
  // F0, F1 at m, windows included.
  void Factors(double m, double* f) const {
    if (onAxis) {
      const double share = fast.Share(m);
      const double j1 = BesselJ1(m);
      f[0] = share * m * j1;
      f[1] = share * 0.5 * m * j1;
      return;
    }
    if (!split || m < kSplitFrom) {
      const double share = split ? 1.0 : fast.Share(m);
      const double j1 = BesselJ1(m);
      const double j0r = BesselJ0(rho * m);
      const double j1r = BesselJ1(rho * m);
      f[0] = share * m * j1 * j0r;
      f[1] = share * j1 * j1r / rho;
      return;
    }
    // J1(m) Jn(rho m) = f f' cos(theta) cos(theta') / sqrt(m rho m)
    //                 = f f' (cos(theta - theta') + cos(theta + theta')) / (2 m sqrt(rho)).
    const BesselWave w1 = BesselJ1Wave(m);
    const BesselWave w0r = BesselJ0Wave(rho * m);
    const BesselWave w1r = BesselJ1Wave(rho * m);
    const double slowShare = slow.Share(m), fastShare = fast.Share(m);
    const double scale = 0.5 / (m * std::sqrt(rho));
    f[0] = m * scale * w1.f * w0r.f *
           (slowShare * std::cos(w1.theta - w0r.theta) + fastShare * std::cos(w1.theta + w0r.theta));
    f[1] = scale * w1.f * w1r.f *
           (slowShare * std::cos(w1.theta - w1r.theta) + fastShare * std::cos(w1.theta + w1r.theta)) /
           rho;
  }
};

}  // namespace

const QuadratureTable kWindowedNodes{0, 0, kNoNodes, kNoNodes};

WindowedNodes::WindowedNodes(double s, const double* rho, int count)
    : s_(s), rho_(rho, rho + count), factors_(count) {
  const double decayEnd = kDecayLimit / s;
  std::vector<DistanceWaves> waves;
  double end = 0.0;
  for (int q = 0; q < count; ++q) {
    waves.emplace_back(rho[q], decayEnd);
    end = std::max(end, waves.back().End());
  }
  auto addPanel = [&](double a, double b) {
    const double centre = 0.5 * (a + b), half = 0.5 * (b - a);
    for (int g = 0; g < 8; ++g) {
      const double m = centre + half * kGaussX[g];
      m_.push_back(m);
      weight_.push_back(half * kGaussW[g] * s * std::exp(-m * s));
    }
  };
  addPanel(0.0, kFirstPanel);
  for (double a = kFirstPanel; a < end;) {
    double frequency = 0.0;
    for (const DistanceWaves& d : waves) frequency = std::max(frequency, d.Frequency(a));
    double width = std::min(a, kDecayPerPanel / s);
    if (frequency > 0.0)
      width = std::min(width, kPeriodsPerPanel * 2.0 * std::numbers::pi / frequency);
    const double b = std::min(a + width, end);
    addPanel(a, b);
    a = b;
  }
  for (int q = 0; q < count; ++q) {
    const double qEnd = waves[q].End();
    std::vector<double>& f = factors_[q];
    for (std::size_t k = 0; k < m_.size() && m_[k] < qEnd; ++k) {
      f.resize(f.size() + 2);
      waves[q].Factors(m_[k], f.data() + f.size() - 2);
    }
  }
}

bool WindowedNodes::Matches(double s, const double* rho, int count) const {
  return std::memcmp(&s, &s_, sizeof s) == 0 && count == static_cast<int>(rho_.size()) &&
         std::memcmp(rho, rho_.data(), rho_.size() * sizeof(double)) == 0;
}

std::size_t WindowedNodes::StoredValues() const {
  std::size_t count = rho_.size() + 2 * m_.size();
  for (const auto& f : factors_) count += f.size();
  return count;
}

void WalkWindowedPairs(const SolverInputCopy& in, SolverWorkspace& ws, double p, double s, int L,
                       const WalkOptions& walk, const NodeKernel& kernel, double depthInches) {
  const int nPairs = in.nPoints * in.nLoads;
  std::vector<int> walking;
  for (int q = 0; q < nPairs; ++q)
    if (ws.pair[q].walkOf == q) walking.push_back(q);
  WalkWindowedPairs(in, ws, p, s, L, walk, kernel, depthInches, walking.data(),
                    static_cast<int>(walking.size()));
}

void WalkWindowedPairs(const SolverInputCopy& in, SolverWorkspace& ws, double p, double s, int L,
                       const WalkOptions& walk, const NodeKernel& kernel, double depthInches,
                       const int* pairs, int count) {
  if (count == 0) return;
  const int nPairs = in.nPoints * in.nLoads;
  // The distances of the pairs, each once, in pair order.
  std::vector<double> rho;
  std::vector<int> distanceOf(nPairs, -1);
  for (int e = 0; e < count; ++e) {
    const int q = pairs[e];
    const double r = ws.pair[q].rho;
    int d = 0;
    while (d < static_cast<int>(rho.size()) && std::memcmp(&rho[d], &r, sizeof r) != 0) ++d;
    if (d == static_cast<int>(rho.size())) rho.push_back(r);
    distanceOf[q] = d;
  }
  const int nDistances = static_cast<int>(rho.size());
  std::unique_ptr<WindowedNodes> own;
  const WindowedNodes* nodes;
  if (walk.cache) {
    nodes = &walk.cache->Windowed(s, rho.data(), nDistances);
  } else {
    own = std::make_unique<WindowedNodes>(s, rho.data(), nDistances);
    nodes = own.get();
  }
  int used = 0;
  for (int d = 0; d < nDistances; ++d) used = std::max(used, nodes->NodesOf(d));

  // Per node, the layer terms as the integrands group them, weight included:
  // vertical W zBracket, radial W rBracket, W Q, and hoop W 2 nu (P3 - P4).
  WorkingLayerSystem& sys = ws.system;
  const double nu = sys.sysPoisson[L];
  std::vector<double> terms(4 * static_cast<std::size_t>(used));
  for (int k = 0; k < used; ++k) {
    const double m = nodes->M(k);
    int status = 0;
    const LayerWaves w =
        kernel.form == WaveForm::TopLayerRemainder
            ? TopLayerRemainderWaves(sys, ws.band, m, s, kernel.depthRatio, status, walk.bandOnly)
            : NormalisedLayerWaves(sys, ws.band, m, s, L, status, walk.bandOnly);
    if (status != 0) {
      char text[120];
      std::snprintf(text, sizeof text,
                    "singular layer system at depth %.6g in (layered elastic solution)",
                    depthInches);
      ThrowSolverLimit(text);
    }
    const double x = m * s;
    const double W = nodes->Weight(k) * p / s;
    double* t = terms.data() + 4 * k;
    t[0] = W * (w.p1 + w.p2 - (1.0 - x - 2.0 * nu) * w.p3 + (1.0 + x - 2.0 * nu) * w.p4);
    t[1] = W * (w.p1 + w.p2 + (1.0 + x + 2.0 * nu) * w.p3 - (1.0 - x + 2.0 * nu) * w.p4);
    t[2] = W * (w.p1 + w.p2 + (1.0 + x) * w.p3 - (1.0 - x) * w.p4);
    t[3] = W * 2.0 * nu * (w.p3 - w.p4);
  }

  for (int q = 0; q < nPairs; ++q) {
    if (distanceOf[q] < 0) continue;
    const int d = distanceOf[q];
    const double* f = nodes->FactorsOf(d);
    double Sz = 0.0, Sr = 0.0, St = 0.0;
    for (int k = 0, n = nodes->NodesOf(d); k < n; ++k) {
      const double* t = terms.data() + 4 * k;
      const double F0 = f[2 * k], F1 = f[2 * k + 1];
      Sz += F0 * t[0];
      Sr -= F0 * t[1] - F1 * t[2];
      St -= F0 * t[3] + F1 * t[2];
    }
    ws.pair[q].sums = StressSums{Sz, Sr, St};
  }
}

}  // namespace velmo
