#include "response/point_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>
#include <cstdio>
#include <memory>

#include "response/layered_solver.h"
#include "response/response_integration.h"
#include "response/subdivision.h"
#include "response/windowed_nodes.h"
#include "response/worker_pool.h"

namespace velmo {

namespace {

constexpr double kNearSurfaceRatio = 0.199;
constexpr double kLevelRatio[4] = {0.2, 0.3, 0.45, 0.675};
constexpr double kThinTopLayer = 0.675;
// Depth ratio from which the multi-depth solver integrates a depth as
// specified; a depth below a thin top layer nearer the surface it
// integrates with the waves normalised per layer.
constexpr double kDirectFromRatio = 0.1;
constexpr double kSinglePi = static_cast<double>(3.14159265358979f);  // 3.1415927410125732
constexpr double kLoadTolerance = 0.01;

// Cubic Lagrange weights at t through the surface and the levels 0.2, 0.3,
// 0.45 (held in single precision).
double InterpolateNearSurface(double t, double v0, double v1, double v2, double v3) {
  const double t1 = static_cast<double>(0.2f);
  const double t2 = static_cast<double>(0.3f);
  const double t3 = static_cast<double>(0.45f);
  const double w0 = (t - t1) * (t - t2) * (t - t3) / -0.027;
  const double w1 = t * (t - t2) * (t - t3) / 0.005;
  const double w2 = t * (t - t1) * (t - t3) / -0.0045;
  const double w3 = t * (t - t1) * (t - t2) / 0.016875;
  return w0 * v0 + w1 * v1 + w2 * v2 + w3 * v3;
}

void CheckLoads(double radius, double area, double pressure, double load) {
  const double circle = kSinglePi * radius * radius;
  const double force = static_cast<double>(static_cast<float>(area * pressure));
  char text[240];
  if (!(std::fabs(area - circle) <= kLoadTolerance * circle)) {
    std::snprintf(text, sizeof text,
                  "tire contact area %.6g in2 is more than 1 percent from pi x radius^2 = %.6g in2",
                  area, circle);
    ThrowSolverLimit(text);
  }
  if (!(std::fabs(load - force) <= kLoadTolerance * force)) {
    std::snprintf(text, sizeof text,
                  "tire load %.6g lbf is more than 1 percent from area x pressure = %.6g lbf", load,
                  force);
    ThrowSolverLimit(text);
  }
}

// The single-depth runs of one analysis step differ by depth only; the
// fatigue evaluation asks again for every axle type with the same arguments.
// A call whose arguments equal, bit for bit, those of one of the last few
// calls takes that call's strains instead of solving again.
class RecentSolutions : public SolverState {
 public:
  static std::vector<double> Key(int n, const double* thickness, const double* poisson,
                                 const double* modulus, int nDepth, double depth,
                                 const double* interfaceBond, int nPoints, const double* pointX,
                                 const double* pointY, int nLoads, double radius, double area,
                                 double pressure, double load, const double* loadX,
                                 const double* loadY) {
    std::vector<double> key{double(n), double(nDepth), depth, double(nPoints), double(nLoads),
                            radius, area, pressure, load};
    key.insert(key.end(), thickness, thickness + n - 1);  // the last thickness is not read
    key.insert(key.end(), poisson, poisson + n);
    key.insert(key.end(), modulus, modulus + n);
    key.insert(key.end(), interfaceBond, interfaceBond + n - 1);
    key.insert(key.end(), pointX, pointX + nPoints);
    key.insert(key.end(), pointY, pointY + nPoints);
    key.insert(key.end(), loadX, loadX + nLoads);
    key.insert(key.end(), loadY, loadY + nLoads);
    return key;
  }

  // Copies the strains of an earlier call with this key to the heads of the
  // result records; false when there is none.
  bool Recall(const std::vector<double>& key, RehabStrX& x, RehabStrY& y) const {
    for (const Solution& s : solutions_) {
      if (s.key.size() != key.size() ||
          std::memcmp(s.key.data(), key.data(), key.size() * sizeof(double)) != 0)
        continue;
      std::copy(s.strainX.begin(), s.strainX.end(), x.pointStrainX);
      std::copy(s.strainY.begin(), s.strainY.end(), y.pointStrainY);
      return true;
    }
    return false;
  }

  void Remember(std::vector<double> key, const double* strainX, const double* strainY,
                int nPoints) {
    if (solutions_.size() == kKept) solutions_.pop_front();
    solutions_.push_back({std::move(key), std::vector<double>(strainX, strainX + nPoints),
                          std::vector<double>(strainY, strainY + nPoints)});
  }

