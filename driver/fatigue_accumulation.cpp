// Fatigue damage of one analysis step for one axle type: per damage depth
// and analysis location the step's horizontal responses, scaled to each load
// bin, turned into a damage increment by the material of the depth's layer.
// The damage of each asphalt depth and location is a chain of its own: those
// run on the worker pool, each in its order of load bins, with the bits of
// the depth-by-depth walk.
#include "driver/fatigue_accumulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "driver/damage_arithmetic.h"
#include "driver/step_responses.h"
#include "models/fatigue.h"
#include "platform/run_error.h"
#include "records/layer_materials.h"
#include "response/depths.h"
#include "response/layered_solver.h"
#include "response/point_solver.h"
#include "response/response_readers.h"
#include "response/worker_pool.h"

namespace velmo {

namespace {

// Adds a damage increment; the largest damage (a load the layer cannot
// survive once) stays the largest instead of overflowing to infinity.
void AddDamage(double& total, double increment) {
  total = SumOfDamages(total, increment);
}

// One step's fatigue evaluation of axle type t: what it reads, and the
// strain notes and accumulators it writes.
struct FatigueStep {
  const RunInputs& inputs;
  const AnalysisSetup& setup;
  const AnalysisStep& step;
  int t;
  SolverSession& solver;       // the step's solution, and the single-depth solutions
  const PavementStructure& a;  // the step's moduli
  StepWork& work;
  RunAccumulators& accumulators;
  ResponseSource responses;
  std::array<double, kMaxDamageDepths> repetitions;  // of each damage depth
  // The month's load count and load scale of each bin of axle type t: the
  // same for every depth and location.
  int bins;
  std::array<double, kMaxLoadBins> binCount, binScale;
};

FatigueStep FatigueStepOf(const RunInputs& inputs, const AnalysisSetup& setup,
                          const AnalysisStep& step, int t, SolverSession& solver, StepWork& work,
                          RunAccumulators& accumulators,
                          const std::array<double, kMaxDamageDepths>& repetitions) {
  FatigueStep f{inputs,     setup, step, t, solver, work.analysisStructure, work, accumulators,
                StepResponses(inputs, solver.REHABSTRX), repetitions, 0, {}, {}};
  const TrafficSummary& summary = inputs.traffic().trafficSummary;
  f.bins = inputs.trafficMode() == 0 ? summary.binCount[t] : 1;
  for (int b = 0; b < f.bins; ++b) {
    f.binCount[b] = MonthLoadCount(*inputs.trafficInput, t, step.analysisMonth, b);
    f.binScale[b] = BinLoadScale(summary, t, b);
  }
  return f;
}

// Two horizontal responses (x then y) at damage depth j, location l: at the
// solver depth of z, or near the surface on the line through the surface
// and the second solver depth.
void ReadHorizontalPair(const ResponseSource& responses, const DepthSet& depths, int typeX,
                        int typeY, int t, int l, int j, double z, double& x, double& y) {
  const bool nearSurface = z < depths.depthTolerance && depths.solverDepths[j] != 0.0;
  const int c = nearSurface || j == 0 ? 0 : SolverDepthIndex(depths, z);
  double* out[2] = {&x, &y};
  const int types[2] = {typeX, typeY};
  for (int e = 0; e < 2; ++e) {
    ResponsePlace place;  // selector 2 / minimum over the positions before each type
    if (nearSurface) {
      const double r1 = ReadResponse(responses, types[e], t, l, 1, place);
      const double r0 = ReadResponse(responses, types[e], t, l, 0, place);
      *out[e] = r0 + (r1 - r0) * z / depths.solverDepths[1];
    } else {
      *out[e] = ReadResponse(responses, types[e], t, l, c, place);
    }
  }
}

// Damage of the load bins of axle type t at (j, l) from the step's two
// horizontal responses (strains or stresses, as the material's model takes).
void AddBinDamage(const FatigueStep& f, int j, int l, double rx, double ry, double modulus) {
  const loadinput& in = *f.inputs.project;
  const PavementStructure& a = f.a;
  const AnalysisStep& step = f.step;
  const int t = f.t;
  const int m = step.analysisMonth;
  const int S = step.subPeriodCount;
  MonthlyAccumulators& acc = *f.accumulators.monthly;
  const double z = f.setup.depthSet.damageDepths[j];
  const int k = f.setup.depthSet.damageDepthSublayer[j];
  const int i = a.sublayerLayer[k];
  const LayerMaterial& material = MaterialOf(a.layerType[i]);
  const double* slice = in.calibration.factors.entry.data() + material.fatigueCalibration;
  const bool gateOpen =
      material.fatigueFlag == kNoFlag || f.setup.flags.flag[k][material.fatigueFlag] == 1;

  if (material.fatigue == FatigueModel::AsphaltStrain) {
    f.work.minHorizontalStrain[t][l][j] = std::min(rx, ry);
  }
  // The asphalt fatigue of the depth, formed for all the bins when the first
  // tensile one needs it (it takes nothing from the bins).
  std::optional<AsphaltFatigueModel> asphalt;
  auto asphaltFatigue = [&]() -> const AsphaltFatigueModel& {
    if (!asphalt)
      asphalt.emplace(in.mix.airVoids[i], in.mix.effectiveBinderVolume[i], modulus, slice,
                      f.setup.topAsphaltThickness, z);
    return *asphalt;
  };
  const double share = FatigueEvaluationsPerMonth(S);
  // Half-month means of the hourly thermal strains (negative) add to the
  // surface strains.
  const bool thermal = in.existingBlock.tstFlag == 1 && (S == 1 || S == 2);
  const int statistic = thermal ? ThermalStatisticAt(z) : -1;
  for (int b = 0; b < f.bins; ++b) {
    const double n = BinRepetitions(f.repetitions[j], f.binCount[b], share);
    const double scale = f.binScale[b];
    switch (material.fatigue) {
      case FatigueModel::StabilizedStress: {
        const double sigma = scale * std::min(rx, ry);
        if (sigma < 0.0) {
          acc.fatigueDamageStep[j][l] =
              gateOpen ? StabilizedFatigueDamage(sigma, n, a.modulusOfRupture[i], slice) : 0.0;
          AddDamage(acc.fatigueDamage[j][l], acc.fatigueDamageStep[j][l]);
          f.accumulators.stabilizedDamageMax =
              std::max(f.accumulators.stabilizedDamageMax, acc.fatigueDamage[j][l]);
        } else {
          acc.fatigueDamageStep[j][l] = 0.0;
        }
        break;
      }
      case FatigueModel::AsphaltStrain: {
        const double ex = scale * rx;
        double ey = scale * ry;
        if (statistic >= 0)
          ey += f.inputs.icmInput->TstStatistics[0][step.subPeriod - 1][statistic][m - 1];
        const double eps = std::min(ex, ey);
        acc.fatigueDamageStep[j][l] =
            eps < 0.0 && gateOpen ? asphaltFatigue().Damage(eps, n) : 0.0;
        AddDamage(acc.fatigueDamage[j][l], acc.fatigueDamageStep[j][l]);
        break;
      }
      case FatigueModel::None:
        break;
    }
  }
  if (step.LastQuintile()) acc.fatigueDamageHistory[j][l][m] = acc.fatigueDamage[j][l];
}

// Repetition factors of the damage depths for axle type t: from the
// equivalent depth of each in traffic mode 0, 1.0 in mode 1.
std::array<double, kMaxDamageDepths> FatigueRepetitionFactors(const RunInputs& inputs,
                                                              const DepthSet& depths,
                                                              const StepWork& work, int t) {
  const TrafficSetup& traffic = inputs.traffic();
  const TrafficSummary& summary = traffic.trafficSummary;
  std::array<double, kMaxDamageDepths> factor{};
  for (int j = 0; j < depths.nDamageDepths; ++j) {
    if (inputs.trafficMode() != 0) {
      factor[j] = 1.0;
      continue;
    }
    const double zEq = FatigueEquivalentDepth(work.analysisStructure, work.referenceModulus,
                                              depths.damageDepths[j]);
    factor[j] = AxleGroupRepetitions(zEq, summary.axleCount[t], summary.contactRadius,
                                     traffic.axleSpacing[t]);
  }
  return factor;
}

// The merged layer system of the step with sublayer k at its undamaged
// modulus (a sublayer without one keeps its current modulus): what the
// single-depth solution of an existing layer's damage depth takes.
PavementStructure UndamagedLayerSystem(const AnalysisSetup& setup, const StepWork& work, int k) {
  PavementStructure undamaged = work.analysisStructure;
  if (setup.hasUndamagedModulus[k]) undamaged.sublayerModulus[k] = work.undamagedModulus[k];
  return MergeSimilarLayers(undamaged);
}

// The damage of one asphalt depth and location still to add: its two
// horizontal strains (read by the chain itself from the step's solution
// where readInChain) and the modulus its damage takes.
struct AsphaltChain {
  int j, l;
  double ex, ey, modulus;
  bool readInChain = false;
};

// The horizontal responses of every location at damage depth j inside an
// existing layer, from a single-depth solution with the layer's undamaged
// modulus (which also serves every location's damage). Stabilized depths
// add their damage here; asphalt ones go to `chains`.
void ExistingLayerDepth(const FatigueStep& f, int j, std::vector<AsphaltChain>& chains) {
  const PavementStructure& a = f.a;
  const TrafficSetup& traffic = f.inputs.traffic();
  const TrafficSummary& summary = traffic.trafficSummary;
  const DepthSet& depths = f.setup.depthSet;
  const double z = depths.damageDepths[j];
  const int k = depths.damageDepthSublayer[j];
  const LayerMaterial& material = MaterialOf(a.layerType[a.sublayerLayer[k]]);
  const double undamaged =
      f.setup.hasUndamagedModulus[k] ? f.work.undamagedModulus[k] : a.sublayerModulus[k];
  const PavementStructure layers = UndamagedLayerSystem(f.setup, f.work, k);
  RESPPOINT(f.solver, layers.nSublayers, layers.sublayerThickness, layers.sublayerPoisson,
            layers.sublayerModulus, 1, z, layers.sublayerInterface, traffic.evalPointSet.nPoints,
            traffic.evalPointSet.x, traffic.evalPointSet.y, traffic.wheelCount,
            summary.contactRadius, summary.contactArea, summary.tirePressure, summary.tireLoad,
            traffic.wheelLayout.block[0].x, traffic.wheelLayout.block[0].y,
            f.step.analysisMonth, f.step.quintileIndex);
  const int c = SolverDepthIndex(depths, z);
  const int typeX = material.fatigueFromStresses ? StressX : StrainX;
  const int typeY = material.fatigueFromStresses ? StressY : StrainY;
  const bool inChains = material.fatigue == FatigueModel::AsphaltStrain;
  for (int l = 0; l < traffic.pointsPerPosition; ++l) {
    double rx = 0.0, ry = 0.0;
    if (material.fatigue == FatigueModel::AsphaltStrain && f.responses.trafficMode == 0) {
      int selector = 2;
      rx = AxleGroupPointResponse(f.solver.REHABSTRX, f.solver.REHABSTRY, 0, f.t, l, selector);
      selector = 2;
      ry = AxleGroupPointResponse(f.solver.REHABSTRX, f.solver.REHABSTRY, 1, f.t, l, selector);
    } else {
      ResponsePlace px, py;
      rx = ReadResponse(f.responses, typeX, f.t, l, c, px);
      ry = ReadResponse(f.responses, typeY, f.t, l, c, py);
    }
    if (inChains)
      chains.push_back({j, l, rx, ry, undamaged});
    else
      AddBinDamage(f, j, l, rx, ry, undamaged);
  }
}

// The single-depth solutions of every damage depth inside an existing layer,
// solved ahead on the worker pool: the existing-layer evaluation below then
// finds each among the solver's recent solutions (as every axle type after
// the first of a step does).
void SolveExistingDepthsAhead(const RunInputs& inputs, const AnalysisSetup& setup,
                              const StepWork& work, SolverSession& solver) {
  const PavementStructure& a = work.analysisStructure;
  const TrafficSetup& traffic = inputs.traffic();
  const TrafficSummary& summary = traffic.trafficSummary;
  const DepthSet& depths = setup.depthSet;
  std::vector<SingleDepthSolve> solves;
  for (int j = 0; j < depths.nDamageDepths; ++j) {
    const int k = depths.damageDepthSublayer[j];
    const int i = a.sublayerLayer[k];
    if (!TakesFatigue(a.layerType[i])) continue;
    if (!(setup.existing.existingAge[i] > 0.0)) continue;
    const PavementStructure merged = UndamagedLayerSystem(setup, work, k);
    const int n = merged.nSublayers;
    SingleDepthSolve& solve = solves.emplace_back();
    solve.thickness.assign(merged.sublayerThickness, merged.sublayerThickness + n);
    solve.poisson.assign(merged.sublayerPoisson, merged.sublayerPoisson + n);
    solve.modulus.assign(merged.sublayerModulus, merged.sublayerModulus + n);
    solve.interfaceBond.assign(merged.sublayerInterface, merged.sublayerInterface + n);
    solve.depth = depths.damageDepths[j];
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
  if (!solves.empty()) SolveSingleDepthsAhead(solver, solves);
}

// The damage chains of the asphalt depths and locations of one step.
// A failure to read a response is raised at the end, the first in chain
// order, as reading them one after another would.
class FatigueChains : public DamageChains {
 public:
  explicit FatigueChains(const FatigueStep& step) : f(step) {}
  int Count() const override { return static_cast<int>(chains.size()); }
  long long Accumulator(int chain) const override {
    return FatigueAccumulator(chains[chain].j, chains[chain].l);
  }
  void Advance(int chain) override {
    AsphaltChain& c = chains[chain];
    if (c.readInChain) {
      const double z = f.setup.depthSet.damageDepths[c.j];
      try {
        ReadHorizontalPair(f.responses, f.setup.depthSet, StrainX, StrainY, f.t, c.l, c.j, z,
                           c.ex, c.ey);
      } catch (const platform::RunError&) {
        failure[chain] = std::current_exception();
        return;
      }
    }
    AddBinDamage(f, c.j, c.l, c.ex, c.ey, c.modulus);
  }
  void Finish() override {
    for (const std::exception_ptr& e : failure)
      if (e) std::rethrow_exception(e);
  }

  const FatigueStep f;
  std::vector<AsphaltChain> chains;
  std::vector<std::exception_ptr> failure;  // of each chain's responses
};

}  // namespace

// The single-depth solutions of existing layers are made, and their
// responses read, depth by depth on the calling thread, where the
// stabilized base also takes its damage (its largest damage is raised in
// depth order). The damage of an asphalt depth and location touches nothing
// but its own entries, so those chains of load bins, each reading its own
// responses of the step's solution, are left to run on the worker pool.
std::unique_ptr<DamageChains> PrepareFatigue(const RunInputs& inputs, const AnalysisSetup& setup,
                                             const AnalysisStep& step, int t,
                                             SolverSession& solver, StepWork& work,
                                             RunAccumulators& accumulators) {
  const PavementStructure& a = work.analysisStructure;
  const DepthSet& depths = setup.depthSet;
  const int L = inputs.traffic().pointsPerPosition;
  auto prepared = std::make_unique<FatigueChains>(
      FatigueStepOf(inputs, setup, step, t, solver, work, accumulators,
                    FatigueRepetitionFactors(inputs, depths, work, t)));
  const FatigueStep& f = prepared->f;
  SolveExistingDepthsAhead(inputs, setup, work, solver);

  std::vector<AsphaltChain>& chains = prepared->chains;
  for (int j = 0; j < depths.nDamageDepths; ++j) {
    const double z = depths.damageDepths[j];
    const int k = depths.damageDepthSublayer[j];
    const int i = a.sublayerLayer[k];
    const LayerMaterial& material = MaterialOf(a.layerType[i]);
    if (material.fatigue == FatigueModel::None) {
      if (step.LastQuintile()) {
        const int m = step.analysisMonth;
        MonthlyAccumulators& acc = *accumulators.monthly;
        for (int l = 0; l < L; ++l) acc.fatigueDamageHistory[j][l][m] = acc.fatigueDamage[j][l];
      }
      continue;
    }
    if (setup.existing.existingAge[i] > 0.0) {
      ExistingLayerDepth(f, j, chains);
      continue;
    }
    const int typeX = material.fatigueFromStresses ? StressX : StrainX;
    const int typeY = material.fatigueFromStresses ? StressY : StrainY;
    for (int l = 0; l < L; ++l) {
      if (material.fatigue == FatigueModel::AsphaltStrain) {
        chains.push_back({j, l, 0.0, 0.0, a.sublayerModulus[k], true});
        continue;
      }
      double rx = 0.0, ry = 0.0;
      ReadHorizontalPair(f.responses, depths, typeX, typeY, t, l, j, z, rx, ry);
      AddBinDamage(f, j, l, rx, ry, a.sublayerModulus[k]);
    }
  }
  prepared->failure.resize(chains.size());
  return prepared;
}

}  // namespace velmo
