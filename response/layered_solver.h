// Multi-depth layered elastic solver.
//
// Horizontal linear elastic layers on a semi-infinite bottom layer, loaded at
// the surface by identical circular tire loads of uniform pressure. RESPMULTI
// computes the normal stresses sx, sy, sz and the strains derived from them
// at every evaluation point and depth of the call and writes them into the
// six response blocks of the session's REHABSTRX (response_blocks.h,
// solver_session.h); elements of other points and depths keep their old
// values. The solution is the Hankel
// transform one: per transform node a banded system of 4 coefficients per
// layer (band_solver.h), integrated over truncated Gauss-Laguerre rules
// (laguerre_tables.h) with a stopping rule (a point too far from a load for
// a rule's nodes to follow its Bessel factors takes windowed nodes instead,
// response_integration.h); depths within 0.1 contact radius of the surface
// are extrapolated from four deeper levels.
//
// Near-surface depths (t = depth / a below 0.1): the four levels t = 0.1,
// 0.15, 0.225, 0.3375 and the surface values extrapolated from them are
// computed at the first such depth of a call and reused by the later ones.
// A depth of 0.001 .. 0.01 in under a first layer thinner than 0.3375 a is
// interpolated between the surface level and the first three levels; the
// surface level itself is never overwritten, so every such depth gets its
// own interpolation. Near-surface depths take E and nu of layer 1.
//
// A near-surface depth deeper than 0.01 in inside a first layer thinner than
// 0.3375 a (the levels would leave the layer) is solved at the depth itself:
// a half-space of layer 1's material under every load (half_space.h), plus
// what the layers below change, which decays like exp(-m (2 D_1 - t))
// (normalised_layers.h). One at or below the bottom of such a layer is
// integrated directly at its own ratio with the waves normalised per layer,
// over the uncut layers. Both integrate over nodes in m that follow the
// oscillation of the Bessel factors out to every point (windowed_nodes.h).
//
// Deep in a thick layer, or below one, the growth factors exp(2 m h) of the
// layer system can magnify the round-off of the rising waves beyond the
// stresses themselves, in the bottom layer as in any other. After each walk
// the solver bounds that round-off over the nodes the walk used; where the
// bound passes a millionth of the tire pressure (or, in a soft layer, what
// would move a strain by 0.005 microstrain) the depth is integrated again
// over the same nodes with the waves normalised per layer
// (normalised_layers.h). Every other depth keeps the layer system's own
// waves.
//
// Speed: the depths of a call (the longest first, by the last call's times)
// are solved on the machine's cores, each with its own workspace, and
// finished and stored in depth order; values that no step of a run changes
// are kept between calls (solver_cache.h). Every sum runs in the order
// written here, so the blocks, and a failure with its message, are those of
// one depth after another on one thread, to the last bit. SolverOptions
// switch each of these off for tests and benchmarks.
//
// Units: lengths in inches, moduli, pressures and stresses in psi, loads in
// lbf, strains in in/in; compression positive. Interface bond: above 0.99999
// bonded, 0 frictionless, between partially bonded. The strains of a depth
// take E and nu of the layer holding it (a depth on an interface belongs to
// the layer below).
//
// Limits: at most 20 layers on input (64 after the solver's own subdivision),
// 70 points, 42 depths and 20 loads. The solver throws platform::RunError
// (NumericalLimit) and writes no block element of the failing depth when
// - the layer system of a transform node is singular,
// - the subdivision would need more than 64 layers (the count is in the
//   message),
// - a response comes out non-finite, or a vertical stress below the surface
//   exceeds 10 x pressure x number of loads in magnitude.
// Counts beyond the capacities, a contact radius that is not positive and a
// layer modulus that is not positive and finite (the displacement conditions
// of the layer system would be meaningless) are refused the same way before
// anything is written.
#pragma once

#include <cmath>
#include <string>

#include "response/band_solver.h"
#include "response/laguerre_tables.h"
#include "response/response_blocks.h"
#include "response/solver_cache.h"
#include "response/solver_session.h"

