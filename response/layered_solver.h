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
// switch each of these off for tests and benchmarks. The working data of a
// call is in solver_workspace.h, the solve of one transform node in
// transform_nodes.h.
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
#include "response/solver_workspace.h"
#include "response/transform_nodes.h"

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

// Vertical stress at the surface for point (px, py): p inside the first load
// (in load order) whose circle holds the point, p/2 on its rim, 0 outside all.
double SurfaceVerticalStress(const SolverInputCopy& in, double px, double py, double p);

// Refuses a non-finite response, or |sz| > 10 p nLoads below the surface.
void CheckPlausible(double depthInches, int point, double sz, double sx, double sy, double strain1,
                    double strain2, double p, int nLoads);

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
