/*
 * Closes any strain files still open when LoopFiles is destroyed, and starts each step's work from
 * the set-up structure and the traffic summary's load frequencies.
 */
#include "driver/run_state.h"

#include <algorithm>
#include <iterator>

namespace velmo {

LoopFiles::~LoopFiles() {
  if (tensileStrainFile) std::fclose(tensileStrainFile);
  if (verticalStrainFile) std::fclose(verticalStrainFile);
}

StepWork::StepWork(const RunInputs& inputs, const AnalysisSetup& setup)
    : analysisStructure(setup.structure) {
  const TrafficSummary& summary = inputs.traffic().trafficSummary;
  std::copy(std::begin(summary.layerLoadFrequency), std::end(summary.layerLoadFrequency),
            layerLoadFrequency);
}

}  // namespace velmo
