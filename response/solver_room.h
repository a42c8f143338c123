// Whether the layer structure of a run fits the working room of the layered
// elastic solvers at every depth the run evaluates.
//
// Before each depth the solvers cut every layer above the bottom one that is
// thicker than 30 times the depth ratio (subdivision.h) and solve a system of
// at most kMaxSystemLayers layers (band_solver.h). The monthly loop merges
// similar sublayers first (depths.h), which never raises the count, so the
// count of the unmerged sublayers bounds the count of every step: a structure
// within it cannot stop the solver on its subdivision in any month.
//
// Depths in inches, the contact radius in inches.
#pragma once

#include <vector>

#include "records/depth_set.h"
#include "records/pavement_records.h"

namespace velmo {

struct SubdivisionNeed {
  double layers = 0.0;      // the most layers after subdivision
  double depth = 0.0;       // in, a depth that needs them
  bool singleDepth = false; // needed by the single-depth solver
};

// The most layers after subdivision over the solver depths of `depths`
// (multi-depth solver) and `singleDepths` (single-depth solver, the damage
// depths inside existing layers) for the sublayers of `structure`.
SubdivisionNeed MostSubdividedLayers(const PavementStructure& structure, const DepthSet& depths,
                                     double contactRadius, const std::vector<double>& singleDepths);

}  // namespace velmo
