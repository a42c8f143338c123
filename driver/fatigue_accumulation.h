// Fatigue damage of one analysis step for one axle type.
#pragma once

#include <memory>

#include "driver/analysis_calendar.h"
#include "driver/damage_chains.h"
#include "driver/run_state.h"

namespace velmo {

// One step's fatigue evaluation for axle type t from the responses of the
// step's solution in `solver` (the depths inside existing layers are solved
// there too), up to its chains: the increments go to the accumulators, the
// step's horizontal strains for the strain tables to `work`.
std::unique_ptr<DamageChains> PrepareFatigue(const RunInputs& inputs, const AnalysisSetup& setup,
                                             const AnalysisStep& step, int t,
                                             SolverSession& solver, StepWork& work,
                                             RunAccumulators& accumulators);

}  // namespace velmo
