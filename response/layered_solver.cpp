#include "response/layered_solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/run_error.h"
#include "response/bessel.h"
#include "response/normalised_layers.h"
#include "response/response_integration.h"
#include "response/subdivision.h"
#include "response/windowed_nodes.h"
#include "response/worker_pool.h"

namespace velmo {

namespace {

// Depth ratio below which a depth is extrapolated from deeper levels: the
// transform variable m = x / t grows without bound near the surface.
constexpr double kNearSurfaceRatio = 0.1;
constexpr double kNearSurfaceLevelRatio[4] = {0.1, 0.15, 0.225, 0.3375};
// A near-surface depth needs a first layer at least this thick (in a) ...
constexpr double kThinTopLayer = 0.3375;
// ... unless it is within 0.01 in (single precision) of the surface.
constexpr double kThinTopMaxDepth = static_cast<double>(0.01f);
// Depths up to this (0.15 in single precision) use the 750-node table.
constexpr double kShallowTableRatio = static_cast<double>(0.15f);
constexpr double kDeepTableRatio = 3.0;
constexpr double kFarFromEveryLoad = 20.0;  // rho beyond which the surface takes the t = 0.1 values
bool AllFinite(const double* solution, int N) {
  for (int r = 1; r <= N; ++r)
    if (!std::isfinite(solution[r])) return false;
  return true;
}

std::string DepthText(double depthInches) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g in", depthInches);
  return text;
}

// Cubic Lagrange interpolation at t through the surface and the first three
// levels (held in single precision, as the level depths always were).
double InterpolateNearSurface(double t, double v0, double v1, double v2, double v3) {
  const double t1 = static_cast<double>(0.1f);
  const double t2 = static_cast<double>(0.15f);
  const double t3 = static_cast<double>(0.225f);
  const double w0 = (t - t1) * (t - t2) * (t - t3) / -0.003375;
  const double w1 = t * (t - t2) * (t - t3) / 0.000625;
  const double w2 = t * (t - t1) * (t - t3) / -0.0005625;
  const double w3 = t * (t - t1) * (t - t2) / 0.002109375;
  return w0 * v0 + w1 * v1 + w2 * v2 + w3 * v3;
}

// J1(m) of node j, from the run cache when the walk has one.
double NodeBesselJ1(int j, double m, const WalkOptions& walk) {
  if (walk.cache) return walk.cache->BesselJ1OfNode(j, m);
  double j1 = 0.0;
  int unusedStatus = 0;
  BESSELJ(m, 1, j1, 1e-10, unusedStatus);
  return j1;
}

// The terms of node j (abscissa x, m = x / t) for layer L of n from the
// coefficients A_L, B_L, C_L, D_L of its layer system's solution; toLayer is
// the factor that takes B_L, D_L to the depth.
NodeTerms TermsOfNode(const double* coefficients, int j, double x, double m, int L, int n,
                      bool unitGrowth, double toLayer, const WalkOptions& walk) {
  const double growth = unitGrowth ? 1.0
                        : walk.cache ? walk.cache->NodeGrowth(j, x)
                                     : std::exp(2.0 * x);
  NodeTerms node;
  node.m = m;
  node.p1 = coefficients[0] * growth;
  node.p2 = coefficients[1] * toLayer;
  node.p3 = coefficients[2] * growth;
  node.p4 = coefficients[3] * toLayer;
  if (L == n) {
    node.p1 = 0.0;
    node.p3 = 0.0;
  }
  node.besselJ1m = NodeBesselJ1(j, m, walk);
  return node;
}

}  // namespace

void ThrowSolverLimit(const std::string& what) {
  throw platform::RunError(platform::ErrorKind::NumericalLimit, "", 0, what);
}

bool InsideThinTopLayer(double z, double t, const WorkingLayerSystem& sys, double thinTop) {
  return sys.sysDepth[1] < thinTop && z > kThinTopMaxDepth && t < sys.sysDepth[1];
}

bool BelowThinTopLayer(double z, double t, const WorkingLayerSystem& sys, double thinTop) {
  return sys.sysDepth[1] < thinTop && z > kThinTopMaxDepth && !(t < sys.sysDepth[1]);
}

WalkOptions WalkAt(const SolverOptions& options, RunCaches* caches, const double* abscissae,
                   int nNodes, double t) {
  return WalkOptions{options.runCaches && caches ? &caches->Entry(abscissae, nNodes, t) : nullptr,
                     options.bandOnly, options.shareEqualDistances, options.wideVectors};
}

int LayerHolding(const WorkingLayerSystem& sys, double t) {
  for (int i = 1; i <= sys.nLayers - 1; ++i)
    if (sys.sysDepth[i] > t) return i;
  return sys.nLayers;
}

