// Permanent deformation of one analysis step for one axle type: per sublayer
// the vertical strain at its mid-depth, averaged over the lateral wheel
// wander, scaled to each load bin and fed to the rutting model of the
// sublayer's material. A thick last unbound sublayer is evaluated at two
// depths 6 in apart and its deformation integrated over its thickness with an
// exponential decay.
//
// The plastic strain of each sublayer and analysis location is a chain of its
// own: it advances load bin by load bin, wander offset by wander offset, and
// nothing else reads or writes it during the step. So each sublayer's
// responses are read, its model formed and its chains advanced (each in its
// fixed order of offsets and bins) as one job of the worker pool, and the
// month's rut depths are summed afterwards on the calling thread, sublayer by
// sublayer: every value is the one the sublayer-by-sublayer walk gives, to
// the bit.
#include "driver/rutting_accumulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "driver/analysis_calendar.h"
#include "driver/damage_arithmetic.h"
#include "driver/step_responses.h"
#include "driver/wander.h"
#include "models/fatigue.h"
#include "models/rutting.h"
#include "platform/run_error.h"
#include "records/layer_materials.h"
#include "response/layered_solver.h"
#include "response/worker_pool.h"

namespace velmo {

namespace {

// The vertical strain at one depth for every analysis location. (The
// unbound models' stresses at the depth are not read: the models take them
// but do not use them.)
struct VerticalStrains {
  double ez[kStrainLocations] = {};
};

// The vertical strains at the mid-depth zM: near the surface on the line
// through the first two solver depths, otherwise at the solver depth of zM
// (its index into c).
void ReadMidDepth(const ResponseSource& responses, const DepthSet& depths, int t, int L, double zM,
                  bool& nearSurface, int& c, VerticalStrains& out) {
  nearSurface = zM < depths.depthTolerance;
  c = nearSurface ? 0 : SolverDepthIndex(depths, zM);
  const int mode = responses.trafficMode;
  for (int l = 0; l < L; ++l) {
    ResponsePlace place;
    place.selector = 3;  // the larger of under-axle and between axles
    place.mode = 0;      // the largest over the load positions
    place.index = 0;
    if (nearSurface) {
      const double z1 = depths.solverDepths[1];
      auto line = [&](int type, bool firstAtOne) {
        double r0, r1;
        if (firstAtOne) {
          r1 = ReadResponse(responses, type, t, l, 1, place);
          r0 = ReadResponse(responses, type, t, l, 0, place);
        } else {
          r0 = ReadResponse(responses, type, t, l, 0, place);
          r1 = ReadResponse(responses, type, t, l, 1, place);
        }
        return r0 + (r1 - r0) * zM / z1;
      };
      // Mode 0 picks its place at the surface, mode 1 at the second depth.
      out.ez[l] = line(StrainZ, mode != 0);
    } else {
      out.ez[l] = ReadResponse(responses, StrainZ, t, l, c, place);
    }
  }
}

// The second point of a thick last sublayer, one solver depth further down:
// mode 0 keeps the lateral place of the first point, mode 1 searches the
// largest vertical strain again.
void ReadSecondDepth(const ResponseSource& responses, int t, int L, int c, VerticalStrains& out) {
  for (int l = 0; l < L; ++l) {
    ResponsePlace place;
    place.selector = 3;
    place.mode = 0;
    place.index = 0;
    if (responses.trafficMode == 0) {
      // Re-read the first point's strain to recover its place.
      ReadResponse(responses, StrainZ, t, l, c, place);
    }
    out.ez[l] = ReadResponse(responses, StrainZ, t, l, c + 1, place);
  }
}

// What advances the plastic strain of a sublayer under each load.
enum class RutModel {
  Keep,      // no model applies: the plastic strain stays
  Asphalt,   // asphalt rutting
  Unbound,   // granular base or subgrade rutting (at two points for a thick last sublayer)
  Clear,     // a material that takes no permanent deformation: 0.0
};

// One sublayer in the step: its material, its model and the vertical strains
// that drive it.
struct SublayerRut {
  const LayerMaterial* material = &MaterialOf(-1);
  int layer = 0;            // input layer
  int asphaltOrdinal = 1;   // of an asphalt sublayer: its layer's number from the top
  bool twoPoints = false;   // a thick last unbound sublayer: a second point 6 in deeper
  bool gateOpen = false;    // the material's analysis flag lets its model run
  RutModel model = RutModel::Keep;
  std::optional<AsphaltRutModel> asphalt;
  std::optional<UnboundRutModel> unbound;
  double ez[kStrainLocations] = {};   // at the mid-depth
  double ez2[kStrainLocations] = {};  // at the second point
};

// Repetition factors of the sublayers for axle type t: from the equivalent
// depth of each in traffic mode 0, 1.0 in mode 1.
std::array<double, kMaxSublayers> RutRepetitionFactors(const RunInputs& inputs,
                                                       const StepWork& work, int t) {
  std::array<double, kMaxSublayers> factor{};
  const TrafficSetup& traffic = inputs.traffic();
  const TrafficSummary& summary = traffic.trafficSummary;
  const int n = work.analysisStructure.nSublayers;
  if (inputs.trafficMode() != 0) {
    for (int k = 0; k < n; ++k) factor[k] = 1.0;
    return factor;
  }
  const std::array<double, kMaxSublayers> zEq =
      RutEquivalentDepths(work.analysisStructure, work.referenceModulus);
  for (int k = 0; k < n; ++k) {
    factor[k] = AxleGroupRepetitions(zEq[k], summary.axleCount[t], summary.contactRadius,
                                     traffic.axleSpacing[t]);
  }
  return factor;
}

// Water content of input layer i for the unbound models by its input form:
// the climate node's value (form 0), the month's (form 1) or the first one
// (form 2); none for any other form.
std::optional<double> UnboundWaterContent(const PavementStructure& a, int i, int node,
                                          const SubPeriodRecord& record, int calendarMonth) {
  switch (a.unboundInputForm[i]) {
    case 0:
      return record.nodeValue2[node];
    case 1:
      return a.inputLayerWaterContent[i][MonthColumn(calendarMonth)];
    case 2:
      return a.inputLayerWaterContent[i][0];
    default:
      return std::nullopt;
  }
}

// The model of sublayer k (asphaltOrdinal its asphalt layer's number from
// the top) with the step's temperature, modulus and moisture.
void ChooseModel(const RunInputs& inputs, const AnalysisSetup& setup, const PavementStructure& a,
                 int k, int q, const SubPeriodRecord& record, int calendarMonth,
                 int asphaltOrdinal, double zM, SublayerRut& rut) {
  const loadinput& in = *inputs.project;
  const LayerMaterial& material = *rut.material;
  const double* calibration = in.calibration.factors.entry.data() + material.ruttingCalibration;
  switch (material.rutting) {
    case RuttingModel::Asphalt:
      if (rut.gateOpen && asphaltOrdinal <= kRuttedAsphaltLayers) {
        rut.asphalt.emplace(record.quintileValues[k][q - 1], zM,
                            calibration + kAsphaltRuttingSliceStride * (asphaltOrdinal - 1),
                            setup.topAsphaltThickness);
        rut.model = RutModel::Asphalt;
      }
      return;
    case RuttingModel::GranularBase:
    case RuttingModel::Subgrade: {
      if (!rut.gateOpen) return;
      const int node = !rut.twoPoints && material.waterOfNodeBelow ? k + 1 : k;
      const std::optional<double> wc =
          UnboundWaterContent(a, rut.layer, node, record, calendarMonth);
      if (!wc) return;
      const bool base = material.rutting == RuttingModel::GranularBase;
      rut.unbound.emplace(base ? kBaseSpecificGravity : kSubgradeSpecificGravity,
                          a.sublayerModulus[k], *wc, calibration, in.mix.groundWaterDepth,
                          a.unitWeightRatio[rut.layer], a.unboundInputForm[rut.layer]);
      // A layer too stiff to deform keeps its plastic strain under every load.
      if (!rut.unbound->Inert()) rut.model = RutModel::Unbound;
      return;
    }
    case RuttingModel::Cleared:
      rut.model = RutModel::Clear;
      return;
  }
}

// Every sublayer of the step in order from the top, as far as its place in
// the structure says: material, layer, the asphalt layer's number, the
// points it is evaluated at. Its responses and model come with its chain
// (CompleteSublayer).
std::vector<SublayerRut> OutlineSublayers(const AnalysisSetup& setup, const PavementStructure& a) {
  const int n = a.nSublayers;
  std::vector<SublayerRut> plan(n);
  int asphaltOrdinal = 1;
  for (int k = 0; k < n; ++k) {
    SublayerRut& rut = plan[k];
    rut.material = &MaterialOf(a.sublayerType[k]);
    rut.layer = a.sublayerLayer[k];
    const bool last = k == n - 1;
    if (k > 0 && !last && a.sublayerLayer[k] != a.sublayerLayer[k - 1] &&
        rut.material->rutting == RuttingModel::Asphalt) {
      ++asphaltOrdinal;
    }
    rut.asphaltOrdinal = asphaltOrdinal;
    rut.twoPoints = last && rut.material->twoPointsWhenLast;
    const int gate = rut.material->ruttingFlag;
    rut.gateOpen = gate != kNoFlag && setup.flags.flag[k][gate] == 1;
  }
  return plan;
}

// Sublayer k's responses (and the vertical strain notes) and its model for
// the step: what touches nothing of another sublayer.
void CompleteSublayer(const RunInputs& inputs, const AnalysisSetup& setup, const AnalysisStep& step,
                      int t, const ResponseSource& responses, int k, StepWork& work,
                      SublayerRut& rut) {
  const PavementStructure& a = work.analysisStructure;
  const DepthSet& depths = setup.depthSet;
  const SubPeriodRecord& record = inputs.icmInput->records[step.subPeriodIndex];
  const int L = inputs.traffic().pointsPerPosition;
  const bool hasMidDepth = k < depths.nMidDepths;
  const double zM = hasMidDepth ? depths.midDepths[k] : 0.0;
  VerticalStrains first, second;
  bool nearSurface = false;
  int c = 0;
  if (hasMidDepth) ReadMidDepth(responses, depths, t, L, zM, nearSurface, c, first);
  if (rut.twoPoints && hasMidDepth && !nearSurface) ReadSecondDepth(responses, t, L, c, second);
  for (int l = 0; l < L; ++l) {
    work.midDepthVerticalStrain[t][l][k + 1] = first.ez[l];
    rut.ez[l] = first.ez[l];
    rut.ez2[l] = second.ez[l];
  }
  ChooseModel(inputs, setup, a, k, step.quintileIndex, record, step.calendarMonth,
              rut.asphaltOrdinal, zM, rut);
}

// The loads of axle type t in the step: the repetitions of each bin at one
// wander offset (before the sublayer's repetition factor), the scale of the
// tire load to the bin's load, and the repetition factor of each sublayer.
struct StepLoads {
  int bins = 0;
  double count[kMaxLoadBins] = {};
  double scale[kMaxLoadBins] = {};
  double share = 0.0;  // the evaluations of the month, every wander offset counted
  std::array<double, kMaxSublayers> repetitionFactor{};
};

StepLoads LoadsOf(const RunInputs& inputs, const AnalysisStep& step, const StepWork& work,
                  int t) {
  const int m = step.analysisMonth;
  const int S = step.subPeriodCount;
  const TrafficSetup& traffic = inputs.traffic();
  const TrafficSummary& summary = traffic.trafficSummary;
  StepLoads loads;
  loads.bins = inputs.trafficMode() == 0 ? summary.binCount[t] : 1;
  loads.share = RuttingEvaluationsPerMonth(S, traffic.wanderSteps);
  loads.repetitionFactor = RutRepetitionFactors(inputs, work, t);
  for (int b = 0; b < loads.bins; ++b) {
    loads.count[b] = MonthLoadCount(*inputs.trafficInput, t, m, b);
    loads.scale[b] = BinLoadScale(summary, t, b);
  }
  return loads;
}

// The chain of sublayer k at location l: for each wander offset the strains
// looked up there (0.0 outside the analysis locations), then each load bin.
void AdvanceChain(const RunInputs& inputs, const SublayerRut& rut, int k, int l,
                  const StepLoads& loads, double* plasticStrain, double* deeperPlasticStrain) {
  const TrafficSetup& traffic = inputs.traffic();
  const int mode = inputs.trafficMode();
  const int L = traffic.pointsPerPosition;
  double reps[kMaxLoadBins];
  for (int b = 0; b < loads.bins; ++b)
    reps[b] = BinRepetitions(loads.repetitionFactor[k], loads.count[b], loads.share);
  double& epsP = *plasticStrain;
  for (int w = 0; w <= traffic.wanderSteps; ++w) {
    const double offset = inputs.startup.wanderOffsets[w] * traffic.trafficSummary.wanderStdDev;
    const std::optional<double> ezAt =
        WanderLookup(rut.ez, l, offset, traffic.evalPointSet, mode, L);
    const bool inside = ezAt.has_value();
    const double ez = inside ? *ezAt : 0.0;
    // The second point's strain is read by the two-point unbound chains only.
    const double ez2 = inside && rut.twoPoints && rut.model == RutModel::Unbound
                           ? WanderValue(rut.ez2, l, offset, traffic.evalPointSet, mode, L)
                           : 0.0;
    for (int b = 0; b < loads.bins; ++b) {
      const double f = loads.scale[b];
      switch (rut.model) {
        case RutModel::Asphalt:
          epsP = rut.asphalt->Increment(epsP, f * ez, reps[b]);
          break;
        case RutModel::Unbound:
          epsP = rut.unbound->Increment(epsP, f * ez, reps[b]);
          if (rut.twoPoints) {
            *deeperPlasticStrain = rut.unbound->Increment(*deeperPlasticStrain, f * ez2, reps[b]);
          }
          break;
        case RutModel::Clear:
          epsP = 0.0;
          break;
        case RutModel::Keep:
          break;
      }
    }
  }
}

// The month's rut depth of every sublayer and location and their total, in
// sublayer order, after the month's last evaluation.
void StoreMonth(const RunInputs& inputs, const PavementStructure& a,
                const std::vector<SublayerRut>& plan, int m, int evaluatedLocations,
                MonthlyAccumulators& acc) {
  for (int k = 0; k < static_cast<int>(plan.size()); ++k) {
    const SublayerRut& sublayer = plan[k];
    const double h = a.sublayerThickness[k];
    const double epsP0 = inputs.project->rehab.existingPlasticStrain[sublayer.layer];
    for (int l = 0; l < evaluatedLocations; ++l) {
      double& rut = acc.rutDepthHistory[k][l][m];
      switch (sublayer.material->rutDepth) {
        case RutDepthRule::DecayWhenLast:
          if (sublayer.twoPoints && sublayer.gateOpen) {
            rut = DecayingStrainRut(acc.plasticStrain[k][l], acc.plasticStrain[k + 1][l], epsP0, h);
            // The integral follows the ratio of the two strains: a month in
            // which the upper one grows faster steepens the decay, and a
            // ratio that falls to 1 switches it to the default rate, so the
            // integral can drop by more than half. A rut does not recover:
            // the layer keeps the deepest rut it has reached, and the total,
            // the sum of such ruts, never falls either.
            if (m > 1) rut = std::max(rut, acc.rutDepthHistory[k][l][m - 1]);
            acc.totalRutHistory[l][m] += rut;
            break;
          }
          [[fallthrough]];
        case RutDepthRule::PlasticStrain:
          rut = (acc.plasticStrain[k][l] - epsP0) * h;
          acc.totalRutHistory[l][m] += rut;
          break;
        case RutDepthRule::None:
          rut = 0.0;
          break;
      }
    }
  }
}


// The chains of one step, one per sublayer: its responses and model, then
// the plastic strain of each evaluated location; then the month's rut
// depths after the month's last evaluation. A failure to read a response is
// raised at the end, the first in sublayer order, as reading them one after
// another would.
class RutChains : public DamageChains {
 public:
  RutChains(const RunInputs& inputs, const AnalysisSetup& setup, const AnalysisStep& step, int t,
            const ResponseSource& responses, StepWork& work, MonthlyAccumulators& acc)
      : inputs_(inputs),
        setup_(setup),
        step_(step),
        t_(t),
        responses_(responses),
        work_(work),
        acc_(acc),
        evaluatedLocations_(inputs.trafficMode() == 0 ? 1 : inputs.traffic().pointsPerPosition),
        plan_(OutlineSublayers(setup, work.analysisStructure)),
        loads_(LoadsOf(inputs, step, work, t)),
        failure_(plan_.size()) {}

