// The analysis months, their climate sub-periods and the five temperature
// quintiles of each: one layered elastic solution per step, then the damage
// of every axle type present, the strain rows and the progress report.
#pragma once

#include "driver/run_state.h"
#include "platform/console.h"

namespace velmo {

enum class LoopEnd { Completed, Cancelled };
// The month, sub-period and quintile loop with progress and cancel.
LoopEnd RunMonthlyLoop(const RunInputs& inputs, const AnalysisSetup& setup, StepWork& work,
                       RunAccumulators& accumulators, LoopFiles& files, RunSession& session,
                       platform::Console& console);

}  // namespace velmo