void CheckSolverCapacity(int n, int nDepth, int nPoints, int nLoads, const char* solver,
                         const char* depthsWord) {
  if (n < 1 || n > kSolverMaxInputLayers || nDepth < 0 || nDepth > kBlockDepths || nPoints < 0 ||
      nPoints > kBlockPoints || nLoads < 1 || nLoads > kSolverMaxLoads) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s capacity exceeded (layers 1..%d, %s 0..%d, points 0..%d, loads 1..%d)",
                  solver, kSolverMaxInputLayers, depthsWord, kBlockDepths, kBlockPoints,
                  kSolverMaxLoads);
    ThrowSolverLimit(text);
  }
}

void CheckSolverInput(int n, const double* modulus, double radius) {
  char text[160];
  if (!(radius > 0.0) || !std::isfinite(radius)) {
    std::snprintf(text, sizeof text, "layered elastic solver: contact radius %.6g in is not positive",
                  radius);
    ThrowSolverLimit(text);
  }
  for (int i = 0; i < n; ++i)
    if (!(modulus[i] > 0.0) || !std::isfinite(modulus[i])) {
      std::snprintf(text, sizeof text,
                    "layered elastic solver: layer %d of %d has modulus %.6g psi (must be positive)",
                    i + 1, n, modulus[i]);
      ThrowSolverLimit(text);
    }
}

void LoadWorkingLayers(const SolverInputCopy& in, int n, WorkingLayerSystem& sys) {
  sys.nLayers = n;
  for (int i = 1; i <= n; ++i) {
    sys.sysPoisson[i] = in.layerPoisson[i - 1];
    sys.sysDepth[i] = in.layerDepth[i - 1];
    sys.sysModulus[i] = in.layerModulus[i - 1];
    sys.sysBond[i] = in.interfaceBond[i - 1];
  }
  sys.radius = in.radius;
}

NodeTerms SolveTransformNode(SolverWorkspace& ws, int j, double x, double t, int L,
                             bool unitGrowth, double depthInches, const WalkOptions& walk,
                             GeometryExponentials* exponentials) {
  WorkingLayerSystem& sys = ws.system;
  const int n = sys.nLayers;
  const int N = 4 * n;
  const double* D = sys.sysDepth;
  const double m = x / t;
  double toLayer;
  if (exponentials) {
    const double* e = exponentials->ForNode(j, m);
    for (int i = 1; i <= n - 1; ++i) sys.sysGrowth[i] = e[i];
    toLayer = e[n];
  } else {
    sys.sysGrowth[1] = std::exp(2.0 * m * D[1]);
    for (int i = 2; i <= n - 1; ++i) sys.sysGrowth[i] = std::exp(2.0 * m * (D[i] - D[i - 1]));
    toLayer = std::exp(2.0 * m * D[L]);
  }
  int status = 0;
  bool scaled = false;
  LAYERSYS(sys, m, ws.band, N, status, walk.bandOnly);
  if (status != 0 || !AllFinite(ws.band.solution, N)) {
    // A stiff layer over a much softer one can push an interface row past
    // the double range at the largest admitted m; solve the same equations
    // for the growth-scaled unknowns e_i B_i, e_i D_i instead.
    sys.scaledUnknowns = true;
    LAYERSYS(sys, m, ws.band, N, status, walk.bandOnly);
    sys.scaledUnknowns = false;
    if (status == 0 && !AllFinite(ws.band.solution, N)) status = 1;
    scaled = true;
  }
  if (status != 0)
    ThrowSolverLimit("singular layer system at depth " + DepthText(depthInches) +
                     " (layered elastic solution)");
  // B_L exp(2 m D_L); from e_L B_L that is e_L B_L exp(2 m D_(L-1)).
  if (scaled) toLayer = std::exp(2.0 * m * (L == 1 ? 0.0 : D[L - 1]));
  return TermsOfNode(ws.band.solution + 4 * L - 3, j, x, m, L, n, unitGrowth, toLayer, walk);
}

NodeTerms SolveTransformNodesSideBySide(SolverWorkspace& ws, int j, int count, const double* x,
                                        double t, int L, bool unitGrowth, double depthInches,
                                        const WalkOptions& walk, GeometryExponentials& exponentials,
                                        NodeTerms* ahead, bool* aheadSolved) {
  const WorkingLayerSystem& sys = ws.system;
  const int n = sys.nLayers;
  LaneSystems lanes;
  lanes.count = count;
  const double* e[kSystemLanes];
  for (int k = 0; k < count; ++k) {
    lanes.m[k] = x[j - 1 - k] / t;
    e[k] = exponentials.ForNode(j - k, lanes.m[k]);
    lanes.growth[k] = e[k];  // e_n, which holds exp(2 m D_L) here, is not read
  }
  SolveLayerSystemsInLanes(sys, ws.layerTerms, lanes, walk.wideVectors);
  // What the node-by-node solve would take from the blocks.
  auto terms = [&](int k) {
    double coefficients[4];
    for (int c = 0; c < 4; ++c) coefficients[c] = lanes.solution[4 * L - 3 + c][k];
    return TermsOfNode(coefficients, j - k, x[j - 1 - k], lanes.m[k], L, n, unitGrowth, e[k][n],
                       walk);
  };
  auto plain = [&](int k) { return lanes.solved[k] && lanes.status[k] == 0 && lanes.finite[k]; };
  for (int k = 1; k < count; ++k) {
    aheadSolved[k - 1] = plain(k);
    if (aheadSolved[k - 1]) ahead[k - 1] = terms(k);
  }
  if (plain(0)) return terms(0);
  return SolveTransformNode(ws, j, x[j - 1], t, L, unitGrowth, depthInches, walk, &exponentials);
}

