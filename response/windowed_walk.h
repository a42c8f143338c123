// The walk of a depth that integrates over the windowed nodes
// (windowed_nodes.h): a depth near the surface inside or just below a thin
// top layer, or the pairs of an ordinary depth too far from their load for a
// Laguerre table, with the layer terms of a wave form other than the specified
// one (normalised_layers.h). The node walk of the depth (response_integration.h)
// places the pairs and hands them here; the nodes come from the run cache of
// the depth when the walk has one, else are built for the call.
#pragma once

#include "response/response_blocks.h"
#include "response/solver_workspace.h"

namespace velmo {

// The vertical, radial and tangential stress sums of every pair of ws that
// walks (ws.pair[q].walkOf == q) at quadrature ratio s (pairs placed by the
// node walk), with the layer terms of layer L in the wave form of kernel
// (WaveForm::TopLayerRemainder or NormalisedEveryNode) and pressure p. A
// singular layer system throws RunError (NumericalLimit) naming depthInches.
void WalkWindowedPairs(const SolverInputCopy& in, SolverWorkspace& ws, double p, double s, int L,
                       const WalkOptions& walk, const NodeKernel& kernel, double depthInches);

// The same for the pairs pairs[0 .. count-1] alone (each one that walks):
// those of an ordinary depth that a Laguerre table cannot resolve.
void WalkWindowedPairs(const SolverInputCopy& in, SolverWorkspace& ws, double p, double s, int L,
                       const WalkOptions& walk, const NodeKernel& kernel, double depthInches,
                       const int* pairs, int count);

}  // namespace velmo
