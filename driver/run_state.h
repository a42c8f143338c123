// The state of one analysis run, split by lifetime: what the run reads
// (RunInputs), what the set-up computes once (AnalysisSetup), what the
// monthly loop carries from step to step (StepWork), the damage it
// accumulates (RunAccumulators), the files it keeps open (LoopFiles) and
// what its computations keep from call to call (RunSession).
// Each driver function takes the parts it uses; those it only reads come
// const. Everything here belongs to one run (large parts on the heap), so
// two runs can share a process.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver/analysis_calendar.h"
#include "driver/climate_input.h"
#include "driver/project_input.h"
#include "driver/startup.h"
#include "driver/startup_inputs.h"
#include "driver/traffic_input.h"
#include "platform/result_file.h"
#include "platform/warnings.h"
#include "records/accumulators.h"
#include "records/depth_set.h"
#include "records/pavement_records.h"
#include "reports/strain_tables.h"
#include "response/solver_session.h"

namespace velmo {

// The fatigue accumulators hold a row for every damage depth.
static_assert(kMaxDamageDepths <= kDepthSlots);

// What the run reads: the start-up state, the project, its climate and
// traffic records and what the start-up took from them. Read only from the
// set-up on.
struct RunInputs {
  StartupState startup;
  std::unique_ptr<const loadinput> project;
  std::unique_ptr<const ICM_Input> icmInput;          // about 1.2 MB
  std::unique_ptr<const Traffic_Input> trafficInput;  // about 750 KB
  ProjectSettings projectSettings;  // what the climate and traffic set-up took from the project
  StartupInputs startupInputs;      // climate nodes and the traffic of the run's mode

  int trafficMode() const { return project->existingBlock.trafficMode; }
  const TrafficSetup& traffic() const { return startupInputs.traffic; }
  std::string BaseFile(const char* suffix) const { return startup.baseName + suffix; }
};

// What the existing layers of a rehabilitation leave for the loop and the
// cracking report (zeros for a new pavement).
struct ExistingPavement {
  int firstExistingLayer = 0;           // 0: none
  double overlayThickness = 0.0;        // in
  double existingAsphaltThickness = 0.0;
  double depthOffset = 0.0;
  // Per input layer: the age, months (> 0 an existing layer; a layer under
  // an older one counts from the older one's age), and the damage the
  // measurements or the cracking give, as a fraction.
  double existingAge[kInputLayerSlots] = {};
  double existingDamage[kInputLayerSlots] = {};
};

// What the set-up computes once; the loop and the end of the run only read it.
struct AnalysisSetup {
  // The analysis sublayers, the stiff bottom layer and the start moduli. The
  // steps change moduli only, never these columns.
  PavementStructure structure;
  ExistingPavement existing;
  DepthSet depthSet;
  AnalysisFlags flags;
  double topAsphaltThickness = 0.0;
  int verticalStrainDepth = 1;
  int stabilizedSublayer = -1;  // -1: no stabilized base
  // Sublayers whose fatigue takes an undamaged modulus of their own: the
  // stabilized base and the sublayers of existing asphalt layers.
  bool hasUndamagedModulus[kMaxSublayers] = {};
  int startPeriod = 0;          // climate periods before the first analysis month
  float analysisLength = 0.0f;  // months
  int progressTotal = 0;
  std::vector<double> concreteModulus;   // slab modulus of each analysis month, psi
  std::vector<double> concreteCracking;  // JPCP_Cracking.csv field 17 of each month, for the report
};

// What the loop carries from step to step; each step rewrites what it reads.
struct StepWork {
  StepWork(const RunInputs& inputs, const AnalysisSetup& setup);

  PavementStructure analysisStructure;  // the moduli of the current step
  // Loading frequency of each asphalt sublayer (traffic mode 0, written by
  // the sublayer update) or input layer (mode 1, from the traffic file).
  double layerLoadFrequency[kLoadFrequencySlots] = {};
  // Modulus of the stabilized base and of existing asphalt before damage; an
  // entry the step does not rewrite keeps the previous step's value.
  double undamagedModulus[kMaxSublayers] = {};
  double referenceModulus = 0.0;  // of the equivalent depths; kept when the step gives none
  double minHorizontalStrain[kAxleTypes][kStrainLocations][kMaxDamageDepths + 1] = {};
  double midDepthVerticalStrain[kAxleTypes][kStrainLocations][21] = {};
};

// The damage state of the run.
struct RunAccumulators {
  std::unique_ptr<MonthlyAccumulators> monthly = std::make_unique<MonthlyAccumulators>();
  double stabilizedDamageMax = 0.0;  // largest fatigue damage of the stabilized base so far
};

struct LoopFiles;

// The rows one step adds to the strain files, kept until they are written
// (monthly_loop.cpp): the step's strains at the analysis locations, which
// Write spreads over the wander offsets.
struct StrainRows {
  AnalysisStep step;
  double tensileModulus = 0.0, verticalModulus = 0.0;
  double tensileAtLocations[kAxleTypes][kStrainLocations] = {};   // at the surface
  double verticalAtLocations[kAxleTypes][kStrainLocations] = {};  // at the reported depth
  TensileStrainTable tensile = {};
  VerticalStrainTable vertical = {};
  void Write(const RunInputs& inputs, const LoopFiles& files);
};

// The files the loop keeps open; a strain output is on while its file is.
// Whatever the end of the run did not close is closed here (a cancel, an
// error).
struct LoopFiles {
  LoopFiles() = default;
  LoopFiles(const LoopFiles&) = delete;
  LoopFiles& operator=(const LoopFiles&) = delete;
  ~LoopFiles();

  platform::OutputFile modulusLog;
  std::FILE* tensileStrainFile = nullptr;
  std::FILE* verticalStrainFile = nullptr;
  StrainRows strainRows;  // of the last step, until they are written
};

// What the computations of one run keep from call to call: the layered
// elastic solvers' session (their result records, caches and worker
// threads) and the warnings already given.
struct RunSession {
  explicit RunSession(const SolverOptions& options = SolverOptions{}) : solver(options) {}

  SolverSession solver;
  platform::Warnings warnings;
};

}  // namespace velmo