NodeTerms NormalisedWaveNode(SolverWorkspace& ws, int j, double x, double t, int L,
                             double depthInches, const WalkOptions& walk) {
  const double m = x / t;
  int status = 0;
  const LayerWaves waves = NormalisedLayerWaves(ws.system, ws.band, m, t, L, status, walk.bandOnly);
  if (status != 0)
    ThrowSolverLimit("singular layer system at depth " + DepthText(depthInches) +
                     " (layered elastic solution)");
  NodeTerms node;
  node.m = m;
  node.p1 = waves.p1;
  node.p2 = waves.p2;
  node.p3 = waves.p3;
  node.p4 = waves.p4;
  node.besselJ1m = NodeBesselJ1(j, m, walk);
  return node;
}

double SurfaceVerticalStress(const SolverInputCopy& in, double px, double py, double p) {
  for (int k = 0; k < in.nLoads; ++k) {
    const double dx = px - in.loadX[k];
    const double dy = py - in.loadY[k];
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r <= in.radius) return r < in.radius ? p : p / 2.0;
  }
  return 0.0;
}

void CheckPlausible(double depthInches, int point, double sz, double sx, double sy, double strain1,
                    double strain2, double p, int nLoads) {
  char text[200];
  if (!std::isfinite(sz) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(strain1) ||
      !std::isfinite(strain2)) {
    std::snprintf(text, sizeof text,
                  "layered elastic solution is not finite at depth %.6g in, point %d", depthInches,
                  point);
    ThrowSolverLimit(text);
  }
  if (depthInches > 0.0 && std::fabs(sz) > 10.0 * p * nLoads) {
    std::snprintf(text, sizeof text,
                  "layered elastic solution diverged at depth %.6g in, point %d: vertical stress "
                  "%.6g psi exceeds 10 x tire pressure x %d loads",
                  depthInches, point, sz, nLoads);
    ThrowSolverLimit(text);
  }
}

