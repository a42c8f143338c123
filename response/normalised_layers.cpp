#include "response/normalised_layers.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Solves for alpha_i, beta_i, gamma_i, delta_i of every layer (columns
// 4i-3 .. 4i) into band.solution.
void SolveNormalised(WorkingLayerSystem& sys, BandSystem& band, double m, int& status,
                     bool bandOnly) {
  const int n = sys.nLayers;
  double decay[kMaxSystemLayers + 1];
  LayerWaveDecay(sys, m, decay);
  // The rows with every growth factor 1 are the conditions at the interface
  // in terms of the waves' values there; the waves that start at the other
  // boundary of a layer arrive decayed across it.
  for (int i = 1; i <= n; ++i) sys.sysGrowth[i] = 1.0;
  sys.scaledUnknowns = false;
  LAYERSYS(sys, m, band, 4 * n, status, bandOnly, decay);
  if (status == 0)
    for (int r = 1; r <= 4 * n; ++r)
      if (!std::isfinite(band.solution[r])) status = 1;
}

}  // namespace

void LayerWaveDecay(const WorkingLayerSystem& sys, double m, double* decay) {
  const int n = sys.nLayers;
  const double* D = sys.sysDepth;
  // exp(-m h_i): how much a wave of layer i decays across the layer.
  decay[1] = std::exp(-m * D[1]);
  for (int i = 2; i <= n - 1; ++i) decay[i] = std::exp(-m * (D[i] - D[i - 1]));
  decay[n] = 1.0;
}

LayerWaves NormalisedLayerWaves(WorkingLayerSystem& sys, BandSystem& band, double m, double t,
                                int L, int& status, bool bandOnly) {
  SolveNormalised(sys, band, m, status, bandOnly);
  if (status != 0) return LayerWaves{};
  return NormalisedWavesOf(sys, band.solution, m, t, L);
}

LayerWaves NormalisedWavesOf(const WorkingLayerSystem& sys, const double* c, double m, double t,
                             int L) {
  LayerWaves w;
  const double* D = sys.sysDepth;
  const double top = L == 1 ? 0.0 : D[L - 1];
  // B_L exp(2 m D_L) = beta_L exp(m D_(L-1)); A_L exp(2 m t) = alpha_L exp(m (2 t - D_L)).
  const double fromTop = std::exp(m * top);
  w.p2 = c[4 * L - 2] * fromTop;
  w.p4 = c[4 * L] * fromTop;
  if (L < sys.nLayers) {
    const double fromBottom = std::exp(m * (2.0 * t - D[L]));
    w.p1 = c[4 * L - 3] * fromBottom;
    w.p3 = c[4 * L - 1] * fromBottom;
  }
  return w;
}

LayerWaves TopLayerRemainderWaves(WorkingLayerSystem& sys, BandSystem& band, double m, double s,
                                  double t, int& status, bool bandOnly) {
  SolveNormalised(sys, band, m, status, bandOnly);
  if (status != 0) return LayerWaves{};
  return TopLayerRemainderWavesOf(sys, band.solution, m, s, t);
}

LayerWaves TopLayerRemainderWavesOf(const WorkingLayerSystem& sys, const double* c, double m,
                                    double s, double t) {
  LayerWaves w;
  const double D1 = sys.sysDepth[1];
  const LayerWaves free = HalfSpaceWaves(m, sys.sysPoisson[1]);
  // The waves at depth t times exp(m s), the quadrature's weight undone:
  // rising alpha_1 exp(-m (D_1 - t)) exp(m s), falling (beta_1 - beta_free)
  // exp(-m t) exp(m s).
  const double up = std::exp(m * (s + t - D1));
  const double down = std::exp(m * (s - t));
  const double p1 = c[1] * up;
  const double p3 = c[3] * up;
  const double p2 = (c[2] - free.p2) * down;
  const double p4 = (c[4] - free.p4) * down;
  // The integrands' factors (1 +- x ...) of x = m s stand for those of m t.
  const double shift = m * (t - s);
  w.p1 = p1 + shift * p3;
  w.p2 = p2 + shift * p4;
  w.p3 = p3;
  w.p4 = p4;
  return w;
}

LayerWaves HalfSpaceWaves(double m, double nu) {
  LayerWaves w;
  w.p2 = 2.0 * nu / m;
  w.p4 = 1.0 / m;
  return w;
}

}  // namespace velmo
