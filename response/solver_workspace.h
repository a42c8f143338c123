// Working data of one layered elastic solver call, shared by the multi-depth
// and the single-depth solver (layered_solver.h, point_solver.h) and the
// walks over the transform nodes (response_integration.h, windowed_walk.h):
// the terms of each node at one depth, the stresses of the points, the
// geometry of each point and load, and how a walk runs (its caches, its
// stopping rule, its wave form).
//
// Units as in the solver: stresses in psi, compression positive; distances
// in contact radii; m the transform variable in 1 / contact radius.
#pragma once

#include <cmath>

#include "response/band_solver.h"
#include "response/response_blocks.h"
#include "response/solver_cache.h"

namespace velmo {

inline constexpr int kNodeCacheCapacity = 1200;
inline constexpr int kNearSurfaceLevels = 5;  // level 1 the surface, 2..5 the four depths below

// What one transform node contributes at one depth: the layer coefficients
// already scaled to the depth, and J1(m); then the parts of the integrands
// that every point and load shares (the weight and the brackets of the
// layer coefficients).
struct NodeTerms {
  double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0;
  double besselJ1m = 0.0;
  double m = 0.0;
  double W = 0.0;         // w_j p / t
  double Q = 0.0;         // P1 + P2 + (1 + x) P3 - (1 - x) P4
  double zBracket = 0.0;  // P1 + P2 - (1 - x - 2 nu) P3 + (1 + x - 2 nu) P4
  double rBracket = 0.0;  // P1 + P2 + (1 + x + 2 nu) P3 - (1 - x + 2 nu) P4
  double p3MinusP4 = 0.0;
  double Wm = 0.0;        // W m                  (displacement terms only)
  double vBracket = 0.0;  // (P1 - P2) + (2 nu + x) P3 + (2 nu - x) P4
  double wKd = 0.0;       // w_j Kd
  double wBracket = 0.0;  // (P1 - P2) - (2 - 4 nu + x) P4 - (2 - 4 nu - x) P3
};

// Stresses at every point of one depth (or near-surface level).
struct PointStresses {
  double sz[kBlockPoints];
  double sx[kBlockPoints];
  double sy[kBlockPoints];
};

// The sums of the walk of one point and load: vertical, radial, tangential.
struct StressSums {
  double Sz = 0.0, Sr = 0.0, St = 0.0;
};

// One point and one load of a depth: direction cosines, distance rho in
// contact radii, and which pair's walk gives its sums.
struct PairGeometry {
  double c = 0.0, s = 0.0, rho = 0.0;
  bool atCentre = false;
  int walkOf = 0;
  StressSums sums;
};

struct SolverWorkspace {
  WorkingLayerSystem system;
  LayerTerms layerTerms;  // of system, where its nodes are solved side by side
  BandSystem band;
  NodeTerms node[kNodeCacheCapacity + 1];  // 1-based node number
  bool nodeCached[kNodeCacheCapacity + 1];
  PairGeometry pair[kBlockPoints * kSolverMaxLoads];
  int pairOrder[kBlockPoints * kSolverMaxLoads];
  // Near-surface store: level 1 the surface values, 2..5 the deeper levels.
  // The surface level is never overwritten by an interpolated result.
  PointStresses level[kNearSurfaceLevels + 1];
  PointStresses result;     // the stresses of the depth being finished
  char responseMode[5] = "    ";  // "    " ordinary depth, "EXTR" near-surface
  int layerOfDepth = 1;     // L: the layer whose coefficients and E, nu are used
};

// Where a node walk takes the values that no step of a run changes: from the
// run cache of its table and depth ratio, or (cache null) computed where
// they are used; and whether the elimination touches only the band. Either
// way the results are the same to the last bit.
struct WalkOptions {
  DepthCache* cache = nullptr;
  bool bandOnly = false;
  bool shareEqualDistances = false;  // pairs at one distance rho: one walk
  bool wideVectors = true;           // SolverOptions::wideVectors
};

// How the node walk of one depth ratio runs; the two solvers differ only here.
struct NodeWalkRule {
  double exponentGuard;      // nodes with 2 hmax x / t at or above it are never used
  bool displacementTerms;    // also integrate shear stress and both displacements
  int smallTermsOrdinary;    // consecutive small terms that end the walk ...
  int smallTermsNearSurface; // ... and in the near-surface mode
};
inline constexpr NodeWalkRule kMultiDepthRule{700.0, false, 9, 6};
inline constexpr NodeWalkRule kSingleDepthRule{600.0, true, 18, 12};

// The stopping rule of a node walk. A counter runs over the tested terms of
// the nodes in walk order: a term below its limit adds 1, any other term
// resets it to 0. It is looked at after the last term of a node, and the walk
// ends there when it has reached the rule's count: after three consecutive
// nodes whose terms are all small. A count that reaches the limit part-way
// through a node and is reset by a later term of that node ends nothing.
class SmallTermRun {
 public:
  void Add(double term, double limit) { count_ = std::fabs(term) < limit ? count_ + 1 : 0; }
  bool EndsWalk(int smallLimit) const { return count_ >= smallLimit; }

 private:
  int count_ = 0;
};

// The integrand a node walk takes (normalised_layers.h).
enum class WaveForm {
  Specified,          // the layer system with its growth factors (band_solver.h)
  Normalised,         // the same waves from the system normalised per layer
  // Normalised, less a half-space of layer 1's material, at a depth inside
  // layer 1; the walk then adds that half-space's own stresses
  // (half_space.h), so its result is the whole stress at the depth.
  TopLayerRemainder,
  // Normalised, over the layers as they are: nothing grows, so no layer is
  // cut.
  NormalisedEveryNode,
  // These two walk the windowed nodes of their ratio (windowed_nodes.h;
  // the caller hands kWindowedNodes as the table) without a stopping rule.
};
struct NodeKernel {
  WaveForm form = WaveForm::Specified;
  // TopLayerRemainder: the depth ratio of the result (the walk's own ratio
  // is that of the quadrature, 2 D_1 - depthRatio).
  double depthRatio = 0.0;
};

}  // namespace velmo
