#include "response/solver_room.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "response/band_solver.h"
#include "response/depths.h"
#include "solver_fixture.h"

namespace velmo {
namespace {

using namespace testing_support;

class SolverRoom : public SessionTest {};

constexpr double kRadius = 4.0;  // the tires of solver_fixture.h

// Asphalt, a base, a subgrade column of `column` in and a stiff bottom layer.
PavementStructure Column(double top, double column) {
  PavementStructure s;
  const double h[] = {top, 8.0, column, 0.0};
  const int type[] = {Asphalt, GranularBase, Subgrade, Bedrock};
  for (int k = 0; k < 4; ++k) {
    s.sublayerThickness[k] = h[k];
    s.sublayerType[k] = type[k];
    s.sublayerLayer[k] = k + 1;
  }
  s.nSublayers = 4;
  return s;
}

Structure SolverLayers(const PavementStructure& s) {
  Structure out;
  const double modulus[] = {400000.0, 30000.0, 12000.0, 5000000.0};
  const double poisson[] = {0.35, 0.35, 0.4, 0.15};
  for (int k = 0; k < s.nSublayers; ++k) {
    out.thickness.push_back(s.sublayerThickness[k]);
    out.modulus.push_back(modulus[k]);
    out.poisson.push_back(poisson[k]);
    if (k + 1 < s.nSublayers) out.bond.push_back(1.0);
  }
  return out;
}

std::string Stop(const std::function<void()>& solve) {
  try {
    solve();
  } catch (const platform::RunError& e) {
    return e.what();
  }
  return "";
}

const Points kTwoPoints{{0.0, 6.0}, {0.0, 0.0}};

// The set-up refuses what the count says is too much; the solvers must then
// run every structure the count lets through. At the surface the
// multi-depth solver cuts at its first near-surface level, t = 0.1 (12 in
// here): the top and 8 in of one piece each, a column of 12 k + 6 in in
// k + 1 pieces, and the bottom layer. The thin top (0.5 in, under 0.3375 a)
// puts a depth of 0.3 in within 0.1 a of the surface as well: however that
// depth is evaluated, it may not need more layers than the count says.
TEST_F(SolverRoom, MultiDepthCountAtTheRoomRunsAndOneLayerMoreStops) {
  struct Top {
    double thickness;
    std::vector<double> extraDepths;
  };
  for (const Top& top : {Top{1.5, {}}, Top{0.5, {0.3}}}) {
    for (int extra : {0, 1, 2}) {
      const double column = 12.0 * (kMaxSystemLayers - 5 + extra) + 6.0;
      PavementStructure s = Column(top.thickness, column);
      DepthSet depths = EvaluationDepths(s);
      for (double z : top.extraDepths) depths.solverDepths[depths.nSolverDepths++] = z;
      const SubdivisionNeed need = MostSubdividedLayers(s, depths, kRadius, {});
      EXPECT_EQ(need.layers, kMaxSystemLayers - 1 + extra + 0.0);
      EXPECT_EQ(need.depth, 0.0) << "the surface, at the near-surface levels";
      EXPECT_FALSE(need.singleDepth);
      const std::vector<double> z(depths.solverDepths, depths.solverDepths + depths.nSolverDepths);
      const std::string stop = Stop([&] { RunMulti(session, SolverLayers(s), z, kTwoPoints, Tires{}); });
      const bool subdivisionStop = stop.find("NUMBER OF LAYER IS INCREASED TO") != std::string::npos;
      EXPECT_EQ(subdivisionStop, need.layers > kMaxSystemLayers)
          << "top " << top.thickness << " in, " << need.layers << " layers: " << stop;
    }
  }
}

TEST_F(SolverRoom, SingleDepthCountAtTheRoomRunsAndOneLayerMoreStops) {
  // A depth of 1 in (t = 0.25) inside a 3 in top: cut at 30 in.
  for (int extra : {0, 1, 2}) {
    PavementStructure s = Column(3.0, 30.0 * (kMaxSystemLayers - 4 + extra - 1) + 15.0);
    const SubdivisionNeed need = MostSubdividedLayers(s, DepthSet{}, kRadius, {1.0});
    EXPECT_EQ(need.layers, kMaxSystemLayers - 1 + extra + 0.0);
    EXPECT_TRUE(need.singleDepth);
    const std::string stop = Stop([&] { RunPoint(session, SolverLayers(s), 1.0, kTwoPoints, Tires{}); });
    if (need.layers <= kMaxSystemLayers)
      EXPECT_EQ(stop, "");
    else
      EXPECT_NE(stop.find("NUMBER OF LAYER IS INCREASED TO"), std::string::npos) << stop;
  }
}

TEST_F(SolverRoom, MergedSublayersNeverNeedMoreThanTheirParts) {
  // The column as one sublayer or as six: the six never count fewer.
  PavementStructure one = Column(1.5, 300.0);
  PavementStructure six;
  const double h[] = {1.5, 8.0, 50.0, 50.0, 50.0, 50.0, 50.0, 50.0, 0.0};
  for (int k = 0; k < 9; ++k) {
    six.sublayerThickness[k] = h[k];
    six.sublayerType[k] = k == 0 ? Asphalt : k == 8 ? Bedrock : Subgrade;
    six.sublayerLayer[k] = k == 0 ? 1 : k == 8 ? 3 : 2;
  }
  six.nSublayers = 9;
  for (double z : {0.0, 0.5, 3.0, 40.0}) {
    DepthSet d;
    d.solverDepths[0] = z;
    d.nSolverDepths = 1;
    EXPECT_LE(MostSubdividedLayers(one, d, kRadius, {}).layers,
              MostSubdividedLayers(six, d, kRadius, {}).layers)
        << z;
  }
}

}  // namespace
}  // namespace velmo
