// The analysis months, their climate sub-periods and the five temperature
// quintiles of each: one layered elastic solution per step, then the damage
// of every axle type present, the strain rows and the progress report.
#include <cmath>

#include "driver/analysis_calendar.h"
#include "driver/analysis_run.h"
#include "driver/progress.h"
#include "driver/run_end.h"
#include "driver/wander.h"
#include "models/damage_relations.h"
#include "models/sublayer_modulus.h"
#include "response/layered_solver.h"

namespace velmo {

namespace {

// Modulus of the last sublayer for the step: the reference of the equivalent
// depths. Any other input form keeps the previous step's value.
void UpdateReferenceModulus(AnalysisRun& run, const SubPeriodRecord& record, int calendarMonth) {
  const PavementStructure& a = run.analysisStructure;
  const int n = a.nSublayers;
  const int i = a.sublayerLayer[n - 1];
  switch (a.unboundInputForm[i]) {
    case 0:
      run.referenceModulus = record.nodeValue1[n - 1] * a.inputLayerModulus[i][0];
      break;
    case 1:
      run.referenceModulus = a.inputLayerModulus[i][MonthColumn(calendarMonth)];
      break;
    case 2:
      run.referenceModulus = a.inputLayerModulus[i][0];
      break;
    default:
      break;
  }
}

void WriteModulusLine(AnalysisRun& run, const AnalysisStep& step, const SubPeriodRecord& record) {
  const PavementStructure& a = run.analysisStructure;
  const TrafficSummary& summary = run.trafficSetup().trafficSummary;
  std::ostream& log = run.modulusLog;
  const int q = step.quintileIndex;
  log << step.analysisMonth << "\t" << step.subPeriod << "\t" << q << "\t";
  for (int k = 0; k < a.nSublayers; ++k) {
    log << a.sublayerModulus[k] << "\t" << a.sublayerPoisson[k] << "\t";
    if (a.sublayerType[k] == Asphalt) {
      const int slot = run.trafficMode() == 0 ? k : a.sublayerLayer[k];
      log << summary.layerLoadFrequency[slot] << "\t" << record.quintileValues[k][q - 1] << "\t";
    }
  }
  log << std::endl;
}

// The strain tables of axle type t: the step's strains looked up under each
// wander offset.
void FillStrainTables(AnalysisRun& run, int t) {
  const TrafficSetup& traffic = run.trafficSetup();
  const double* offsets = run.inputs.startup.wanderOffsets.data();
  const double stdDev = traffic.trafficSummary.wanderStdDev;
  const int mode = run.trafficMode();
  const int L = traffic.pointsPerPosition;
  if (run.inputs.startup.verticalStrainOutput) {
    double v[kStrainLocations] = {};
    for (int i = 0; i < L; ++i) v[i] = run.midDepthVerticalStrain[t][i][run.verticalStrainDepth];
    for (int w = 0; w <= traffic.wanderSteps; ++w) {
      run.verticalStrainTable[t][w] =
          WanderValue(v, 0, offsets[w] * stdDev, traffic.evalPointSet, mode, L);
    }
  }
  if (run.inputs.startup.tensileStrainOutput) {
    double v[kStrainLocations] = {};
    for (int i = 0; i < L; ++i) v[i] = run.minHorizontalStrain[t][i][0];
    for (int w = 0; w <= traffic.wanderSteps; ++w) {
      for (int l = 0; l < L; ++l) {
        run.tensileStrainTable[t][l][w] =
            WanderValue(v, l, offsets[w] * stdDev, traffic.evalPointSet, mode, L);
      }
    }
  }
}

void RunStep(AnalysisRun& run, const AnalysisStep& step) {
  const int m = step.analysisMonth;
  const int q = step.quintileIndex;
  loadinput& in = *run.inputs.project;
  const ICM_Input& icm = *run.inputs.icmInput;
  TrafficSetup& traffic = run.trafficSetup();
  TrafficSummary& summary = traffic.trafficSummary;
  const SubPeriodRecord& record = icm.records[step.subPeriodIndex];
  PavementStructure& a = run.analysisStructure;

  if (run.stabilizedSublayer >= 0) {
    const int k = run.stabilizedSublayer;
    const int i = a.sublayerLayer[k];
    a.sublayerModulus[k] = CtbDamagedModulus(a.stabilizedModulus[i], a.stabilizedMinModulus[i],
                                             in.rehab.existingDamage[i] + run.stabilizedDamageMax);
    run.undamagedModulus[k] =
        CtbDamagedModulus(a.stabilizedModulus[i], a.stabilizedMinModulus[i], in.rehab.existingDamage[i]);
  }

  a = AcSublayerModulus(a, in.mix, a.sublayerLayer, record.nodeValue1, record.quintileValues,
                        a.sublayerType, a.sublayerThickness, icm.meanAnnualAirTemperature,
                        a.nSublayers, m, q, step.monthCounter, traffic.monthsBeforeStart,
                        step.calendarMonth,
                        summary.tandemSpacing, summary.contactRadius, in.existingBlock.vehicleSpeed,
                        run.trafficMode(), summary.layerLoadFrequency, in.rehab.existingAge,
                        run.depthOffset, run.undamagedModulus, in.rehab.existingDamage,
                        run.inputs.startup.crackCoefficients, run.existingAsphaltThickness);
  UpdateReferenceModulus(run, record, step.calendarMonth);
  geostaticProfile = GeostaticStress(a, depthSet);
  WriteModulusLine(run, step, record);

  layerSystem = MergeSimilarLayers(a);
  RESPMULTI(layerSystem.nSublayers, layerSystem.sublayerThickness, layerSystem.sublayerPoisson,
            layerSystem.sublayerModulus, depthSet.nSolverDepths, depthSet.solverDepths,
            layerSystem.sublayerInterface, traffic.evalPointSet.nPoints, traffic.evalPointSet.x,
            traffic.evalPointSet.y, traffic.wheelCount, summary.contactRadius,
            summary.contactArea, summary.tirePressure, summary.tireLoad,
            traffic.wheelLayout.block[0].x, traffic.wheelLayout.block[0].y, m, q);

  for (int t = 0; t <= traffic.highestAxleType; ++t) {
    if (summary.axlePresent[t] > 0) {
      AccumulateFatigue(run, step, t);
      AccumulatePermanentDeformation(run, step, t);
    }
    FillStrainTables(run, t);
  }

  const double* offsets = run.inputs.startup.wanderOffsets.data();
  if (run.inputs.startup.tensileStrainOutput) {
    WriteStrainTable(run.tensileStrainFile, summary.wanderStdDev, offsets, traffic.evalPointSet,
                     traffic.highestAxleType, m, step.subPeriod, q, traffic.pointsPerPosition,
                     run.tensileStrainTable, traffic.wanderSteps, a.sublayerModulus[0],
                     in.unitSystem);
  }
  if (run.inputs.startup.verticalStrainOutput) {
    WriteStrainTableByLoad(run.verticalStrainFile, summary.wanderStdDev, offsets,
                           traffic.highestAxleType, m, step.subPeriod, q,
                           traffic.pointsPerPosition,
                           run.verticalStrainTable, traffic.wanderSteps,
                           a.sublayerModulus[run.verticalStrainDepth - 1], in.unitSystem);
  }
}

}  // namespace

LoopEnd RunMonthlyLoop(AnalysisRun& run, platform::Console& console) {
  const ICM_Input& icm = *run.inputs.icmInput;
  const TrafficSetup& traffic = run.trafficSetup();
  const int startMonth = traffic.startMonth;
  const float L = run.analysisLength;
  ProgressReport progress(run.BaseFile("progress.tmp"), run.progressTotal, WallClockSeconds());

  const int nDepths = depthSet.nDamageDepths;
  double existingOfDepth[kMaxDamageDepths] = {};
  for (int j = 0; j < nDepths; ++j) {
    const int i = run.analysisStructure.sublayerLayer[depthSet.damageDepthSublayer[j]];
    existingOfDepth[j] = run.inputs.project->rehab.existingDamage[i];
  }
  WanderSetting wander{run.inputs.startup.wanderOffsets.data(), traffic.trafficSummary.wanderStdDev,
                       traffic.wanderSteps, run.trafficMode(), traffic.pointsPerPosition};

  const AnalysisCalendar calendar{startMonth, run.startPeriod, icm.subPeriodCount};
  int m = 0;
  int monthCounter = startMonth;
  // The month test is made in single precision, as the analysis length is.
  const float lastMonth = static_cast<float>(startMonth) + L - 1.0f;
  if (lastMonth < static_cast<float>(startMonth)) return LoopEnd::Completed;
  do {
    ++m;
    const MonthPlace month = PlaceOfMonth(calendar, m);
    if (run.inputs.startupInputs.climate.lastConcreteNode > 0) {
      // The month's slab modulus holds for every sublayer of the slab: a
      // sublayer left without one would have no stiffness at all.
      PavementStructure& a = run.analysisStructure;
      const int slab = a.sublayerLayer[run.inputs.startupInputs.climate.lastConcreteNode];
      for (int k = 0; k < a.nSublayers; ++k) {
        if (a.sublayerType[k] == ConcreteSlab && a.sublayerLayer[k] == slab) {
          a.sublayerModulus[k] = run.concreteModulus[m - 1];
        }
      }
    }
    for (int s = 1; s <= month.subPeriods; ++s) {
      for (int q = 1; q <= kQuintiles; ++q) {
        RunStep(run, StepOfMonth(month, m, s, q, monthCounter));
        if (progress.StepFinished(console, WallClockSeconds())) return LoopEnd::Cancelled;
      }
    }
    AverageMonthOverWander(*run.acc, m, nDepths, existingOfDepth, traffic.evalPointSet, wander);
    ++monthCounter;
  } while (static_cast<float>(monthCounter) <= lastMonth);
  return LoopEnd::Completed;
}

}  // namespace velmo
