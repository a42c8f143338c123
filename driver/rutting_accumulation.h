// Permanent deformation of one analysis step for one axle type; after the
// month's last evaluation, the month's rut depths.
#pragma once

#include <memory>

#include "driver/analysis_calendar.h"
#include "driver/damage_chains.h"
#include "driver/run_state.h"

namespace velmo {

// One step's permanent-deformation evaluation for axle type t from the
// responses of the step's solution in `solver`, up to its chains (see
// PrepareFatigue); the step's vertical strains for the strain tables go to
// `work`.
std::unique_ptr<DamageChains> PreparePermanentDeformation(const RunInputs& inputs,
                                                          const AnalysisSetup& setup,
                                                          const AnalysisStep& step, int t,
                                                          SolverSession& solver, StepWork& work,
                                                          RunAccumulators& accumulators);

}  // namespace velmo