namespace {

// Level 1 (the surface) from levels 2..5 (t = 0.1, 0.15, 0.225, 0.3375).
void BuildSurfaceLevel(const SolverInputCopy& in, double p, PointStresses* level) {
  PointStresses& surface = level[1];
  const PointStresses* v = level;
  for (int i = 0; i < in.nPoints; ++i) {
    surface.sz[i] = SurfaceVerticalStress(in, in.pointX[i], in.pointY[i], p);
    bool farFromAll = true;
    for (int k = 0; k < in.nLoads; ++k) {
      const double dx = in.pointX[i] - in.loadX[k];
      const double dy = in.pointY[i] - in.loadY[k];
      if (!(std::sqrt(dx * dx + dy * dy) / in.radius > kFarFromEveryLoad)) farFromAll = false;
    }
    if (farFromAll) {
      surface.sx[i] = v[2].sx[i];
      surface.sy[i] = v[2].sy[i];
    } else {
      surface.sx[i] = 7.67368421 * v[2].sx[i] - 10.8 * v[3].sx[i] + 4.8 * v[4].sx[i] -
                      0.67368421 * v[5].sx[i];
      surface.sy[i] = 7.67368421 * v[2].sy[i] - 10.8 * v[3].sy[i] + 4.8 * v[4].sy[i] -
                      0.67368421 * v[5].sy[i];
    }
  }
}

// Stresses of a near-surface depth z (ratio t): the surface level, or below
// a thin first layer the interpolation between it and the first three levels
// (written to `interpolated`).
const PointStresses& NearSurfaceStresses(const SolverInputCopy& in, double z, double t,
                                         bool thinTop, const PointStresses* v,
                                         PointStresses& interpolated) {
  if (!(z > kInterpolateBelow && thinTop)) return v[1];
  for (int i = 0; i < in.nPoints; ++i) {
    interpolated.sz[i] = InterpolateNearSurface(t, v[1].sz[i], v[2].sz[i], v[3].sz[i], v[4].sz[i]);
    interpolated.sx[i] = InterpolateNearSurface(t, v[1].sx[i], v[2].sx[i], v[3].sx[i], v[4].sx[i]);
    interpolated.sy[i] = InterpolateNearSurface(t, v[1].sy[i], v[2].sy[i], v[3].sy[i], v[4].sy[i]);
  }
  return interpolated;
}

// The six responses of one depth at every point, by response type.
struct DepthResponses {
  double value[kResponseTypes][kBlockPoints];
};

// Checks the stresses of the depth z (in) and forms its responses: the
// stresses and the strains of a layer with modulus E and Poisson ratio nu.
void FormResponses(const SolverInputCopy& in, double p, double z, double E, double nu,
                   const PointStresses& result, DepthResponses& out) {
  for (int i = 0; i < in.nPoints; ++i) {
    const double sz = result.sz[i], sx = result.sx[i], sy = result.sy[i];
    CheckPlausible(z, i + 1, sz, sx, sy, (sx - nu * (sy + sz)) / E, (sz - nu * (sx + sy)) / E, p,
                   in.nLoads);
  }
  for (int i = 0; i < in.nPoints; ++i) {
    const double sz = result.sz[i], sx = result.sx[i], sy = result.sy[i];
    out.value[StressZ][i] = sz;
    out.value[StressY][i] = sy;
    out.value[StressX][i] = sx;
    out.value[StrainZ][i] = (sz - nu * (sx + sy)) / E;
    out.value[StrainX][i] = (sx - nu * (sy + sz)) / E;
    out.value[StrainY][i] = (sy - nu * (sx + sz)) / E;
  }
}

// The responses of depth d (1-based) into the blocks.
void WriteResponses(const SolverInputCopy& in, int d, const DepthResponses& responses,
                    RehabStrX& out) {
  for (int type = 0; type < kResponseTypes; ++type)
    for (int i = 0; i < in.nPoints; ++i) out.block[type].at(i, d - 1) = responses.value[type][i];
}

// Checks the stresses of depth d (1-based) and stores them with the strains
// of a layer with modulus E and Poisson ratio nu.
void StoreDepth(const SolverInputCopy& in, double p, int d, double E, double nu,
                const PointStresses& result, RehabStrX& out) {
  DepthResponses responses;
  FormResponses(in, p, in.depthZ[d - 1], E, nu, result, responses);
  WriteResponses(in, d, responses, out);
}

const QuadratureTable& TableFor(double t) {
  return t <= kShallowTableRatio ? kLaguerre750 : t < kDeepTableRatio ? kLaguerre500 : kLaguerre250;
}

// ---- A depth within 0.1 a of the surface, deeper than 0.01 in, inside a
// first layer thinner than 0.3375 a. The near-surface levels would leave
// the layer, so the stresses are split: a half-space of layer 1's material,
// whose stresses are known at any depth (half_space.h), plus what the layers
// below change, which decays like exp(-m (2 D_1 - t)) and so integrates
// directly at the depth over the windowed nodes of s = 2 D_1 - t
// (windowed_nodes.h).

// The quadrature ratio of the remainder: the distance to the surface of the
// depth's image in the bottom of layer 1.
double RemainderRatio(const SolverInputCopy& in, double t) { return 2.0 * in.layerDepth[0] - t; }

// The stresses of thin-top depth z (ratio t) into out.
void SolveThinTopDepth(const SolverInputCopy& in, SolverWorkspace& ws, double p, int n, double z,
                       double t, const SolverOptions& options, RunCaches* caches,
                       PointStresses& out) {
  const QuadratureTable& table = kWindowedNodes;
  const double s = RemainderRatio(in, t);
  LoadWorkingLayers(in, n, ws.system);
  BANDWIDTH(ws.system, ws.band.rowExtent, ws.band.colExtent);
  IntegrateResponses(in, ws, p, table.abscissa, table.weight, table.nNodes, s, 1, false, false, z,
                     kMultiDepthRule, WalkAt(options, caches, table.abscissa, table.nNodes, s), out,
                     NodeKernel{WaveForm::TopLayerRemainder, t});
}

// ---- A depth within 0.1 a of the surface, deeper than 0.01 in, at or below
// the bottom of a first layer thinner than 0.3375 a (the second of two thin
// sublayers near the surface that did not merge). The near-surface levels
// would cross layers, so the depth is integrated directly at its own ratio,
// as a deeper one is, with the waves normalised per layer: nothing grows
// with m, so the layers stay uncut (no subdivision room is taken). The
// Bessel factors of a point far from the loads oscillate in x = m t with a
// period of about 2 pi t / rho, too fast for any Laguerre table (the
// shallow one leaves up to 5e-2 of the pressure at 10 to 30 radii): the
// depth takes the windowed nodes of its ratio (windowed_nodes.h).
constexpr const QuadratureTable& kBelowThinTopTable = kWindowedNodes;

// The stresses of depth z (ratio t) below a thin top layer into out; the
// layer holding it is ws.layerOfDepth.
void SolveBelowThinTopDepth(const SolverInputCopy& in, SolverWorkspace& ws, double p, int n,
                            double z, double t, const SolverOptions& options, RunCaches* caches,
                            PointStresses& out) {
  const QuadratureTable& table = kBelowThinTopTable;
  LoadWorkingLayers(in, n, ws.system);
  BANDWIDTH(ws.system, ws.band.rowExtent, ws.band.colExtent);
  ws.layerOfDepth = LayerHolding(ws.system, t);
  IntegrateResponses(in, ws, p, table.abscissa, table.weight, table.nNodes, t, ws.layerOfDepth,
                     false, false, z, kMultiDepthRule,
                     WalkAt(options, caches, table.abscissa, table.nNodes, t), out,
                     NodeKernel{WaveForm::NormalisedEveryNode, t});
}

}  // namespace

