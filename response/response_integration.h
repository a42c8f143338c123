// The Hankel integrals of one depth ratio: for every evaluation point and
// load, the walk over the transform nodes of a quadrature table with the
// stopping rule, then the superposition of the loads at each point.
// A pair whose Bessel waves the table's nodes cannot follow (far from its
// load at a shallow depth: (1 + rho) / t past about 5 radians per node
// spacing at x = 10) is integrated instead over the windowed nodes of the
// depth with the waves normalised per layer (windowed_nodes.h). In a layer
// softer than 6,400 psi the stopping rule's small-term limit shrinks with
// the square of the modulus, so that what it leaves stays out of the
// strains.
//
// Both layered elastic solvers call it once the layers are subdivided for
// the depth and the band arrays are filled (layered_solver.h). Stresses in
// psi, compression positive; distances in contact radii. A singular layer
// system of a node throws platform::RunError (NumericalLimit) naming the
// depth. The sums run in one fixed order whatever the walk options, so the
// run caches, the band-only elimination and the shared walks of pairs at
// one distance change no bit of the result.
#pragma once

#include "response/response_blocks.h"
#include "response/solver_workspace.h"

namespace velmo {

// Steps of one depth ratio t with the layers of ws.system already subdivided
// and the band arrays filled: the integration limits, per point and load the
// walk over the transform nodes (table of nNodes nodes, abscissae
// decreasing) from the smallest abscissa up with the stopping rule, and the
// superposition of the loads into out (sz, sx, sy per point). L is the layer
// whose coefficients are used; nearSurface selects the near-surface stopping
// rule, unitGrowth replaces exp(2 x) by 1. Where the round-off of the
// specified waves could outgrow the stresses, the depth is walked again with
// the waves normalised per layer.
void IntegrateResponses(const SolverInputCopy& in, SolverWorkspace& ws, double p,
                        const double* abscissae, const double* weights, int nNodes, double t, int L,
                        bool nearSurface, bool unitGrowth, double depthInches,
                        const NodeWalkRule& rule, const WalkOptions& walk, PointStresses& out,
                        const NodeKernel& kernel = NodeKernel{});

}  // namespace velmo
