// The layer system of one transform node, solved for a walk
// (response_integration.h, windowed_walk.h): its terms at the depth with the
// specified waves, several nodes side by side, or another wave form
// (normalised_layers.h). The multi-depth solver's source defines them with
// the rest of its node arithmetic (layered_solver.cpp).
//
// A singular system, or one whose solution is not finite, throws
// platform::RunError (NumericalLimit) naming the depth in inches.
#pragma once

#include <string>

#include "response/solver_cache.h"
#include "response/solver_workspace.h"

namespace velmo {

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

// Loads the n layers of the input copy into the working system (unsubdivided).
void LoadWorkingLayers(const SolverInputCopy& in, int n, WorkingLayerSystem& sys);

// Layer holding depth ratio t: the smallest i with D_i > t, else the bottom
// layer (a depth on an interface belongs to the layer below).
int LayerHolding(const WorkingLayerSystem& sys, double t);

// Throws platform::RunError (NumericalLimit) with the message what.
[[noreturn]] void ThrowSolverLimit(const std::string& what);

}  // namespace velmo