void RESPKERNEL(const SolverInputCopy& in, SolverWorkspace& ws, double p, const double* abscissae,
                const double* weights, int d, int nNodes, int& nearSurfaceDone, int n,
                RehabStrX& out, const SolverOptions& options, RunCaches* caches) {
  std::memcpy(ws.responseMode, "    ", 5);
  WorkingLayerSystem& sys = ws.system;
  LoadWorkingLayers(in, n, sys);
  const double z = in.depthZ[d - 1];
  const double t = z / in.radius;
  const bool nearSurface = t < kNearSurfaceRatio;
  const bool thinTop = sys.sysDepth[1] < kThinTopLayer;
  if (nearSurface && InsideThinTopLayer(z, t, sys, kThinTopLayer)) {
    SolveThinTopDepth(in, ws, p, n, z, t, options, caches, ws.result);
    ws.layerOfDepth = 1;
    StoreDepth(in, p, d, sys.sysModulus[1], sys.sysPoisson[1], ws.result, out);
    return;
  }
  if (nearSurface && BelowThinTopLayer(z, t, sys, kThinTopLayer)) {
    SolveBelowThinTopDepth(in, ws, p, n, z, t, options, caches, ws.result);
    StoreDepth(in, p, d, sys.sysModulus[ws.layerOfDepth], sys.sysPoisson[ws.layerOfDepth],
               ws.result, out);
    return;
  }
  if (nearSurface) std::memcpy(ws.responseMode, "EXTR", 5);

  const PointStresses* result = &ws.result;
  if (!nearSurface) {
    sys.depthRatio = t;
    SUBLAYER(sys);
    BANDWIDTH(sys, ws.band.rowExtent, ws.band.colExtent);
    ws.layerOfDepth = LayerHolding(sys, t);
    IntegrateResponses(in, ws, p, abscissae, weights, nNodes, t, ws.layerOfDepth, false, false,
                       z, kMultiDepthRule, WalkAt(options, caches, abscissae, nNodes, t), ws.result);
  } else {
    if (nearSurfaceDone == 0) {
      for (int level = 0; level < 4; ++level) {
        LoadWorkingLayers(in, n, sys);
        const double tl = kNearSurfaceLevelRatio[level];
        sys.depthRatio = tl;
        SUBLAYER(sys);
        BANDWIDTH(sys, ws.band.rowExtent, ws.band.colExtent);
        IntegrateResponses(in, ws, p, abscissae, weights, nNodes, tl, 1, true, thinTop, z,
                           kMultiDepthRule, WalkAt(options, caches, abscissae, nNodes, tl),
                           ws.level[level + 2]);
      }
      BuildSurfaceLevel(in, p, ws.level);
    }
    // The layer of a near-surface depth is the first one, also when the
    // levels are reused from an earlier depth of the call.
    LoadWorkingLayers(in, n, sys);
    ws.layerOfDepth = 1;
    result = &NearSurfaceStresses(in, z, t, thinTop, ws.level, ws.result);
  }

  StoreDepth(in, p, d, sys.sysModulus[ws.layerOfDepth], sys.sysPoisson[ws.layerOfDepth], *result,
             out);
  if (nearSurface && nearSurfaceDone == 0) nearSurfaceDone = 1;
}

