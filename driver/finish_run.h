// The results a run writes beside the cracking report, and the names it
// keeps for them: refused as a traffic file, removed from an earlier run.
#pragma once

#include <string>

#include "driver/run_state.h"
#include "platform/result_file.h"

namespace velmo {

// Refuses (RunError InputRefused) a traffic file (traffic mode 1) that is
// one of the files the run writes, the version file included: the run would
// replace its own input.
void CheckResultNames(const RunInputs& inputs);

// Removes the results of an earlier run that the end of this run writes (and
// the cracking outputs and strain files it does not write), once the inputs
// are accepted and before the analysis starts: a folder never holds the
// results of two runs.
void RemoveEarlierResults(const RunInputs& inputs, const LoopFiles& files);

// Result files, strain-file notes and the damage-depth table, each written
// whole or not at all; a file that could not be written is added to
// `failures` and the others are still written. Returns the text of the
// fatigue results (the .fat file), which the cracking report reads.
std::string FinishRun(const RunInputs& inputs, const AnalysisSetup& setup,
                      const RunAccumulators& accumulators, LoopFiles& files,
                      platform::ResultFailures& failures);

}  // namespace velmo
