// The analysis months, their climate sub-periods and the five temperature
// quintiles of each: one layered elastic solution per step, then the damage
// of every axle type present, the strain rows and the progress report.
#include "driver/monthly_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/analysis_calendar.h"
#include "driver/damage_chains.h"
#include "driver/fatigue_accumulation.h"
#include "driver/progress.h"
#include "driver/run_end.h"
#include "driver/rutting_accumulation.h"
#include "driver/wander.h"
#include "models/damage_relations.h"
#include "models/sublayer_modulus.h"
#include "platform/printf_fields.h"
#include "platform/run_error.h"
#include "response/depths.h"
#include "response/layered_solver.h"
#include "response/worker_pool.h"

namespace velmo {

namespace {

// The strain tables of axle type t: the step's strains at the analysis
// locations looked up under each wander offset, for the strain files that
// are open.
void FillStrainTables(const RunInputs& inputs, const LoopFiles& files, int t, StrainRows& rows) {
  const TrafficSetup& traffic = inputs.traffic();
  const double* offsets = inputs.startup.wanderOffsets.data();
  const double stdDev = traffic.trafficSummary.wanderStdDev;
  const int mode = inputs.trafficMode();
  const int L = traffic.pointsPerPosition;
  if (files.verticalStrainFile) {
    const double* v = rows.verticalAtLocations[t];
    for (int w = 0; w <= traffic.wanderSteps; ++w) {
      rows.vertical[t][w] = WanderValue(v, 0, offsets[w] * stdDev, traffic.evalPointSet, mode, L);
    }
  }
  if (files.tensileStrainFile) {
    const double* v = rows.tensileAtLocations[t];
    for (int w = 0; w <= traffic.wanderSteps; ++w) {
      for (int l = 0; l < L; ++l) {
        rows.tensile[t][l][w] = WanderValue(v, l, offsets[w] * stdDev, traffic.evalPointSet, mode, L);
      }
    }
  }
}

}  // namespace

// The rows a step adds to the strain files, kept until they are written:
// as one more job of the next call of the workers, which then fills the wait
// for that call's last jobs instead of holding up the calling thread, or
// when the loop ends. Written in step order either way.
void StrainRows::Write(const RunInputs& inputs, const LoopFiles& files) {
  const loadinput& in = *inputs.project;
  const TrafficSetup& traffic = inputs.traffic();
  const double stdDev = traffic.trafficSummary.wanderStdDev;
  const double* offsets = inputs.startup.wanderOffsets.data();
  const int m = step.analysisMonth, q = step.quintileIndex;
  for (int t = 0; t <= traffic.highestAxleType; ++t) FillStrainTables(inputs, files, t, *this);
  if (files.tensileStrainFile) {
    WriteStrainTable(files.tensileStrainFile, stdDev, offsets, traffic.evalPointSet,
                     traffic.highestAxleType, m, step.subPeriod, q, traffic.pointsPerPosition,
                     tensile, traffic.wanderSteps, tensileModulus, in.unitSystem);
  }
  if (files.verticalStrainFile) {
    WriteStrainTableByLoad(files.verticalStrainFile, stdDev, offsets, traffic.highestAxleType, m,
                           step.subPeriod, q, traffic.pointsPerPosition, vertical,
                           traffic.wanderSteps, verticalModulus, in.unitSystem);
  }
}

namespace {

// Modulus of the last sublayer for the step: the reference of the equivalent
// depths. Any other input form keeps the previous step's value.
double ReferenceModulus(const PavementStructure& a, const SubPeriodRecord& record,
                        int calendarMonth, double previous) {
  const int n = a.nSublayers;
  const int i = a.sublayerLayer[n - 1];
  switch (a.unboundInputForm[i]) {
    case 0:
      return record.nodeValue1[n - 1] * a.inputLayerModulus[i][0];
    case 1:
      return a.inputLayerModulus[i][MonthColumn(calendarMonth)];
    case 2:
      return a.inputLayerModulus[i][0];
    default:
      return previous;
  }
}

// The step's line of _modulus.tmp: moduli and Poisson ratios, and for an
// asphalt sublayer its loading frequency and temperature. The numbers are
// those a stream writes by default (6 significant digits).
void WriteModulusLine(std::ostream& log, const AnalysisStep& step, const PavementStructure& a,
                      const double* layerLoadFrequency, int trafficMode,
                      const SubPeriodRecord& record) {
  const int q = step.quintileIndex;
  std::string line;
  auto field = [&line](double value) {
    platform::AppendGeneral(line, value, 6);
    line += '\t';
  };
  for (int k = 0; k < a.nSublayers; ++k) {
    field(a.sublayerModulus[k]);
    field(a.sublayerPoisson[k]);
    if (a.sublayerType[k] == Asphalt) {
      const int slot = trafficMode == 0 ? k : a.sublayerLayer[k];
      field(layerLoadFrequency[slot]);
      field(record.quintileValues[k][q - 1]);
    }
  }
  log << step.analysisMonth << "\t" << step.subPeriod << "\t" << q << "\t" << line << std::endl;
}

void RunStep(const RunInputs& inputs, const AnalysisSetup& setup, const AnalysisStep& step,
             StepWork& work, RunAccumulators& accumulators, LoopFiles& files,
             RunSession& session) {
  const loadinput& in = *inputs.project;
  const ICM_Input& icm = *inputs.icmInput;
  const TrafficSetup& traffic = inputs.traffic();
  const TrafficSummary& summary = traffic.trafficSummary;
  const SubPeriodRecord& record = icm.records[step.subPeriodIndex];
  const int m = step.analysisMonth;
  const int q = step.quintileIndex;
  PavementStructure& a = work.analysisStructure;

  if (setup.stabilizedSublayer >= 0) {
    const int k = setup.stabilizedSublayer;
    const int i = a.sublayerLayer[k];
    a.sublayerModulus[k] =
        CtbDamagedModulus(a.stabilizedModulus[i], a.stabilizedMinModulus[i],
                          setup.existing.existingDamage[i] + accumulators.stabilizedDamageMax);
    work.undamagedModulus[k] = CtbDamagedModulus(a.stabilizedModulus[i], a.stabilizedMinModulus[i],
                                                 setup.existing.existingDamage[i]);
  }

  const int mode = inputs.trafficMode();
  a = AcSublayerModulus(a, in.mix, a.sublayerLayer, record.nodeValue1, record.quintileValues,
                        a.sublayerType, a.sublayerThickness, icm.meanAnnualAirTemperature,
                        a.nSublayers, m, q, step.monthCounter, traffic.monthsBeforeStart,
                        step.calendarMonth, summary.tandemSpacing, summary.contactRadius,
                        in.existingBlock.vehicleSpeed, mode, work.layerLoadFrequency,
                        setup.existing.existingAge, setup.existing.depthOffset,
                        work.undamagedModulus, setup.existing.existingDamage,
                        inputs.startup.crackCoefficients,
                        setup.existing.existingAsphaltThickness, &session.warnings);
  work.referenceModulus = ReferenceModulus(a, record, step.calendarMonth, work.referenceModulus);
  WriteModulusLine(files.modulusLog, step, a, work.layerLoadFrequency, mode, record);

  const DepthSet& depths = setup.depthSet;
  // The solver sees the merged sublayers. (No step needs the overburden
  // stresses: the unbound rutting models take them but do not use them.)
  const PavementStructure merged = MergeSimilarLayers(a);
  RESPMULTI(session.solver, merged.nSublayers, merged.sublayerThickness, merged.sublayerPoisson,
            merged.sublayerModulus, depths.nSolverDepths, depths.solverDepths,
            merged.sublayerInterface, traffic.evalPointSet.nPoints, traffic.evalPointSet.x,
            traffic.evalPointSet.y, traffic.wheelCount, summary.contactRadius,
            summary.contactArea, summary.tirePressure, summary.tireLoad,
            traffic.wheelLayout.block[0].x, traffic.wheelLayout.block[0].y, m, q);

  // Every axle type's chains of both models in one call of the workers: the
  // chains of one accumulator run axle type after axle type, and neither
  // model reads what the other's chains write. The rutting chains go first:
  // the longest are among them, and the short fatigue ones fill the end.
  // The workers wake while the chains are prepared.
  if (session.solver.Threads() > 1) session.solver.workers.WakeAhead();
  std::vector<std::unique_ptr<DamageChains>> prepared;
  std::vector<DamageChains*> sets;
  for (int t = 0; t <= traffic.highestAxleType; ++t) {
    if (summary.axlePresent[t] <= 0) continue;
    auto fatigue = PrepareFatigue(inputs, setup, step, t, session.solver, work, accumulators);
    auto rutting =
        PreparePermanentDeformation(inputs, setup, step, t, session.solver, work, accumulators);
    sets.push_back(rutting.get());
    sets.push_back(fatigue.get());
    prepared.push_back(std::move(rutting));
    prepared.push_back(std::move(fatigue));
  }
  RunDamageChains(session.solver, sets);
  // Until the next step's solver call the calling thread works alone, for
  // longer than the workers would look for a call: they sleep at once.
  if (session.solver.Threads() > 1) session.solver.workers.Rest();

  if (files.tensileStrainFile || files.verticalStrainFile) {
    // Written while the next step is solved (StrainRows::Write).
    WorkerPool& workers = session.solver.workers;
    workers.RunDeferred();  // the rows of the step before, if no call took them
    StrainRows& rows = files.strainRows;
    rows.step = step;
    rows.tensileModulus = a.sublayerModulus[0];
    rows.verticalModulus = a.sublayerModulus[setup.verticalStrainDepth - 1];
    for (int t = 0; t <= traffic.highestAxleType; ++t) {
      for (int i = 0; i < traffic.pointsPerPosition; ++i) {
        rows.tensileAtLocations[t][i] = work.minHorizontalStrain[t][i][0];
        rows.verticalAtLocations[t][i] = work.midDepthVerticalStrain[t][i][setup.verticalStrainDepth];
      }
    }
    workers.Defer([&inputs, &files] { files.strainRows.Write(inputs, files); });
  }
}

// A stop of the solvers or models knows no file: it gets the project file
// and the step, so that a log of many runs shows where it happened.
void RunStepNamingIt(const RunInputs& inputs, const AnalysisSetup& setup, const AnalysisStep& step,
                     StepWork& work, RunAccumulators& accumulators, LoopFiles& files,
                     RunSession& session) {
  try {
    RunStep(inputs, setup, step, work, accumulators, files, session);
  } catch (const platform::RunError& error) {
    if (!error.file().empty()) throw;
    throw platform::RunError(error.kind(), inputs.startup.projectPath, 0,
                             "analysis month " + std::to_string(step.analysisMonth) +
                                 " (calendar month " + std::to_string(step.calendarMonth) +
                                 "), climate sub-period " + std::to_string(step.subPeriod) +
                                 ", temperature quintile " + std::to_string(step.quintileIndex) +
                                 ": " + error.what());
  }
}

LoopEnd RunSteps(const RunInputs& inputs, const AnalysisSetup& setup, StepWork& work,
                 RunAccumulators& accumulators, LoopFiles& files, RunSession& session,
                 platform::Console& console) {
  const ICM_Input& icm = *inputs.icmInput;
  const TrafficSetup& traffic = inputs.traffic();
  const int startMonth = traffic.startMonth;
  const float L = setup.analysisLength;
  ProgressReport progress(inputs.BaseFile("progress.tmp"), setup.progressTotal, WallClockSeconds());

  const DepthSet& depths = setup.depthSet;
  const int nDepths = depths.nDamageDepths;
  double existingOfDepth[kMaxDamageDepths] = {};
  for (int j = 0; j < nDepths; ++j) {
    const int i = setup.structure.sublayerLayer[depths.damageDepthSublayer[j]];
    existingOfDepth[j] = setup.existing.existingDamage[i];
  }
  WanderSetting wander{inputs.startup.wanderOffsets.data(), traffic.trafficSummary.wanderStdDev,
                       traffic.wanderSteps, inputs.trafficMode(), traffic.pointsPerPosition};

  const AnalysisCalendar calendar{startMonth, setup.startPeriod, icm.subPeriodCount};
  const int lastConcreteNode = inputs.startupInputs.climate.lastConcreteNode;
  int m = 0;
  int monthCounter = startMonth;
  // The month test is made in single precision, as the analysis length is.
  const float lastMonth = static_cast<float>(startMonth) + L - 1.0f;
  if (lastMonth < static_cast<float>(startMonth)) return LoopEnd::Completed;
  do {
    ++m;
    const MonthPlace month = PlaceOfMonth(calendar, m);
    if (lastConcreteNode > 0) {
      // The month's slab modulus holds for every sublayer of the slab: a
      // sublayer left without one would have no stiffness at all.
      PavementStructure& a = work.analysisStructure;
      const int slab = a.sublayerLayer[lastConcreteNode];
      for (int k = 0; k < a.nSublayers; ++k) {
        if (a.sublayerType[k] == ConcreteSlab && a.sublayerLayer[k] == slab) {
          a.sublayerModulus[k] = setup.concreteModulus[m - 1];
        }
      }
    }
    for (int s = 1; s <= month.subPeriods; ++s) {
      for (int q = 1; q <= kQuintiles; ++q) {
        const AnalysisStep step = StepOfMonth(month, m, s, q, monthCounter);
        RunStepNamingIt(inputs, setup, step, work, accumulators, files, session);
        if (progress.StepFinished(console, WallClockSeconds())) return LoopEnd::Cancelled;
      }
    }
    AverageMonthOverWander(*accumulators.monthly, m, nDepths, existingOfDepth,
                           traffic.evalPointSet, wander);
    ++monthCounter;
  } while (static_cast<float>(monthCounter) <= lastMonth);
  return LoopEnd::Completed;
}

}  // namespace

LoopEnd RunMonthlyLoop(const RunInputs& inputs, const AnalysisSetup& setup, StepWork& work,
                       RunAccumulators& accumulators, LoopFiles& files, RunSession& session,
                       platform::Console& console) {
  WorkerPool& workers = session.solver.workers;
  LoopEnd end = LoopEnd::Completed;
  try {
    end = RunSteps(inputs, setup, work, accumulators, files, session, console);
  } catch (...) {
    // The rows of the last finished step still go to the strain files, as
    // they would have before the failing step began; a second failure
    // writing them gives way to the first.
    try {
      workers.RunDeferred();
    } catch (...) {
    }
    throw;
  }
  workers.RunDeferred();
  return end;
}

}  // namespace velmo
