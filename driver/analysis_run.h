// The state of one analysis run between start-up and the end of the run:
// the analysis copy of the layer structure, the existing-layer results, the
// evaluation set-up, the accumulators and the files the monthly loop keeps
// open. Everything here is owned by one run and lives on the heap.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/analysis_calendar.h"
#include "driver/climate_input.h"
#include "driver/project_input.h"
#include "driver/startup.h"
#include "driver/startup_inputs.h"
#include "driver/traffic_input.h"
#include "models/strain_tables.h"
#include "platform/console.h"
#include "platform/result_file.h"
#include "records/accumulators.h"
#include "records/pavement_records.h"
#include "response/depths.h"

namespace velmo {

// The fatigue accumulators hold a row for every damage depth.
static_assert(kMaxDamageDepths <= kDepthSlots);

// What the run reads: the start-up state, the project, its climate and
// traffic records and what the start-up took from them.
struct RunInputs {
  StartupState startup;
  std::unique_ptr<loadinput> project;
  std::unique_ptr<ICM_Input> icmInput = std::make_unique<ICM_Input>();  // about 1.2 MB
  std::unique_ptr<Traffic_Input> trafficInput = std::make_unique<Traffic_Input>();  // 750 KB
  ProjectSettings projectSettings;  // what the climate and traffic set-up took from the project
  StartupInputs startupInputs;      // climate nodes and the traffic of the run's mode

  int trafficMode() const { return project->existingBlock.trafficMode; }
  std::string BaseFile(const char* suffix) const { return startup.baseName + suffix; }
};

// Start-up, the project reader and the climate and traffic readers, in that
// order. False (nothing else read) when the version file cannot be created;
// refused input throws platform::RunError.
bool ReadRunInputs(const std::string& projectPath, RunInputs& inputs);

struct AnalysisRun {
  RunInputs inputs;

  // Existing layers and analysis set-up.
  PavementStructure analysisStructure;
  int firstExistingLayer = 0;
  double overlayThickness = 0.0;
  double existingAsphaltThickness = 0.0;
  double depthOffset = 0.0;
  double topAsphaltThickness = 0.0;
  int verticalStrainDepth = 1;
  int stabilizedSublayer = -1;  // -1: no stabilized base
  // Sublayers whose fatigue takes an undamaged modulus of their own: the
  // stabilized base and the sublayers of existing asphalt layers.
  bool hasUndamagedModulus[kMaxSublayers] = {};
  double stabilizedDamageMax = 0.0;
  AnalysisFlags flags;
  int startPeriod = 0;
  int progressTotal = 0;
  float analysisLength = 0.0f;  // months

  // Working data of the steps.
  double undamagedModulus[kMaxSublayers] = {};
  double referenceModulus = 0.0;
  double minHorizontalStrain[kAxleTypes][kStrainLocations][kMaxDamageDepths + 1] = {};
  double midDepthVerticalStrain[kAxleTypes][kStrainLocations][21] = {};
  TensileStrainTable tensileStrainTable = {};
  VerticalStrainTable verticalStrainTable = {};
  std::unique_ptr<MonthlyAccumulators> acc;

  // Files kept open through the loop.
  platform::OutputFile modulusLog;
  std::vector<double> concreteModulus;  // slab modulus of each analysis month, psi
  std::vector<double> concreteCracking;  // JPCP_Cracking.csv field 17 of each month, for the report
  std::FILE* tensileStrainFile = nullptr;
  std::FILE* verticalStrainFile = nullptr;

  AnalysisRun() = default;
  AnalysisRun(const AnalysisRun&) = delete;
  AnalysisRun& operator=(const AnalysisRun&) = delete;
  ~AnalysisRun();

  const TrafficSetup& trafficSetup() const { return inputs.startupInputs.traffic; }
  TrafficSetup& trafficSetup() { return inputs.startupInputs.traffic; }
  int trafficMode() const { return inputs.trafficMode(); }
  std::string BaseFile(const char* suffix) const { return inputs.BaseFile(suffix); }
};

// Existing layers, sublayers, depths, flags, accumulators and the files the
// loop keeps open. Refuses (RunError InputRefused) what the loop could not
// run before any of those files is created.
void SetUpAnalysis(AnalysisRun& run);

enum class LoopEnd { Completed, Cancelled };
// The month, sub-period and quintile loop with progress and cancel.
LoopEnd RunMonthlyLoop(AnalysisRun& run, platform::Console& console);

// One step's damage evaluations for axle type t.
void AccumulateFatigue(AnalysisRun& run, const AnalysisStep& step, int t);
void AccumulatePermanentDeformation(AnalysisRun& run, const AnalysisStep& step, int t);

// Refuses (RunError InputRefused) a traffic file (traffic mode 1) that is
// one of the files the run writes: the run would replace its own input.
void CheckResultNames(const AnalysisRun& run);

// Removes the results of an earlier run that the end of this run writes (and
// the cracking outputs and strain files it does not write), once the inputs
// are accepted and before the analysis starts: a folder never holds the
// results of two runs.
void RemoveEarlierResults(const AnalysisRun& run);

// Result files, strain-file notes and the damage-depth table, each written
// whole or not at all; a file that could not be written is added to
// `failures` and the others are still written. Returns the text of the
// fatigue results (the .fat file), which the cracking report reads.
std::string FinishRun(AnalysisRun& run, platform::ResultFailures& failures);

}  // namespace velmo
