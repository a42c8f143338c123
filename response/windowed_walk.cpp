#include "response/windowed_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "response/normalised_layers.h"
#include "response/transform_nodes.h"
#include "response/windowed_nodes.h"

namespace velmo {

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