namespace {

// ---- The depths of one call on several threads.
//
// The depths are first planned on the calling thread, in depth order: the
// layers of every ordinary depth and near-surface level are subdivided, and
// a depth that would stop the solver ends the plan there. The integrations
// then run as independent jobs (the near-surface levels first), each with
// its own workspace and node cache. Last, again in depth order on the
// calling thread, every depth is finished and stored, and the first failure
// in depth order is raised: the blocks and the error are those of the
// depth-by-depth computation.

// True when SUBLAYER stays within its layer limit for sys. The count is that
// of SUBLAYER's own cuts; its message and stop must wait for their turn in
// depth order.
bool SubdivisionFits(const WorkingLayerSystem& sys) {
  const double limit = 30.0 * sys.depthRatio;
  double interfaces = sys.nLayers - 1;
  for (int i = 1; i <= sys.nLayers - 1; ++i) {
    const double top = i == 1 ? 0.0 : sys.sysDepth[i - 1];
    const double h = sys.sysDepth[i] - top;
    if (h > limit)
      interfaces += static_cast<double>(static_cast<long long>(std::min(h / limit, 1e15)));
    if (interfaces > kMaxSystemLayers - 1) return false;
  }
  return true;
}

// One integration: an ordinary depth or one near-surface level.
struct DepthJob {
  WorkingLayerSystem system;  // subdivided for t
  const QuadratureTable* table = nullptr;
  double t = 0.0;
  int layer = 1;
  bool nearSurface = false;
  bool unitGrowth = false;
  double depthInches = 0.0;
  PointStresses* out = nullptr;
  DepthCache* cache = nullptr;
  NodeKernel kernel;
  // A job that finishes its depth itself (any but a near-surface level)
  // forms its responses, with this layer's E and nu.
  bool finishesDepth = false;
  DepthResponses* responses = nullptr;
  double modulus = 0.0, poisson = 0.0;
  std::exception_ptr error;  // of the integration or the responses
};

// What finishing depth d takes.
struct DepthPlan {
  int copyOf = -1;        // an earlier depth of the same value
  int job = -1;           // the integration of an ordinary depth
  int firstLevelJob = -1; // the first near-surface depth: its level jobs ...
  int levelJobs = 0;      // ... (fewer than 4 when a level cannot be subdivided)
  int remainderJob = -1;  // a depth inside a thin first layer
  std::unique_ptr<WorkingLayerSystem> tooManyLayers;  // the subdivision that stops
};

struct MultiDepthCall {
  RunCaches* caches = nullptr;  // the session's, when the options use them
  std::vector<DepthJob> jobs;
  std::vector<DepthPlan> plans;  // depths 1..planned at 0..planned-1
  std::vector<PointStresses> results;
  std::vector<DepthResponses> responses;
  PointStresses level[kNearSurfaceLevels + 1];
  PointStresses interpolated;
};

// What RESPMULTI keeps in the session from call to call: the call plan (no
// allocation per step) and a workspace per participating thread.
// How long a job of the last call took, to hand the longest out first in
// the next call (the depths of a run's calls are the same ones).
struct JobTime {
  double t = -1.0;  // the job's depth ratio
  bool nearSurface = false;
  double seconds = 0.0;
};

struct MultiDepthState : SolverState {
  MultiDepthCall call;
  std::vector<JobTime> lastTimes;  // by job index
  std::vector<std::unique_ptr<SolverWorkspace>> workspaces =
      std::vector<std::unique_ptr<SolverWorkspace>>(HardwareThreads());