  int Count() const override { return static_cast<int>(plan_.size()); }
  long long Accumulator(int k) const override { return RutAccumulator(k); }
  void Advance(int k) override {
    SublayerRut& rut = plan_[k];
    try {
      CompleteSublayer(inputs_, setup_, step_, t_, responses_, k, work_, rut);
    } catch (const platform::RunError&) {
      failure_[k] = std::current_exception();
      return;
    }
    if (rut.model == RutModel::Keep) return;
    for (int l = 0; l < evaluatedLocations_; ++l)
      AdvanceChain(inputs_, rut, k, l, loads_, &acc_.plasticStrain[k][l],
                   rut.twoPoints ? &acc_.plasticStrain[k + 1][l] : nullptr);
  }
  void Finish() override {
    for (const std::exception_ptr& failure : failure_)
      if (failure) std::rethrow_exception(failure);
    if (step_.LastOfMonth() && t_ == inputs_.traffic().highestAxleType) {
      StoreMonth(inputs_, work_.analysisStructure, plan_, step_.analysisMonth, evaluatedLocations_,
                 acc_);
    }
  }

 private:
  const RunInputs& inputs_;
  const AnalysisSetup& setup_;
  const AnalysisStep& step_;
  int t_;
  const ResponseSource responses_;
  StepWork& work_;
  MonthlyAccumulators& acc_;
  int evaluatedLocations_;
  std::vector<SublayerRut> plan_;
  StepLoads loads_;
  std::vector<std::exception_ptr> failure_;  // of each sublayer's responses
};

}  // namespace

std::unique_ptr<DamageChains> PreparePermanentDeformation(const RunInputs& inputs,
                                                          const AnalysisSetup& setup,
                                                          const AnalysisStep& step, int t,
                                                          SolverSession& solver, StepWork& work,
                                                          RunAccumulators& accumulators) {
  return std::make_unique<RutChains>(inputs, setup, step, t,
                                     StepResponses(inputs, solver.REHABSTRX), work,
                                     *accumulators.monthly);
}

}  // namespace velmo
