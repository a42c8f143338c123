// The set-up of an analysis, once its inputs are read: the existing layers
// of a rehabilitation, the analysis sublayers from the climate nodes and the
// stiff bottom layer under them, the evaluation depths and analysis flags,
// the refusals only the whole structure shows, the accumulators the run
// starts from and the files the loop keeps open.
#pragma once

#include <memory>

#include "driver/run_state.h"
#include "platform/warnings.h"

namespace velmo {

// Existing layers, sublayers, depths, flags and the inputs the loop reads
// month by month. Refuses (RunError InputRefused) what the loop could not
// run before any result file is created.
std::unique_ptr<const AnalysisSetup> SetUpAnalysis(const RunInputs& inputs, RunSession& session);

// The plastic strain an existing layer starts with and the existing damage
// of the stabilized base.
RunAccumulators StartAccumulators(const RunInputs& inputs, const AnalysisSetup& setup);

// Creates _modulus.tmp with its heading and the strain files that the
// start-up switched on (a strain file that cannot be created turns its
// output off with a warning); a modulus log that cannot be created throws
// RunError Io.
void OpenLoopFiles(const RunInputs& inputs, const AnalysisSetup& setup, LoopFiles& files,
                   platform::Warnings& warnings);

}  // namespace velmo