  SolverWorkspace& Workspace(int participant) {
    auto& ws = workspaces[participant];
    if (!ws) ws = std::make_unique<SolverWorkspace>();
    return *ws;
  }
};

MultiDepthState& StateOf(SolverSession& session) {
  if (!session.multiDepth) session.multiDepth = std::make_unique<MultiDepthState>();
  return static_cast<MultiDepthState&>(*session.multiDepth);
}

DepthJob& AddJob(MultiDepthCall& call, const WorkingLayerSystem& sys, const QuadratureTable& table,
                 double t, int L, bool nearSurface, bool unitGrowth, double z, bool runCaches) {
  DepthJob& job = call.jobs.emplace_back();
  job.system = sys;
  job.table = &table;
  job.t = t;
  job.layer = L;
  job.nearSurface = nearSurface;
  job.unitGrowth = unitGrowth;
  job.depthInches = z;
  job.cache = runCaches && call.caches ? &call.caches->Entry(table.abscissa, table.nNodes, t)
                                       : nullptr;
  return job;
}

// The job forms its depth's responses with a layer of modulus E and Poisson
// ratio nu (its DepthResponses are given before the jobs run).
void FinishesDepth(DepthJob& job, double E, double nu) {
  job.finishesDepth = true;
  job.modulus = E;
  job.poisson = nu;
}

void PlanDepths(const SolverInputCopy& in, int n, const SolverOptions& options,
                MultiDepthCall& call) {
  WorkingLayerSystem sys;
  bool levelsPlanned = false;
  for (int d = 1; d <= in.nDepths; ++d) {
    DepthPlan& plan = call.plans.emplace_back();
    const double z = in.depthZ[d - 1];
    if (options.copyDuplicateDepths)
      for (int e = 1; e < d && plan.copyOf < 0; ++e)
        if (std::memcmp(&in.depthZ[e - 1], &z, sizeof z) == 0) plan.copyOf = e;
    if (plan.copyOf > 0) continue;

    LoadWorkingLayers(in, n, sys);
    const double t = z / in.radius;
    const QuadratureTable& table = TableFor(t);
    if (t >= kNearSurfaceRatio) {
      sys.depthRatio = t;
      if (!SubdivisionFits(sys)) {
        plan.tooManyLayers = std::make_unique<WorkingLayerSystem>(sys);
        return;
      }
      SUBLAYER(sys);
      plan.job = static_cast<int>(call.jobs.size());
      DepthJob& job =
          AddJob(call, sys, table, t, LayerHolding(sys, t), false, false, z, options.runCaches);
      FinishesDepth(job, job.system.sysModulus[job.layer], job.system.sysPoisson[job.layer]);
      continue;
    }
    if (InsideThinTopLayer(z, t, sys, kThinTopLayer)) {
      const double s = RemainderRatio(in, t);
      plan.remainderJob = static_cast<int>(call.jobs.size());
      DepthJob& job = AddJob(call, sys, kWindowedNodes, s, 1, false, false, z, options.runCaches);
      job.kernel = NodeKernel{WaveForm::TopLayerRemainder, t};
      FinishesDepth(job, in.layerModulus[0], in.layerPoisson[0]);
      continue;
    }
    if (BelowThinTopLayer(z, t, sys, kThinTopLayer)) {
      plan.job = static_cast<int>(call.jobs.size());
      DepthJob& job =
          AddJob(call, sys, kBelowThinTopTable, t, LayerHolding(sys, t), false, false, z,
                 options.runCaches);
      job.kernel = NodeKernel{WaveForm::NormalisedEveryNode, t};
      FinishesDepth(job, job.system.sysModulus[job.layer], job.system.sysPoisson[job.layer]);
      continue;
    }
    if (levelsPlanned) continue;
    levelsPlanned = true;
    const bool thinTop = sys.sysDepth[1] < kThinTopLayer;
    plan.firstLevelJob = static_cast<int>(call.jobs.size());
    for (int level = 0; level < 4; ++level) {
      LoadWorkingLayers(in, n, sys);
      const double tl = kNearSurfaceLevelRatio[level];
      sys.depthRatio = tl;
      if (!SubdivisionFits(sys)) {
        plan.tooManyLayers = std::make_unique<WorkingLayerSystem>(sys);
        return;
      }
      SUBLAYER(sys);
      DepthJob& job = AddJob(call, sys, table, tl, 1, true, thinTop, z, options.runCaches);
      job.out = &call.level[level + 2];
      ++plan.levelJobs;
    }
  }
}

void RunDepthJobs(SolverSession& session, const SolverInputCopy& in, double p,
                  MultiDepthState& state) {
  const SolverOptions& options = session.options;
  MultiDepthCall& call = state.call;
  const int nJobs = static_cast<int>(call.jobs.size());
  const int participants = session.Threads();
  // The longest jobs first, so the shortest fill the end of the call: as
  // long as the same job took in the last call, else the near-surface
  // levels first. The order changes no value.
  std::vector<JobTime>& times = state.lastTimes;
  times.resize(nJobs);
  std::vector<double> expected(nJobs);
  for (int j = 0; j < nJobs; ++j) {
    const DepthJob& job = call.jobs[j];
    const bool known = std::memcmp(&times[j].t, &job.t, sizeof job.t) == 0 &&
                       times[j].nearSurface == job.nearSurface;
    expected[j] = known ? times[j].seconds : job.nearSurface ? 1.0 : 0.0;
    times[j] = JobTime{job.t, job.nearSurface, 0.0};
  }
  std::vector<int> order(nJobs);
  for (int j = 0; j < nJobs; ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(),
                   [&](int u, int v) { return expected[u] > expected[v]; });
  for (int w = 0; w < participants; ++w) state.Workspace(w);
  session.workers.Run(nJobs, participants, [&](int index, int participant) {
    DepthJob& job = call.jobs[order[index]];
    SolverWorkspace& ws = state.Workspace(participant);
    const auto start = std::chrono::steady_clock::now();
    try {
      std::unique_lock<std::mutex> ownCache;
      if (job.cache) ownCache = std::unique_lock<std::mutex>(job.cache->busy);
      ws.system = job.system;
      BANDWIDTH(ws.system, ws.band.rowExtent, ws.band.colExtent);
      IntegrateResponses(in, ws, p, job.table->abscissa, job.table->weight, job.table->nNodes,
                         job.t, job.layer, job.nearSurface, job.unitGrowth, job.depthInches,
                         kMultiDepthRule,
                         WalkOptions{job.cache, options.bandOnly, options.shareEqualDistances,
                                     options.wideVectors},
                         *job.out, job.kernel);
      if (job.finishesDepth)
        FormResponses(in, p, job.depthInches, job.modulus, job.poisson, *job.out, *job.responses);
    } catch (...) {
      job.error = std::current_exception();
    }
    times[order[index]].seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
}

void FinishDepths(const SolverInputCopy& in, double p, MultiDepthCall& call, RehabStrX& out) {
  for (int d = 1; d <= static_cast<int>(call.plans.size()); ++d) {
    const DepthPlan& plan = call.plans[d - 1];
    if (plan.copyOf > 0) {
      for (int type = 0; type < kResponseTypes; ++type)
        for (int i = 0; i < in.nPoints; ++i)
          out.block[type].at(i, d - 1) = out.block[type].at(i, plan.copyOf - 1);
      continue;
    }
    if (plan.remainderJob >= 0 || plan.job >= 0) {
      const DepthJob& job = call.jobs[plan.job >= 0 ? plan.job : plan.remainderJob];
      if (job.error) std::rethrow_exception(job.error);
      WriteResponses(in, d, *job.responses, out);
      continue;
    }
    for (int level = 0; level < plan.levelJobs; ++level)
      if (call.jobs[plan.firstLevelJob + level].error)
        std::rethrow_exception(call.jobs[plan.firstLevelJob + level].error);
    if (plan.tooManyLayers) {
      SUBLAYER(*plan.tooManyLayers);  // throws with the layer count
      ThrowSolverLimit("layer subdivision limit");
    }
    if (plan.firstLevelJob >= 0) BuildSurfaceLevel(in, p, call.level);
    // A near-surface depth: the first layer, unsubdivided.
    const double z = in.depthZ[d - 1];
    const bool thinTop = in.layerDepth[0] < kThinTopLayer;
    StoreDepth(in, p, d, in.layerModulus[0], in.layerPoisson[0],
               NearSurfaceStresses(in, z, z / in.radius, thinTop, call.level, call.interpolated),
               out);
  }
}

// RESPMULTI's depths as planned jobs (see above).
void SolveDepthsAsJobs(SolverSession& session, const SolverInputCopy& in, int n, double p) {
  const SolverOptions& options = session.options;
  if (session.Threads() > 1) session.workers.WakeAhead();  // they wake while the depths are planned
  MultiDepthState& state = StateOf(session);
  MultiDepthCall& call = state.call;
  call.caches = options.runCaches ? &session.caches : nullptr;
  call.jobs.clear();
  call.plans.clear();
  call.jobs.reserve(kBlockDepths + 4);  // jobs keep their addresses
  PlanDepths(in, n, options, call);
  if (call.results.size() < call.jobs.size()) {
    call.results.resize(call.jobs.size());
    call.responses.resize(call.jobs.size());
  }
  for (std::size_t j = 0; j < call.jobs.size(); ++j) {
    if (!call.jobs[j].out) call.jobs[j].out = &call.results[j];
    if (call.jobs[j].finishesDepth) call.jobs[j].responses = &call.responses[j];
  }
  RunDepthJobs(session, in, p, state);
  FinishDepths(in, p, call, session.REHABSTRX);
}

}  // namespace

double MultiDepthSubdivisionRatio(double t) {
  return t < kNearSurfaceRatio ? kNearSurfaceLevelRatio[0] : t;
}

void RESPMULTI(SolverSession& session, int n, const double* thickness, const double* poisson, const double* modulus,
               int nDepth, const double* depths, const double* interfaceBond, int nPoints,
               const double* pointX, const double* pointY, int nLoads, double radius, double area,
               double pressure, double load, const double* loadX, const double* loadY,
               int /*month*/, int /*quintile*/) {
  CheckSolverCapacity(n, nDepth, nPoints, nLoads, "layered elastic solver", "depths");
  CheckSolverInput(n, modulus, radius);

  SolverInputCopy& in = session.REHABSTRX.input;
  in.nPoints = nPoints;
  in.nLoads = nLoads;
  in.nDepths = nDepth;
  double bottom = 0.0;
  for (int i = 0; i < n - 1; ++i) {
    in.layerPoisson[i] = poisson[i];
    in.layerModulus[i] = modulus[i];
    bottom += thickness[i];
    in.layerDepth[i] = bottom;
  }
  in.layerPoisson[n - 1] = poisson[n - 1];
  in.layerModulus[n - 1] = modulus[n - 1];
  for (int i = 0; i < n - 1; ++i) in.interfaceBond[i] = interfaceBond[i];
  for (int i = 0; i < nPoints; ++i) {
    in.pointX[i] = pointX[i];
    in.pointY[i] = pointY[i];
  }
  for (int d = 0; d < nDepth; ++d) in.depthZ[d] = depths[d];
  for (int k = 0; k < nLoads; ++k) {
    in.loadX[k] = loadX[k];
    in.loadY[k] = loadY[k];
    in.loadRadius[k] = radius;
    in.loadArea[k] = area;
    in.loadPressure[k] = pressure;
    in.loadForce[k] = load;
  }
  const double a = in.loadRadius[0];
  const double p = in.loadPressure[0];
  in.radius = a;
  if (n == 1) {
    // A half-space: two identical layers bonded at depth a.
    in.layerPoisson[1] = in.layerPoisson[0];
    in.layerModulus[1] = in.layerModulus[0];
    in.layerDepth[0] = a;
    in.interfaceBond[0] = 1.0;
    n = 2;
  }
  for (int i = 0; i < n - 1; ++i) in.layerDepth[i] /= a;
  in.layerDepth[n - 1] = in.layerDepth[n - 2];
  in.nLayers = n;

  const SolverOptions& options = session.options;
  if (options.runCaches) session.caches.Trim();
  if (options.threads != 1 || options.copyDuplicateDepths) {
    SolveDepthsAsJobs(session, in, n, p);
    return;
  }
  // One depth after another, as the kernel is stated.
  int nearSurfaceDone = 0;
  auto ws = std::make_unique<SolverWorkspace>();
  for (int d = 1; d <= nDepth; ++d) {
    const double t = in.depthZ[d - 1] / a;
    const QuadratureTable& table = TableFor(t);
    RESPKERNEL(in, *ws, p, table.abscissa, table.weight, d, table.nNodes, nearSurfaceDone, n,
               session.REHABSTRX, options, &session.caches);
  }
}

}  // namespace velmo
