// The depths at which a run evaluates the layered elastic responses and the
// damage, and the per-sublayer analysis flags: built once by the depth rules
// (response/depths.h) and read by the solver calls, the damage accumulation
// and the result files. Depths in inches from the surface; sublayers
// numbered k = 0..n-1.
#pragma once

#include "records/pavement_records.h"

namespace velmo {

// The surface, the bottom of the top sublayer and of every fatigue sublayer
// below it: at most 20 when the last of 20 sublayers is no fatigue layer.
inline constexpr int kMaxDamageDepths = kMaxSublayers;
// Every sublayer but the last, and two points in a thick last one.
inline constexpr int kMaxMidDepths = 25;
// The surface, then 0.1 in or the top sublayer's mid-depth (a top thin
// enough for the one keeps the other under 0.3 in), every other mid-depth
// and every damage depth below the surface: the solver's result blocks hold
// this many.
inline constexpr int kMaxSolverDepths = 1 + (kMaxDamageDepths - 1) + (kMaxSublayers - 1 + 2);
inline constexpr int kAnalysisFlagSlots = 10;

struct DepthSet {
  double solverDepths[kMaxSolverDepths] = {};  // in the order built, duplicates kept
  double damageDepths[kMaxDamageDepths] = {};  // fatigue evaluation depths
  double midDepths[kMaxMidDepths] = {};        // sublayer mid-depths (+2 in a thick last sublayer)
  double depthTolerance = 0.0;                 // 0.3: shallower depths are interpolated near the surface
  int nSolverDepths = 0;
  int nDamageDepths = 0;
  int nMidDepths = 0;
  int damageDepthSublayer[kMaxDamageDepths + 1] = {};
};

// flag[k][f]: flag f (0..9) of sublayer k, slots as AnalysisFlag names them
// (layer_materials.h). The run reads the damage gates 4 (asphalt permanent
// deformation), 5 (unbound permanent deformation), 6 (stabilized fatigue).
struct AnalysisFlags {
  int flag[kMaxSublayers][kAnalysisFlagSlots] = {};
};

}  // namespace velmo