namespace velmo {

void RESPMULTI(SolverSession& session, int n, const double* thickness, const double* poisson, const double* modulus,
               int nDepth, const double* depths, const double* interfaceBond, int nPoints,
               const double* pointX, const double* pointY, int nLoads, double radius, double area,
               double pressure, double load, const double* loadX, const double* loadY, int month,
               int quintile);

// Depth ratio at which RESPMULTI subdivides the layers for a depth of ratio
// t: t itself, or the shallowest near-surface level below 0.1. The analysis
// set-up sizes the subdivision room with it (solver_room.h): an evaluation
// that subdivides at another ratio says so here.
double MultiDepthSubdivisionRatio(double t);

// ---- Working data of one solver call (also used by the single-depth solver).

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

// Responses at depth d (1-based) of the call whose input copy is `in`, with
// the quadrature table (abscissae decreasing, nNodes of them) and layer count
// n of the call; writes elements (i, d) of the six blocks of `out`.
// nearSurfaceDone: 0 until the first near-surface depth of the call has
// computed the near-surface levels, then 1 (the later ones reuse them).
// options: whether the walks use the run caches (`caches`, when there are
// any) and the band-only elimination.
void RESPKERNEL(const SolverInputCopy& in, SolverWorkspace& ws, double p, const double* abscissae,
                const double* weights, int d, int nNodes, int& nearSurfaceDone, int n,
                RehabStrX& out, const SolverOptions& options = kStraightforwardSolver,
                RunCaches* caches = nullptr);

// The walk options for one depth ratio t of a table under the solver options
// (the run caches only when the options use them and `caches` is there).
WalkOptions WalkAt(const SolverOptions& options, RunCaches* caches, const double* abscissae,
                   int nNodes, double t);

// ---- Pieces shared with the single-depth solver.

// A near-surface depth (in) no deeper than this is the surface and takes the
// surface values; a deeper one below a thin first layer is interpolated from
// the surface and the levels. A thousandth of an inch is far below any depth
// or layer thickness a pavement distinguishes.
inline constexpr double kInterpolateBelow = 0.001;

// Loads the n layers of the input copy into the working system (unsubdivided).
void LoadWorkingLayers(const SolverInputCopy& in, int n, WorkingLayerSystem& sys);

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

// Layer holding depth ratio t: the smallest i with D_i > t, else the bottom
// layer (a depth on an interface belongs to the layer below).
int LayerHolding(const WorkingLayerSystem& sys, double t);

// Solves the system for node j (abscissa x) at depth ratio t and returns its
// terms for layer L; unitGrowth replaces exp(2 x) by 1 (a first layer too
// thin for the near-surface levels). Throws on a singular system, naming
// depthInches. exponentials: the cached layer exponentials of this geometry
// (null: computed here).
NodeTerms SolveTransformNode(SolverWorkspace& ws, int j, double x, double t, int L,
                             bool unitGrowth, double depthInches, const WalkOptions& walk,
                             GeometryExponentials* exponentials);

// Nodes j, j - 1, ..., j - count + 1 (abscissae x[j - 1], x[j - 2], ...;
// count 1..kSystemLanes) of one walk with the run cache's exponentials and
// ws.layerTerms formed for ws.system,
// their layer systems solved side by side: node j's terms are returned as
// SolveTransformNode gives them. Node j - k's go to ahead[k - 1]
// (aheadSolved[k - 1] true) where the blocks alone solve its system;
// otherwise it is left for the walk to solve when it gets there, so that
// a failure is raised, or not, where the node-by-node walk meets it.
NodeTerms SolveTransformNodesSideBySide(SolverWorkspace& ws, int j, int count, const double* x,
                                        double t, int L, bool unitGrowth, double depthInches,
                                        const WalkOptions& walk, GeometryExponentials& exponentials,
                                        NodeTerms* ahead, bool* aheadSolved);

// Node j with the waves normalised per layer (WaveForm::Normalised; the
// other forms walk the windowed nodes).
NodeTerms NormalisedWaveNode(SolverWorkspace& ws, int j, double x, double t, int L,
                             double depthInches, const WalkOptions& walk);

// Vertical stress at the surface for point (px, py): p inside the first load
// (in load order) whose circle holds the point, p/2 on its rim, 0 outside all.
double SurfaceVerticalStress(const SolverInputCopy& in, double px, double py, double p);

// Refuses a non-finite response, or |sz| > 10 p nLoads below the surface.
void CheckPlausible(double depthInches, int point, double sz, double sx, double sy, double strain1,
                    double strain2, double p, int nLoads);

[[noreturn]] void ThrowSolverLimit(const std::string& what);

// A near-surface depth z (in; ratio t) deeper than 0.01 in inside a first
// layer thinner than thinTop contact radii: the near-surface levels would
// leave the layer, so the depth takes the half-space of the layer's material
// plus the remainder of the layered solution (WaveForm::TopLayerRemainder).
bool InsideThinTopLayer(double z, double t, const WorkingLayerSystem& sys, double thinTop);

// A near-surface depth z (in; ratio t) deeper than 0.01 in at or below the
// bottom of a first layer thinner than thinTop contact radii: the
// near-surface levels would cross layers, so the depth is integrated
// directly (WaveForm::NormalisedEveryNode).
bool BelowThinTopLayer(double z, double t, const WorkingLayerSystem& sys, double thinTop);


// Refuses the call unless radius and the n layer moduli are positive and finite.
void CheckSolverInput(int n, const double* modulus, double radius);

// Refuses a call whose counts exceed the result blocks: n layers, nDepth
// depths, nPoints points, nLoads loads. `solver` and `depthsWord` name the
// solver and what it calls its depths in the message.
void CheckSolverCapacity(int n, int nDepth, int nPoints, int nLoads, const char* solver,
                         const char* depthsWord);

}  // namespace velmo
