// Fatigue damage of one analysis step for one axle type: per damage depth
// and analysis location the step's horizontal responses, scaled to each load
// bin, turned into a damage increment by the material of the depth's layer.
// The damage of each asphalt depth and location is a chain of its own: those
// run on the worker pool, each in its order of load bins, with the bits of
// the depth-by-depth walk.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "driver/analysis_run.h"
#include "driver/step_responses.h"
#include "models/fatigue.h"
#include "platform/run_error.h"
#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/response_readers.h"
#include "response/worker_pool.h"

namespace velmo {

namespace {

// Adds a damage increment; the largest damage (a load the layer cannot
// survive once) stays the largest instead of overflowing to infinity.
void AddDamage(double& total, double increment) {
  total = std::min(total + increment, std::numeric_limits<double>::max());
}

// Two horizontal responses (x then y) at damage depth j, location l: at the
// solver depth of z, or near the surface on the line through the surface
// and the second solver depth.
void ReadHorizontalPair(const AnalysisRun& run, int typeX, int typeY, int t, int l, int j, double z,
                        double& x, double& y) {
  const bool nearSurface = z < depthSet.depthTolerance && depthSet.solverDepths[j] != 0.0;
  const int c = nearSurface || j == 0 ? 0 : SolverDepthIndex(z);
  double* out[2] = {&x, &y};
  const int types[2] = {typeX, typeY};
  for (int e = 0; e < 2; ++e) {
    ResponsePlace place;  // selector 2 / minimum over the positions before each type
    if (nearSurface) {
      const double r1 = ReadResponse(run, types[e], t, l, 1, place);
      const double r0 = ReadResponse(run, types[e], t, l, 0, place);
      *out[e] = r0 + (r1 - r0) * z / depthSet.solverDepths[1];
    } else {
      *out[e] = ReadResponse(run, types[e], t, l, c, place);
    }
  }
}

// Damage of the load bins of axle type t at (j, l) from the step's
// horizontal responses ex, ey (asphalt) or sx, sy (stabilized); `repetitions`
// the repetition factor of depth j.
void AddBinDamage(AnalysisRun& run, const AnalysisStep& step, int t, int j, int l, double rx,
                  double ry, double modulus, double repetitions) {
  const int m = step.analysisMonth;
  const int S = step.subPeriodCount;
  const loadinput& in = *run.inputs.project;
  const PavementStructure& a = run.analysisStructure;
  const TrafficSetup& traffic = run.trafficSetup();
  const TrafficSummary& summary = traffic.trafficSummary;
  MonthlyAccumulators& acc = *run.acc;
  const double z = depthSet.damageDepths[j];
  const int k = depthSet.damageDepthSublayer[j];
  const int i = a.sublayerLayer[k];
  const int material = a.layerType[i];
  const double* calibration = in.calibration.factors.entry.data();

  if (material == Asphalt && run.inputs.startup.tensileStrainOutput) {
    run.minHorizontalStrain[t][l][j] = std::min(rx, ry);
  }
  const int bins = run.trafficMode() == 0 ? summary.binCount[t] : 1;
  for (int b = 0; b < bins; ++b) {
    const double n = repetitions * run.inputs.trafficInput->axleLoadCounts[t][m - 1][b] / (5.0 * S);
    const double f = summary.binLoad[t][b] / (summary.tireCount[t] * summary.tireLoad);
    if (material == StabilizedBase) {
      const double sigma = f * std::min(rx, ry);
      if (sigma < 0.0) {
        acc.fatigueDamageStep[j][l] =
            run.flags.flag[k][6] == 1
                ? StabilizedFatigueDamage(sigma, n, a.modulusOfRupture[i], calibration + 4)
                : 0.0;
        AddDamage(acc.fatigueDamage[j][l], acc.fatigueDamageStep[j][l]);
        run.stabilizedDamageMax = std::max(run.stabilizedDamageMax, acc.fatigueDamage[j][l]);
      } else {
        acc.fatigueDamageStep[j][l] = 0.0;
      }
    } else if (material == Asphalt) {
      const double ex = f * rx;
      double ey = f * ry;
      if (in.existingBlock.tstFlag == 1 && (S == 1 || S == 2)) {
        // Half-month means of the hourly thermal strains (negative).
        if (z == 0.0) ey += run.inputs.icmInput->TstStatistics[0][step.subPeriod - 1][0][m - 1];
        if (z == 0.499999) ey += run.inputs.icmInput->TstStatistics[0][step.subPeriod - 1][1][m - 1];
      }
      const double eps = std::min(ex, ey);
      acc.fatigueDamageStep[j][l] =
          eps < 0.0 ? AcFatigueDamage(eps, modulus, n, a.penetrationIndex[k], in.mix.airVoids[i],
                                      in.mix.effectiveBinderVolume[i], run.topAsphaltThickness, z,
                                      calibration)
                    : 0.0;
      AddDamage(acc.fatigueDamage[j][l], acc.fatigueDamageStep[j][l]);
    }
  }
  if (step.LastQuintile()) acc.fatigueDamageHistory[j][l][m] = acc.fatigueDamage[j][l];
}

// Repetition factors of the damage depths for axle type t: from the
// equivalent depth of each (the sublayers down to the one holding it, each
// counted whole) in traffic mode 0, 1.0 in mode 1.
std::array<double, kMaxDamageDepths> FatigueRepetitionFactors(const AnalysisRun& run, int t) {
  std::array<double, kMaxDamageDepths> factor{};
  const PavementStructure& a = run.analysisStructure;
  const TrafficSetup& traffic = run.trafficSetup();
  const TrafficSummary& summary = traffic.trafficSummary;
  for (int j = 0; j < depthSet.nDamageDepths; ++j) {
    if (run.trafficMode() != 0) {
      factor[j] = 1.0;
      continue;
    }
    const double z = depthSet.damageDepths[j];
    double zEq = 0.0;
    if (z > 0.0) {
      double D = 0.0;
      for (int k = 0; k < a.nSublayers && D < z; ++k) {
        zEq += a.sublayerThickness[k] * EquivalentFactor(a.sublayerModulus[k], run.referenceModulus);
        D += a.sublayerThickness[k];
      }
    }
    factor[j] = AxleGroupRepetitions(zEq, summary.axleCount[t], summary.contactRadius,
                                     traffic.axleSpacing[t]);
  }
  return factor;
}

// The damage of one asphalt depth and location still to add: its two
// horizontal strains and the modulus its damage takes.
struct AsphaltChain {
  int j, l;
  double ex, ey, modulus;
};

// The horizontal responses of every location at damage depth j inside an
// existing layer, from a single-depth solution with the layer's undamaged
// modulus (which also serves every location's damage; a sublayer without one
// keeps its current modulus). Stabilized depths add their damage here;
// asphalt ones go to `chains`.
void ExistingLayerDepth(AnalysisRun& run, const AnalysisStep& step, int t, int j,
                        double repetitions, std::vector<AsphaltChain>& chains) {
  PavementStructure& a = run.analysisStructure;
  const TrafficSetup& traffic = run.trafficSetup();
  const TrafficSummary& summary = traffic.trafficSummary;
  const double z = depthSet.damageDepths[j];
  const int k = depthSet.damageDepthSublayer[j];
  const int material = a.layerType[a.sublayerLayer[k]];
  const double current = a.sublayerModulus[k];
  const double undamaged = run.hasUndamagedModulus[k] ? run.undamagedModulus[k] : current;
  a.sublayerModulus[k] = undamaged;
  layerSystem = MergeSimilarLayers(a);
  RESPPOINT(layerSystem.nSublayers, layerSystem.sublayerThickness, layerSystem.sublayerPoisson,
            layerSystem.sublayerModulus, 1, z, layerSystem.sublayerInterface,
            traffic.evalPointSet.nPoints, traffic.evalPointSet.x, traffic.evalPointSet.y,
            traffic.wheelCount, summary.contactRadius, summary.contactArea, summary.tirePressure,
            summary.tireLoad, traffic.wheelLayout.block[0].x, traffic.wheelLayout.block[0].y,
            step.analysisMonth, step.quintileIndex);
  const int c = SolverDepthIndex(z);
  const int typeX = material == StabilizedBase ? StressX : StrainX;
  const int typeY = material == StabilizedBase ? StressY : StrainY;
  for (int l = 0; l < traffic.pointsPerPosition; ++l) {
    double rx = 0.0, ry = 0.0;
    if (material == Asphalt && run.trafficMode() == 0) {
      int selector = 2;
      rx = AxleGroupPointResponse(0, t, l, selector);
      selector = 2;
      ry = AxleGroupPointResponse(1, t, l, selector);
    } else {
      ResponsePlace px, py;
      rx = ReadResponse(run, typeX, t, l, c, px);
      ry = ReadResponse(run, typeY, t, l, c, py);
    }
    if (material == Asphalt)
      chains.push_back({j, l, rx, ry, undamaged});
    else
      AddBinDamage(run, step, t, j, l, rx, ry, undamaged, repetitions);
  }
  a.sublayerModulus[k] = current;
}

// The single-depth solutions of every damage depth inside an existing layer,
// solved ahead on the worker pool: the existing-layer evaluation below then
// finds each among the solver's recent solutions (as every axle type after
// the first of a step does).
void SolveExistingDepthsAhead(const AnalysisRun& run) {
  const PavementStructure& a = run.analysisStructure;
  const TrafficSetup& traffic = run.trafficSetup();
  const TrafficSummary& summary = traffic.trafficSummary;
  std::vector<SingleDepthSolve> solves;
  for (int j = 0; j < depthSet.nDamageDepths; ++j) {
    const int k = depthSet.damageDepthSublayer[j];
    const int i = a.sublayerLayer[k];
    if (a.layerType[i] != Asphalt && a.layerType[i] != StabilizedBase) continue;
    if (!(run.inputs.project->rehab.existingAge[i] > 0.0)) continue;
    PavementStructure undamaged = a;
    if (run.hasUndamagedModulus[k]) undamaged.sublayerModulus[k] = run.undamagedModulus[k];
    const PavementStructure merged = MergeSimilarLayers(undamaged);
    const int n = merged.nSublayers;
    SingleDepthSolve& solve = solves.emplace_back();
    solve.thickness.assign(merged.sublayerThickness, merged.sublayerThickness + n);
    solve.poisson.assign(merged.sublayerPoisson, merged.sublayerPoisson + n);
    solve.modulus.assign(merged.sublayerModulus, merged.sublayerModulus + n);
    solve.interfaceBond.assign(merged.sublayerInterface, merged.sublayerInterface + n);
    solve.depth = depthSet.damageDepths[j];
    solve.nPoints = traffic.evalPointSet.nPoints;
    solve.pointX = traffic.evalPointSet.x;
    solve.pointY = traffic.evalPointSet.y;
    solve.nLoads = traffic.wheelCount;
    solve.radius = summary.contactRadius;
    solve.area = summary.contactArea;
    solve.pressure = summary.tirePressure;
    solve.load = summary.tireLoad;
    solve.loadX = traffic.wheelLayout.block[0].x;
    solve.loadY = traffic.wheelLayout.block[0].y;
  }
  if (!solves.empty()) SolveSingleDepthsAhead(solves, ThreadsToUse(CurrentSolverOptions().threads));
}

}  // namespace

// The responses are read, and the single-depth solutions of existing layers
// made, depth by depth on the calling thread, where the stabilized base also
// takes its damage (its largest damage is raised in depth order). The damage
// of an asphalt depth and location touches nothing but its own entries, so
// those chains of load bins then run on the worker pool.
void AccumulateFatigue(AnalysisRun& run, const AnalysisStep& step, int t) {
  const loadinput& in = *run.inputs.project;
  const PavementStructure& a = run.analysisStructure;
  const int L = run.trafficSetup().pointsPerPosition;
  const std::array<double, kMaxDamageDepths> repetitions = FatigueRepetitionFactors(run, t);
  SolveExistingDepthsAhead(run);

  std::vector<AsphaltChain> chains;
  for (int j = 0; j < depthSet.nDamageDepths; ++j) {
    const double z = depthSet.damageDepths[j];
    const int k = depthSet.damageDepthSublayer[j];
    const int i = a.sublayerLayer[k];
    const int material = a.layerType[i];
    if (material != Asphalt && material != StabilizedBase) {
      if (step.LastQuintile()) {
        const int m = step.analysisMonth;
        for (int l = 0; l < L; ++l) run.acc->fatigueDamageHistory[j][l][m] = run.acc->fatigueDamage[j][l];
      }
      continue;
    }
    if (in.rehab.existingAge[i] > 0.0) {
      ExistingLayerDepth(run, step, t, j, repetitions[j], chains);
      continue;
    }
    const bool typeIsStress = material == StabilizedBase;
    const int typeX = typeIsStress ? StressX : StrainX;
    const int typeY = typeIsStress ? StressY : StrainY;
    for (int l = 0; l < L; ++l) {
      double rx = 0.0, ry = 0.0;
      ReadHorizontalPair(run, typeX, typeY, t, l, j, z, rx, ry);
      if (material == Asphalt)
        chains.push_back({j, l, rx, ry, a.sublayerModulus[k]});
      else
        AddBinDamage(run, step, t, j, l, rx, ry, a.sublayerModulus[k], repetitions[j]);
    }
  }
  RunJobs(static_cast<int>(chains.size()), ThreadsToUse(CurrentSolverOptions().threads),
          [&](int job, int) {
            const AsphaltChain& c = chains[job];
            AddBinDamage(run, step, t, c.j, c.l, c.ex, c.ey, c.modulus, repetitions[c.j]);
          });
}

}  // namespace velmo
