// Month-end averaging of the fatigue damage over the lateral wheel wander,
// and the end-of-run texts of the driver: the notes appended to the strain
// response files and the damage-depth table _IRI_Fat_Info.txt.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/result_file.h"
#include "records/accumulators.h"
#include "records/traffic_records.h"

namespace velmo {

struct WanderSetting {
  const double* offsets = nullptr;  // standard normal factors, 21 entries
  double stdDev = 0.0;              // in
  int steps = 0;                    // last offset index: 20, or 0 without wander
  int trafficMode = 0;
  int pointsPerPosition = 10;
};

// Replaces month m's fatigue history of every damage depth by its average over
// the wander offsets (an offset that moves a location outside the analysis
// locations counts as zero damage) plus the existing damage of the depth's
// input layer. existingDamageOfDepth[j] is that damage (0 for a new layer).
// An average that would round past the largest double is the largest double.
void AverageMonthOverWander(MonthlyAccumulators& acc, int month, int nDamageDepths,
                            const double* existingDamageOfDepth, const EvalPointSet& points,
                            const WanderSetting& wander);

// Notes at the end of the strain files (unit system 1 inches, else cm).
void WriteTensileStrainNotes(std::FILE* file, int unitSystem, int trafficMode);
void WriteVerticalStrainNotes(std::FILE* file, int unitSystem);

// <base>_IRI_Fat_Info.txt: the damage-depth count, then per depth its input
// layer and that layer's material code. Written whole or not at all; returns
// the failure when it could not be written.
std::optional<platform::ResultFailure> WriteFatigueInfo(const std::string& path, int nDamageDepths,
                                                        const int* layerOfDepth,
                                                        const int* layerTypeOfLayer);

}  // namespace velmo