  bool Holds(const std::vector<double>& key) const {
    for (const Solution& s : solutions_)
      if (s.key.size() == key.size() &&
          std::memcmp(s.key.data(), key.data(), key.size() * sizeof(double)) == 0)
        return true;
    return false;
  }

  static constexpr std::size_t kKept = 16;  // more than the damage depths of a step

  // The workspace of a solve on participant thread w of the session's pool,
  // kept from call to call: every walk sets what it reads.
  SolverWorkspace& Workspace(int w) {
    auto& ws = workspaces_[w];
    if (!ws) ws = std::make_unique<SolverWorkspace>();
    return *ws;
  }

 private:
  struct Solution {
    std::vector<double> key, strainX, strainY;
  };
  std::deque<Solution> solutions_;
  std::vector<std::unique_ptr<SolverWorkspace>> workspaces_ =
      std::vector<std::unique_ptr<SolverWorkspace>>(HardwareThreads());
};

RecentSolutions& Recent(SolverSession& session) {
  if (!session.singleDepth) session.singleDepth = std::make_unique<RecentSolutions>();
  return static_cast<RecentSolutions&>(*session.singleDepth);
}

}  // namespace

namespace {

// The walk options of one depth ratio, with the lock on its run cache entry
// (if any) held for as long as this lives.
struct HeldWalk {
  WalkOptions walk;
  std::unique_lock<std::mutex> hold;
};
using WalkFor = std::function<HeldWalk(const QuadratureTable& table, double ratio)>;

// The solve itself, from the arguments of RESPPOINT to the strains of every
// point; walkAt gives the walk options of a table and depth ratio.
// workspace: the walks' working data, whatever an earlier solve left there.
void SolveStrains(int n, const double* thickness, const double* poisson, const double* modulus,
                  int nDepth, double depth, const double* interfaceBond, int nPoints,
                  const double* pointX, const double* pointY, int nLoads, double radius,
                  double pressure, const double* loadX, const double* loadY,
                  const WalkFor& walkAt, SolverWorkspace& workspace, double* strainX,
                  double* strainY) {
  auto in = std::make_unique<SolverInputCopy>();
  in->nPoints = nPoints;
  in->nLoads = nLoads;
  in->nDepths = 1;
  double bottom = 0.0;
  for (int i = 0; i < n - 1; ++i) {
    in->layerPoisson[i] = poisson[i];
    in->layerModulus[i] = modulus[i];
    bottom += thickness[i];
    in->layerDepth[i] = bottom;
    in->interfaceBond[i] = interfaceBond[i];
  }
  in->layerPoisson[n - 1] = poisson[n - 1];
  in->layerModulus[n - 1] = modulus[n - 1];
  for (int i = 0; i < nPoints; ++i) {
    in->pointX[i] = pointX[i];
    in->pointY[i] = pointY[i];
  }
  for (int k = 0; k < nLoads; ++k) {
    in->loadX[k] = loadX[k];
    in->loadY[k] = loadY[k];
  }
  in->depthZ[0] = depth;
  const double a = radius;
  const double p = pressure;
  in->radius = a;
  if (n == 1) {
    in->layerPoisson[1] = in->layerPoisson[0];
    in->layerModulus[1] = in->layerModulus[0];
    in->layerDepth[0] = a;
    in->interfaceBond[0] = 1.0;
    n = 2;
  }
  for (int i = 0; i < n - 1; ++i) in->layerDepth[i] /= a;
  in->layerDepth[n - 1] = in->layerDepth[n - 2];
  in->nLayers = n;

  const QuadratureTable& table = kLaguerre500;
  SolverWorkspace* ws = &workspace;
  WorkingLayerSystem& sys = ws->system;
  PointStresses& stresses = ws->result;
  PointStresses* levels = ws->level + 2;  // t = 0.2, 0.3, 0.45, 0.675
  const double z = depth;
  for (int evaluation = 0; evaluation < nDepth; ++evaluation) {
    LoadWorkingLayers(*in, n, sys);
    const double t = z / a;
    const bool nearSurface = t < kNearSurfaceRatio;
    const bool thinTop = sys.sysDepth[1] < kThinTopLayer;
    // Under a first layer too thin for the near-surface levels: inside it
    // the half-space of its material plus the layered remainder; below it
    // as an ordinary depth where the multi-depth solver integrates directly,
    // and as that solver does nearer the surface (layered_solver.h).
    const bool insideThinTop = nearSurface && InsideThinTopLayer(z, t, sys, kThinTopLayer);
    const bool belowThinTop = nearSurface && BelowThinTopLayer(z, t, sys, kThinTopLayer);
    int L = 1;
    if (insideThinTop || (belowThinTop && t < kDirectFromRatio)) {
      // Over the windowed nodes of the ratio the integrands decay with:
      // inside the layer that of the depth's image in its bottom.
      const QuadratureTable& windowed = kWindowedNodes;
      const double ratio = insideThinTop ? 2.0 * sys.sysDepth[1] - t : t;
      BANDWIDTH(sys, ws->band.rowExtent, ws->band.colExtent);
      L = insideThinTop ? 1 : LayerHolding(sys, t);
      IntegrateResponses(*in, *ws, p, windowed.abscissa, windowed.weight, windowed.nNodes, ratio, L,
                         false, false, z, kSingleDepthRule, walkAt(windowed, ratio).walk, stresses,
                         NodeKernel{insideThinTop ? WaveForm::TopLayerRemainder
                                                  : WaveForm::NormalisedEveryNode,
                                    t});
    } else if (!nearSurface || belowThinTop) {
      sys.depthRatio = t;
      SUBLAYER(sys);
      BANDWIDTH(sys, ws->band.rowExtent, ws->band.colExtent);
      L = LayerHolding(sys, t);
      IntegrateResponses(*in, *ws, p, table.abscissa, table.weight, table.nNodes, t, L, false,
                         false, z, kSingleDepthRule, walkAt(table, t).walk, stresses);
    } else {
      for (int level = 0; level < 4; ++level) {
        LoadWorkingLayers(*in, n, sys);
        sys.depthRatio = kLevelRatio[level];
        SUBLAYER(sys);
        BANDWIDTH(sys, ws->band.rowExtent, ws->band.colExtent);
        IntegrateResponses(*in, *ws, p, table.abscissa, table.weight, table.nNodes,
                           kLevelRatio[level], 1, true, thinTop, z, kSingleDepthRule,
                           walkAt(table, kLevelRatio[level]).walk, levels[level]);
      }
      LoadWorkingLayers(*in, n, sys);
      const PointStresses* v = levels;
      for (int i = 0; i < nPoints; ++i) {
        const double sz0 = SurfaceVerticalStress(*in, in->pointX[i], in->pointY[i], p);
        const double sx0 = 7.67368421 * v[0].sx[i] - 10.8 * v[1].sx[i] + 4.8 * v[2].sx[i] -
                           0.67368421 * v[3].sx[i];
        const double sy0 = 7.67368421 * v[0].sy[i] - 10.8 * v[1].sy[i] + 4.8 * v[2].sy[i] -
                           0.67368421 * v[3].sy[i];
        if (z > kInterpolateBelow && thinTop) {
          stresses.sz[i] = InterpolateNearSurface(t, sz0, v[0].sz[i], v[1].sz[i], v[2].sz[i]);
          stresses.sx[i] = InterpolateNearSurface(t, sx0, v[0].sx[i], v[1].sx[i], v[2].sx[i]);
          stresses.sy[i] = InterpolateNearSurface(t, sy0, v[0].sy[i], v[1].sy[i], v[2].sy[i]);
        } else {
          stresses.sz[i] = sz0;
          stresses.sx[i] = sx0;
          stresses.sy[i] = sy0;
        }
      }
    }
    const double E = sys.sysModulus[L];
    const double nu = sys.sysPoisson[L];
    for (int i = 0; i < nPoints; ++i) {
      const double sz = stresses.sz[i], sx = stresses.sx[i], sy = stresses.sy[i];
      CheckPlausible(z, i + 1, sz, sx, sy, (sx - nu * (sz + sy)) / E, (sy - nu * (sz + sx)) / E, p,
                     nLoads);
    }
    for (int i = 0; i < nPoints; ++i) {
      const double sz = stresses.sz[i], sx = stresses.sx[i], sy = stresses.sy[i];
      strainX[i] = (sx - nu * (sz + sy)) / E;
      strainY[i] = (sy - nu * (sz + sx)) / E;
    }
  }
}

}  // namespace

void RESPPOINT(SolverSession& session, int n, const double* thickness, const double* poisson, const double* modulus,
               int nDepth, double depth, const double* interfaceBond, int nPoints,
               const double* pointX, const double* pointY, int nLoads, double radius, double area,
               double pressure, double load, const double* loadX, const double* loadY,
               int /*month*/, int /*quintile*/) {
  CheckSolverCapacity(n, nDepth, nPoints, nLoads, "single-depth solver", "evaluations");
  CheckSolverInput(n, modulus, radius);
  // Every load gets the same four values, so only the first needs checking.
  CheckLoads(radius, area, pressure, load);
  const SolverOptions& options = session.options;
  RehabStrX& x = session.REHABSTRX;
  RehabStrY& y = session.REHABSTRY;
  std::vector<double> key;
  if (options.runCaches) {
    key = RecentSolutions::Key(n, thickness, poisson, modulus, nDepth, depth, interfaceBond,
                               nPoints, pointX, pointY, nLoads, radius, area, pressure, load, loadX,
                               loadY);
    if (Recent(session).Recall(key, x, y)) return;
  }

  if (options.runCaches) session.caches.Trim();
  SolveStrains(n, thickness, poisson, modulus, nDepth, depth, interfaceBond, nPoints, pointX,
               pointY, nLoads, radius, pressure, loadX, loadY,
               [&](const QuadratureTable& table, double ratio) {
                 return HeldWalk{
                     WalkAt(options, &session.caches, table.abscissa, table.nNodes, ratio), {}};
               },
               Recent(session).Workspace(0), x.pointStrainX, y.pointStrainY);
  if (options.runCaches && nDepth > 0)
    Recent(session).Remember(std::move(key), x.pointStrainX, y.pointStrainY, nPoints);
}

void SolveSingleDepthsAhead(SolverSession& session, const std::vector<SingleDepthSolve>& solves) {
  const SolverOptions& options = session.options;
  if (!options.runCaches) return;  // nowhere to keep the strains
  RecentSolutions& recent = Recent(session);
  struct Solve {
    const SingleDepthSolve* call;
    std::vector<double> key;
    double strainX[kBlockPoints], strainY[kBlockPoints];
    bool solved = false;
  };
  std::vector<Solve> work;
  for (const SingleDepthSolve& c : solves) {
    const int n = static_cast<int>(c.modulus.size());
    // What RESPPOINT would refuse, it refuses itself, in its turn.
    if (n < 1 || n > kSolverMaxInputLayers || c.nPoints < 0 || c.nPoints > kBlockPoints ||
        c.nLoads < 1 || c.nLoads > kSolverMaxLoads || work.size() == RecentSolutions::kKept)
      continue;
    std::vector<double> key = RecentSolutions::Key(
        n, c.thickness.data(), c.poisson.data(), c.modulus.data(), 1, c.depth,
        c.interfaceBond.data(), c.nPoints, c.pointX, c.pointY, c.nLoads, c.radius, c.area,
        c.pressure, c.load, c.loadX, c.loadY);
    bool known = recent.Holds(key);
    for (const Solve& w : work) known = known || w.key == key;
    if (known) continue;
    Solve& w = work.emplace_back();
    w.call = &c;
    w.key = std::move(key);
  }
  if (work.empty()) return;
  session.caches.Trim();
  std::mutex entries;  // the run caches' entries are looked up by one job at a time
  const int participants = session.Threads();
  for (int w = 0; w < participants; ++w) recent.Workspace(w);
  session.workers.Run(static_cast<int>(work.size()), participants, [&](int job, int participant) {
    Solve& w = work[job];
    const SingleDepthSolve& c = *w.call;
    try {
      CheckSolverInput(static_cast<int>(c.modulus.size()), c.modulus.data(), c.radius);
      CheckLoads(c.radius, c.area, c.pressure, c.load);
      SolveStrains(static_cast<int>(c.modulus.size()), c.thickness.data(), c.poisson.data(),
                   c.modulus.data(), 1, c.depth, c.interfaceBond.data(), c.nPoints, c.pointX,
                   c.pointY, c.nLoads, c.radius, c.pressure, c.loadX, c.loadY,
                   [&](const QuadratureTable& table, double ratio) {
                     std::unique_lock<std::mutex> lookup(entries);
                     HeldWalk held{
                         WalkAt(options, &session.caches, table.abscissa, table.nNodes, ratio), {}};
                     lookup.unlock();
                     if (held.walk.cache) held.hold = std::unique_lock<std::mutex>(held.walk.cache->busy);
                     return held;
                   },
                   recent.Workspace(participant), w.strainX, w.strainY);
      w.solved = true;
    } catch (...) {
      // Left to RESPPOINT, which meets the same failure in its turn.
    }
  });
  for (Solve& w : work)
    if (w.solved) recent.Remember(std::move(w.key), w.strainX, w.strainY, w.call->nPoints);
}

double SingleDepthSubdivisionRatio(double t) { return t < kNearSurfaceRatio ? kLevelRatio[0] : t; }

void CheckSingleDepthLoad(double radius, double area, double pressure, double load) {
  CheckLoads(radius, area, pressure, load);
}

}  // namespace velmo
