/*
 * Computes the three stress sums of each pair that walks, using the windowed nodes. The pairs'
 * distinct distances select a WindowedNodes set, either borrowed from the run cache or built for
 * the call. The layer system is solved once per node, up to the largest node count any distance
 * uses, and each solution becomes four weighted layer terms. Every listed pair then sums its own
 * distance's Bessel factors against those terms. The first overload only gathers the pairs whose
 * walkOf is their own index and passes them to the second. Node solves run side by side in groups
 * of kSystemLanes where allowed, and a node a lane cannot take is solved alone.
 */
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
  // Only a pair whose walkOf equals its own index is passed on; the others get no sums from this
  // call.
  for (int q = 0; q < nPairs; ++q)
    if (ws.pair[q].walkOf == q) walking.push_back(q);
  WalkWindowedPairs(in, ws, p, s, L, walk, kernel, depthInches, walking.data(),
                    static_cast<int>(walking.size()));
}

void WalkWindowedPairs(const SolverInputCopy& in, SolverWorkspace& ws, double p, double s, int L,
                       const WalkOptions& walk, const NodeKernel& kernel, double depthInches,
                       const int* pairs, int count) {
  // An empty list returns before any node is built or solved, so no pair's sums change.
  if (count == 0) return;
  const int nPairs = in.nPoints * in.nLoads;
  // The distances of the pairs, each once, in pair order.
  std::vector<double> rho;
  // Maps a pair index to its slot in rho; a pair not in the list keeps -1 and is skipped by the
  // final loop.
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
  // With a cache the nodes are borrowed from it; without one, own builds a set for this call and
  // frees it on return.
  if (walk.cache) {
    nodes = &walk.cache->Windowed(s, rho.data(), nDistances);
  } else {
    own = std::make_unique<WindowedNodes>(s, rho.data(), nDistances);
    nodes = own.get();
  }
  int used = 0;
  // Nodes are solved only up to the largest NodesOf of any distance, so nodes that no distance
  // reaches cost nothing.
  for (int d = 0; d < nDistances; ++d) used = std::max(used, nodes->NodesOf(d));

  // Per node, the layer terms as the integrands group them, weight included:
  // vertical W zBracket, radial W rBracket, W Q, and hoop W 2 nu (P3 - P4).
  WorkingLayerSystem& sys = ws.system;
  const double nu = sys.sysPoisson[L];
  std::vector<double> terms(4 * static_cast<std::size_t>(used));
  const bool remainder = kernel.form == WaveForm::TopLayerRemainder;
  // Solves one node on its own in the wave form the kernel selects. A nonzero status throws
  // through ThrowSolverLimit, naming the depth in inches, so no pair gets sums from a singular
  // system.
  auto solveAlone = [&](double m) {
    int status = 0;
    const LayerWaves w =
        remainder
            ? TopLayerRemainderWaves(sys, ws.band, m, s, kernel.depthRatio, status, walk.bandOnly)
            : NormalisedLayerWaves(sys, ws.band, m, s, L, status, walk.bandOnly);
    if (status != 0) {
      char text[120];
      std::snprintf(text, sizeof text,
                    "singular layer system at depth %.6g in (layered elastic solution)",
                    depthInches);
      ThrowSolverLimit(text);
    }
    return w;
  };
  auto formTerms = [&](int k, const LayerWaves& w) {
    // The stored weight already holds the Gauss weight times s exp(-m s), so dividing by s and
    // scaling by p leaves the Gauss weight times exp(-m s) times the pressure.
    const double x = nodes->M(k) * s;
    const double W = nodes->Weight(k) * p / s;
    double* t = terms.data() + 4 * k;
    t[0] = W * (w.p1 + w.p2 - (1.0 - x - 2.0 * nu) * w.p3 + (1.0 + x - 2.0 * nu) * w.p4);
    t[1] = W * (w.p1 + w.p2 + (1.0 + x + 2.0 * nu) * w.p3 - (1.0 - x + 2.0 * nu) * w.p4);
    t[2] = W * (w.p1 + w.p2 + (1.0 + x) * w.p3 - (1.0 - x) * w.p4);
    t[3] = W * 2.0 * nu * (w.p3 - w.p4);
  };
  // The nodes' systems side by side (each lane the operations of its own
  // solve, so the same bits); a node its lane cannot take is solved alone.
  const bool inLanes = walk.bandOnly && sys.nLayers >= 2;
  LayerTerms layerTerms;
  // Lanes are used only for band-only solves of at least two layers. The LayerTerms are formed
  // once here and shared by every group.
  if (inLanes) FormLayerTerms(sys, layerTerms);
  const int n = sys.nLayers;
  double ones[kMaxSystemLayers + 1];
  // Every lane's growth points at this one array of ones, one entry per layer plus one.
  std::fill(ones, ones + n + 1, 1.0);
  double decay[kSystemLanes][kMaxSystemLayers + 1];
  LaneSystems lanes;
  for (int first = 0; first < used; first += kSystemLanes) {
    // The last group holds whatever nodes remain when used is not a multiple of kSystemLanes.
    const int count = std::min(kSystemLanes, used - first);
    LayerWaves waves[kSystemLanes];
    bool solved[kSystemLanes] = {};
    // A group of a single node skips the lanes and goes to the lone solve.
    if (inLanes && count > 1) {
      lanes.count = count;
      for (int e = 0; e < count; ++e) {
        lanes.m[e] = nodes->M(first + e);
        LayerWaveDecay(sys, lanes.m[e], decay[e]);
        lanes.growth[e] = ones;
        lanes.decay[e] = decay[e];
      }
      SolveLayerSystemsInLanes(sys, layerTerms, lanes, walk.wideVectors);
      double c[kMaxUnknowns + 1];
      for (int e = 0; e < count; ++e) {
        // A lane is taken only when it solved, reported status 0 and gave finite values; any other
        // node falls through to solveAlone, which may throw.
        if (!(lanes.solved[e] && lanes.status[e] == 0 && lanes.finite[e])) continue;
        // Solution rows run from 1 to 4 n and are copied into c at the same 1-based index; c[0] is
        // not written.
        for (int r = 1; r <= 4 * n; ++r) c[r] = lanes.solution[r][e];
        const double m = lanes.m[e];
        waves[e] = remainder ? TopLayerRemainderWavesOf(sys, c, m, s, kernel.depthRatio)
                             : NormalisedWavesOf(sys, c, m, s, L);
        solved[e] = true;
      }
    }
    for (int e = 0; e < count; ++e)
      if (!solved[e]) waves[e] = solveAlone(nodes->M(first + e));
    // Terms are formed in node order once the whole group is settled, by the same arithmetic
    // whichever route solved each node.
    for (int e = 0; e < count; ++e) formTerms(first + e, waves[e]);
  }
  // What the solves alone leave in the system, whichever way they went.
  for (int i = 1; i <= n; ++i) sys.sysGrowth[i] = 1.0;
  sys.scaledUnknowns = false;
  // transformVar is left at the m of the last node solved, node used - 1.
  if (used > 0) sys.transformVar = nodes->M(used - 1);

  for (int q = 0; q < nPairs; ++q) {
    // Pairs outside the list keep the sums they already had.
    if (distanceOf[q] < 0) continue;
    const int d = distanceOf[q];
    const double* f = nodes->FactorsOf(d);
    double Sz = 0.0, Sr = 0.0, St = 0.0;
    // Each pair sums only its own distance's nodes, in node order. Its result therefore does not
    // depend on how many nodes another distance needed.
    for (int k = 0, nodesOfD = nodes->NodesOf(d); k < nodesOfD; ++k) {
      const double* t = terms.data() + 4 * k;
      const double F0 = f[2 * k], F1 = f[2 * k + 1];
      Sz += F0 * t[0];
      // Per node, Sr gains -(F0 times the radial term minus F1 times Q), and St gains -(F0 times
      // the hoop term plus F1 times Q).
      Sr -= F0 * t[1] - F1 * t[2];
      St -= F0 * t[3] + F1 * t[2];
    }
    ws.pair[q].sums = StressSums{Sz, Sr, St};
  }
}

}  // namespace velmo
