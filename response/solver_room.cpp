#include "response/solver_room.h"

#include "response/band_solver.h"
#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/subdivision.h"

namespace velmo {

namespace {

// The working system of the solvers for the sublayers, before subdivision:
// bottoms summed in inches, then divided by the radius, as the solvers do.
WorkingLayerSystem Unsubdivided(const PavementStructure& s, double a) {
  WorkingLayerSystem sys;
  const int n = s.nSublayers;
  if (n == 1) {  // the solvers make one layer a radius thick over itself
    sys.nLayers = 2;
    sys.sysDepth[1] = sys.sysDepth[2] = 1.0;
    return sys;
  }
  sys.nLayers = n;
  double bottom = 0.0;
  for (int i = 1; i <= n - 1; ++i) {
    bottom += s.sublayerThickness[i - 1];
    sys.sysDepth[i] = bottom;
  }
  for (int i = 1; i <= n - 1; ++i) sys.sysDepth[i] /= a;
  sys.sysDepth[n] = sys.sysDepth[n - 1];
  return sys;
}

}  // namespace

SubdivisionNeed MostSubdividedLayers(const PavementStructure& structure, const DepthSet& depths,
                                     double contactRadius, const std::vector<double>& singleDepths) {
  WorkingLayerSystem sys = Unsubdivided(structure, contactRadius);
  SubdivisionNeed need;
  auto consider = [&](double z, double ratio, bool single) {
    sys.depthRatio = ratio;
    const double layers = SubdividedLayerCount(sys);
    if (layers > need.layers) need = SubdivisionNeed{layers, z, single};
  };
  for (int d = 0; d < depths.nSolverDepths; ++d) {
    const double z = depths.solverDepths[d];
    consider(z, MultiDepthSubdivisionRatio(z / contactRadius), false);
  }
  for (double z : singleDepths) consider(z, SingleDepthSubdivisionRatio(z / contactRadius), true);
  return need;
}

}  // namespace velmo
