#include "response/point_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "response/bessel.h"
#include "response/layered_solver.h"
#include "response/subdivision.h"

namespace velmo {

namespace {

constexpr double kNearSurfaceRatio = 0.199;
constexpr double kLevelRatio[4] = {0.2, 0.3, 0.45, 0.675};
constexpr double kThinTopLayer = 0.675;
constexpr double kThinTopMaxDepth = static_cast<double>(0.01f);
constexpr double kInterpolateBelow = 0.001;
constexpr double kSinglePi = static_cast<double>(3.14159265358979f);  // 3.1415927410125732
constexpr double kLoadTolerance = 0.01;
constexpr double kExponentGuard = 600.0;
constexpr double kSmallStress = 1e-5;
constexpr double kSmallDisplacement = 1e-6;
constexpr int kSmallTermsOrdinary = 18;     // three nodes of six terms
constexpr int kSmallTermsNearSurface = 12;  // three nodes of four terms
constexpr double kPointOnAxis = 0.001;

struct Stress3 {
  double sz, sx, sy;
};

// One depth ratio: the walk over the 500-node table for every point and load.
void IntegratePointDepth(const SolverInputCopy& in, SolverWorkspace& ws, double p, double t, int L,
                         bool nearSurface, bool unitGrowth, double depthInches, Stress3* out) {
  const QuadratureTable& table = kLaguerre500;
  const double* x = table.abscissa;
  const double* w = table.weight;
  const int nNodes = table.nNodes;
  WorkingLayerSystem& sys = ws.system;
  const NodeRange range = PrepareNodeWalk(ws, x, nNodes, t, L, kExponentGuard);
  const double lastTested = range.lastTested;
  const int j0 = range.firstNode;

  const double nu = sys.sysPoisson[L];
  const double a = in.radius;
  const double Kd = (1.0 + nu) * a * (p / t) / sys.sysModulus[L];
  const int smallLimit = nearSurface ? kSmallTermsNearSurface : kSmallTermsOrdinary;

  for (int i = 0; i < in.nPoints; ++i) {
    Stress3 sum{0.0, 0.0, 0.0};
    for (int k = 0; k < in.nLoads; ++k) {
      const double dx = in.pointX[i] - in.loadX[k];
      const double dy = in.pointY[i] - in.loadY[k];
      const bool atCentre = dx == 0.0 && dy == 0.0;
      double c = 0.0, s = 0.0, rho = 0.0;
      if (!atCentre) {
        const double r = std::sqrt(dx * dx + dy * dy);
        c = dx / r;
        s = dy / r;
        rho = r / a;
      }
      // Sv, Su, Sw (shear stress, radial and vertical displacement) only
      // steer the stopping rule here.
      double Sz = 0.0, Sr = 0.0, St = 0.0, Sv = 0.0, Su = 0.0, Sw = 0.0;
      int small = 0;
      for (int j = nNodes; j >= j0; --j) {
        if (!ws.nodeCached[j]) {
          ws.node[j] = SolveTransformNode(ws, x[j - 1], t, L, unitGrowth, depthInches);
          ws.nodeCached[j] = true;
        }
        const NodeTerms& node = ws.node[j];
        const double m = node.m;
        const double xj = x[j - 1];
        const double W = w[j - 1] * p / t;
        double F0, F1, G0, F2;
        if (rho <= kPointOnAxis) {
          F0 = m * node.besselJ1m;
          F1 = 0.5 * m * node.besselJ1m;
          G0 = node.besselJ1m;
          F2 = 0.0;
        } else {
          const double j0rho = BesselJ0(rho * m);
          const double j1rho = BesselJ1(rho * m);
          F0 = m * node.besselJ1m * j0rho;
          F1 = node.besselJ1m * j1rho / rho;
          G0 = node.besselJ1m * j0rho;
          F2 = node.besselJ1m * j1rho;
        }
        const double P1 = node.p1, P2 = node.p2, P3 = node.p3, P4 = node.p4;
        const double Q = P1 + P2 + (1.0 + xj) * P3 - (1.0 - xj) * P4;
        const double Tz =
            W * F0 * (P1 + P2 - (1.0 - xj - 2.0 * nu) * P3 + (1.0 + xj - 2.0 * nu) * P4);
        Sz = Sz + Tz;
        const double Tr =
            W * (F0 * (P1 + P2 + (1.0 + xj + 2.0 * nu) * P3 - (1.0 - xj + 2.0 * nu) * P4) - F1 * Q);
        Sr = Sr - Tr;
        const double Tt = W * (2.0 * nu * F0 * (P3 - P4) + F1 * Q);
        St = St - Tt;
        const double Tv = W * m * F2 * ((P1 - P2) + (2.0 * nu + xj) * P3 + (2.0 * nu - xj) * P4);
        Sv = Sv - Tv;
        const double Tu = w[j - 1] * Kd * F2 * Q;
        Su = Su + Tu;
        const double Tw = w[j - 1] * Kd * G0 *
                          ((P1 - P2) - (2.0 - 4.0 * nu + xj) * P4 - (2.0 - 4.0 * nu - xj) * P3);
        Sw = Sw - Tw;
        if (j <= lastTested) {
          if (!nearSurface) small = std::fabs(Tz) < kSmallStress ? small + 1 : 0;
          small = std::fabs(Tr) < kSmallStress ? small + 1 : 0;
          small = std::fabs(Tt) < kSmallStress ? small + 1 : 0;
          if (!nearSurface) small = std::fabs(Tv) < kSmallStress ? small + 1 : 0;
          small = std::fabs(Tw) < kSmallDisplacement ? small + 1 : 0;
          small = std::fabs(Tu) < kSmallDisplacement ? small + 1 : 0;
          if (small >= smallLimit) break;
        }
      }
      sum.sz += Sz;
      if (atCentre) {
        sum.sx += St;
        sum.sy += St;
      } else {
        sum.sx += Sr * c * c + St * s * s;
        sum.sy += St * c * c + Sr * s * s;
      }
    }
    out[i] = sum;
  }
}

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

}  // namespace

void RESPPOINT(int n, const double* thickness, const double* poisson, const double* modulus,
               int nDepth, double depth, const double* interfaceBond, int nPoints,
               const double* pointX, const double* pointY, int nLoads, double radius, double area,
               double pressure, double load, const double* loadX, const double* loadY,
               int /*month*/, int /*quintile*/) {
  if (n < 1 || n > kSolverMaxInputLayers || nDepth < 0 || nDepth > kBlockDepths || nPoints < 0 ||
      nPoints > kBlockPoints || nLoads < 1 || nLoads > kSolverMaxLoads)
    ThrowSolverLimit("single-depth solver capacity exceeded (layers 1..20, evaluations 0..30, "
                     "points 0..70, loads 1..20)");
  if (!(radius > 0.0) || !std::isfinite(radius))
    ThrowSolverLimit("single-depth solver needs a positive contact radius");
  // Every load gets the same four values, so only the first needs checking.
  CheckLoads(radius, area, pressure, load);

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

  auto ws = std::make_unique<SolverWorkspace>();
  WorkingLayerSystem& sys = ws->system;
  auto stresses = std::make_unique<Stress3[]>(kBlockPoints);
  auto levels = std::make_unique<Stress3[]>(4 * kBlockPoints);
  const double z = depth;
  for (int evaluation = 0; evaluation < nDepth; ++evaluation) {
    LoadWorkingLayers(*in, n, sys);
    const double t = z / a;
    const bool nearSurface = t < kNearSurfaceRatio;
    const bool thinTop = sys.sysDepth[1] < kThinTopLayer;
    int L = 1;
    if (!nearSurface) {
      sys.depthRatio = t;
      SUBLAYER(sys);
      BANDWIDTH(sys, ws->band.rowExtent, ws->band.colExtent);
      for (L = 1; L <= sys.nLayers - 1 && !(sys.sysDepth[L] > t); ++L) {
      }
      IntegratePointDepth(*in, *ws, p, t, L, false, false, z, stresses.get());
    } else {
      if (thinTop && z > kThinTopMaxDepth) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "depth %.6g in is too close to the surface for the single-depth solver: "
                      "the top layer (%.6g in) is thinner than 0.675 contact radius",
                      z, sys.sysDepth[1] * a);
        ThrowSolverLimit(text);
      }
      for (int level = 0; level < 4; ++level) {
        LoadWorkingLayers(*in, n, sys);
        sys.depthRatio = kLevelRatio[level];
        SUBLAYER(sys);
        BANDWIDTH(sys, ws->band.rowExtent, ws->band.colExtent);
        IntegratePointDepth(*in, *ws, p, kLevelRatio[level], 1, true, thinTop, z,
                            levels.get() + level * kBlockPoints);
      }
      LoadWorkingLayers(*in, n, sys);
      const Stress3* v = levels.get();
      for (int i = 0; i < nPoints; ++i) {
        const Stress3& l1 = v[i];
        const Stress3& l2 = v[kBlockPoints + i];
        const Stress3& l3 = v[2 * kBlockPoints + i];
        const Stress3& l4 = v[3 * kBlockPoints + i];
        Stress3 surface;
        surface.sz = SurfaceVerticalStress(*in, in->pointX[i], in->pointY[i], p);
        surface.sx = 7.67368421 * l1.sx - 10.8 * l2.sx + 4.8 * l3.sx - 0.67368421 * l4.sx;
        surface.sy = 7.67368421 * l1.sy - 10.8 * l2.sy + 4.8 * l3.sy - 0.67368421 * l4.sy;
        if (z > kInterpolateBelow && thinTop) {
          stresses[i].sz = InterpolateNearSurface(t, surface.sz, l1.sz, l2.sz, l3.sz);
          stresses[i].sx = InterpolateNearSurface(t, surface.sx, l1.sx, l2.sx, l3.sx);
          stresses[i].sy = InterpolateNearSurface(t, surface.sy, l1.sy, l2.sy, l3.sy);
        } else {
          stresses[i] = surface;
        }
      }
    }
    const double E = sys.sysModulus[L];
    const double nu = sys.sysPoisson[L];
    for (int i = 0; i < nPoints; ++i) {
      const Stress3& st = stresses[i];
      CheckPlausible(z, i + 1, st.sz, st.sx, st.sy, (st.sx - nu * (st.sz + st.sy)) / E,
                     (st.sy - nu * (st.sz + st.sx)) / E, p, nLoads);
    }
    for (int i = 0; i < nPoints; ++i) {
      const Stress3& st = stresses[i];
      REHABSTRX.pointStrainX[i] = (st.sx - nu * (st.sz + st.sy)) / E;
      REHABSTRY.pointStrainY[i] = (st.sy - nu * (st.sz + st.sx)) / E;
    }
  }
}

}  // namespace velmo
