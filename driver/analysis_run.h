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
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driver/analysis_calendar.h"
#include "driver/climate_input.h"
#include "driver/project_input.h"
#include "driver/startup.h"
#include "driver/startup_inputs.h"
#include "driver/traffic_input.h"
#include "models/model_warnings.h"
#include "models/strain_tables.h"
#include "platform/console.h"
#include "platform/result_file.h"
#include "records/accumulators.h"
#include "records/pavement_records.h"
#include "response/depths.h"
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

// Start-up, the project reader and the climate and traffic readers, in that
// order; refused input throws platform::RunError.
void ReadRunInputs(const std::string& projectPath, RunInputs& inputs);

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
  TensileStrainTable tensileStrainTable = {};
  VerticalStrainTable verticalStrainTable = {};
};

// The damage state of the run.
struct RunAccumulators {
  std::unique_ptr<MonthlyAccumulators> monthly = std::make_unique<MonthlyAccumulators>();
  double stabilizedDamageMax = 0.0;  // largest fatigue damage of the stabilized base so far
};

struct LoopFiles;

// The rows one step adds to the strain files, kept until they are written
// (monthly_loop.cpp).
struct StrainRows {
  AnalysisStep step;
  double tensileModulus = 0.0, verticalModulus = 0.0;
  TensileStrainTable tensile = {};
  VerticalStrainTable vertical = {};
  void Write(const RunInputs& inputs, const LoopFiles& files) const;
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
// threads) and the model warnings already given.
struct RunSession {
  explicit RunSession(const SolverOptions& options = SolverOptions{}) : solver(options) {}

  SolverSession solver;
  ModelWarnings warnings;
};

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
void OpenLoopFiles(const RunInputs& inputs, const AnalysisSetup& setup, LoopFiles& files);

enum class LoopEnd { Completed, Cancelled };
// The month, sub-period and quintile loop with progress and cancel.
LoopEnd RunMonthlyLoop(const RunInputs& inputs, const AnalysisSetup& setup, StepWork& work,
                       RunAccumulators& accumulators, LoopFiles& files, RunSession& session,
                       platform::Console& console);

// The damage of one step and axle type that is left once the responses are
// read: independent chains (each of its own accumulator entries, each in its
// fixed order of load bins), then what is summed from them afterwards.
// Accumulator names a chain's entries: a chain of another set (another axle
// type) with the same name advances the same entries after it; chains with
// different names touch nothing in common.
class DamageChains {
 public:
  virtual ~DamageChains() = default;
  virtual int Count() const = 0;
  virtual long long Accumulator(int chain) const = 0;
  virtual void Advance(int chain) = 0;  // on any thread; never throws
  virtual void Finish() {}              // on the calling thread, after every chain
};
// Accumulator names of the two models' chains.
inline long long RutAccumulator(int sublayer) { return sublayer; }
inline long long FatigueAccumulator(int depth, int location) {
  return (1LL << 32) + static_cast<long long>(depth) * kStrainLocations + location;
}

// One step's damage evaluations for axle type t from the responses of the
// step's solution in `solver` (fatigue solves the depths inside existing
// layers there too), up to their chains: the increments go to the
// accumulators; the step's strains for the strain tables to `work`.
std::unique_ptr<DamageChains> PrepareFatigue(const RunInputs& inputs, const AnalysisSetup& setup,
                                             const AnalysisStep& step, int t,
                                             SolverSession& solver, StepWork& work,
                                             RunAccumulators& accumulators);
std::unique_ptr<DamageChains> PreparePermanentDeformation(const RunInputs& inputs,
                                                          const AnalysisSetup& setup,
                                                          const AnalysisStep& step, int t,
                                                          SolverSession& solver, StepWork& work,
                                                          RunAccumulators& accumulators);

// The chains of every set in one call of the solver's workers: the chains
// of one accumulator in set order as one job (which thread runs a job
// changes no value), then each set's Finish in turn.
void RunDamageChains(SolverSession& solver, const std::vector<DamageChains*>& sets);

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
