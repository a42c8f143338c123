// Permanent deformation of one analysis step for one axle type: per sublayer
// the vertical strain and normal stresses at its mid-depth, averaged over
// the lateral wheel wander, scaled to each load bin and fed to the rutting
// model of the sublayer's material. A thick last unbound sublayer is
// evaluated at two depths 6 in apart and its deformation integrated over its
// thickness with an exponential decay.
#include <cmath>

#include "driver/analysis_calendar.h"
#include "driver/analysis_run.h"
#include "driver/step_responses.h"
#include "driver/wander.h"
#include "models/fatigue.h"
#include "models/rutting.h"
#include "response/layered_solver.h"

namespace velmo {

namespace {

constexpr double kInverseDepthGap = 0.16666666666666666;  // 1 / 6 in between the two points
constexpr double kDefaultDecay = 0.04;                     // 1/in, for an undefined decay rate

// ez, sz, sx, sy at one depth for every analysis location.
struct FourResponses {
  double ez[kStrainLocations] = {};
  double sz[kStrainLocations] = {};
  double sx[kStrainLocations] = {};
  double sy[kStrainLocations] = {};
};

void ReadMidDepth(const AnalysisRun& run, int t, int L, double zM, bool& nearSurface, int& c,
                  FourResponses& out) {
  nearSurface = zM < depthSet.depthTolerance;
  c = nearSurface ? 0 : SolverDepthIndex(zM);
  const int mode = run.trafficMode();
  for (int l = 0; l < L; ++l) {
    ResponsePlace place;
    place.selector = 3;  // the larger of under-axle and between axles
    place.mode = 0;      // the largest over the load positions
    place.index = 0;
    if (nearSurface) {
      const double z1 = depthSet.solverDepths[1];
      auto line = [&](int type, bool firstAtOne) {
        double r0, r1;
        if (firstAtOne) {
          r1 = ReadResponse(run, type, t, l, 1, place);
          r0 = ReadResponse(run, type, t, l, 0, place);
        } else {
          r0 = ReadResponse(run, type, t, l, 0, place);
          r1 = ReadResponse(run, type, t, l, 1, place);
        }
        return r0 + (r1 - r0) * zM / z1;
      };
      // Mode 0 picks its place at the surface, mode 1 at the second depth.
      out.ez[l] = line(StrainZ, mode != 0);
      out.sz[l] = line(StressZ, false);
      out.sx[l] = line(StressX, false);
      out.sy[l] = line(StressY, false);
    } else {
      out.ez[l] = ReadResponse(run, StrainZ, t, l, c, place);
      out.sz[l] = ReadResponse(run, StressZ, t, l, c, place);
      out.sx[l] = ReadResponse(run, StressX, t, l, c, place);
      out.sy[l] = ReadResponse(run, StressY, t, l, c, place);
    }
  }
}

// The second point of a thick last sublayer, one solver depth further down:
// mode 0 keeps the lateral place of the first point, mode 1 searches the
// largest vertical strain again.
void ReadSecondDepth(const AnalysisRun& run, int t, int L, int c, FourResponses& out) {
  for (int l = 0; l < L; ++l) {
    ResponsePlace place;
    place.selector = 3;
    place.mode = 0;
    place.index = 0;
    if (run.trafficMode() == 0) {
      // Re-read the first point's strain to recover its place.
      ReadResponse(run, StrainZ, t, l, c, place);
    }
    out.ez[l] = ReadResponse(run, StrainZ, t, l, c + 1, place);
    out.sz[l] = ReadResponse(run, StressZ, t, l, c + 1, place);
    out.sx[l] = ReadResponse(run, StressX, t, l, c + 1, place);
    out.sy[l] = ReadResponse(run, StressY, t, l, c + 1, place);
  }
}

}  // namespace

void AccumulatePermanentDeformation(AnalysisRun& run, int m, int s, int q, int S, int r, int t,
                                    int calendarMonth) {
  const loadinput& in = *run.input;
  const PavementStructure& a = run.analysisStructure;
  const TrafficSetup& traffic = run.trafficSetup();
  const TrafficSummary& summary = traffic.trafficSummary;
  const SubPeriodRecord& record = run.icm->records[r];
  MonthlyAccumulators& acc = *run.acc;
  const double* calibration = in.calibration.factors.entry.data();
  const int n = a.nSublayers;
  const int L = traffic.pointsPerPosition;
  const int W = traffic.wanderSteps;
  const int mode = run.trafficMode();
  const int evaluatedLocations = mode == 0 ? 1 : L;
  const bool monthStore = q == 5 && s == S && t == traffic.highestAxleType;

  // Equivalent depths for the axle-group repetitions (mode 0).
  double zEq = 0.0;
  for (int k = 0; k < n; ++k) {
    if (mode != 0) {
      run.rutRepetitionFactor[k] = 1.0;
      continue;
    }
    const double fk = EquivalentFactor(a.sublayerModulus[k], run.referenceModulus);
    if (k == 0) {
      zEq = 0.5 * a.sublayerThickness[0] * fk;
    } else {
      const double fPrev = EquivalentFactor(a.sublayerModulus[k - 1], run.referenceModulus);
      zEq += 0.5 * a.sublayerThickness[k - 1] * fPrev;
      if (k < n - 1) zEq += 0.5 * a.sublayerThickness[k] * fk;
    }
    run.rutRepetitionFactor[k] =
        AxleGroupRepetitions(zEq, summary.axleCount[t], summary.contactRadius, traffic.axleSpacing[t]);
    // z_eq(k) of an inner sublayer is its equivalent mid-depth; the next
    // sublayer continues from it.
  }

  int asphaltOrdinal = 1;
  for (int k = 0; k < n; ++k) {
    const int i = a.sublayerLayer[k];
    const int type = a.sublayerType[k];
    const bool last = k == n - 1;
    if (k > 0 && !last && a.sublayerLayer[k] != a.sublayerLayer[k - 1] && type == Asphalt) {
      ++asphaltOrdinal;
    }
    const double h = a.sublayerThickness[k];
    const bool hasMidDepth = k < depthSet.nMidDepths;
    const double zM = hasMidDepth ? depthSet.midDepths[k] : 0.0;

    FourResponses first, second;
    bool nearSurface = false;
    int c = 0;
    if (hasMidDepth) ReadMidDepth(run, t, L, zM, nearSurface, c, first);
    const bool twoPoints = last && (type == SubgradeBottom || type == GranularBase);
    if (twoPoints && hasMidDepth && !nearSurface) ReadSecondDepth(run, t, L, c, second);
    if (run.startup.verticalStrainOutput) {
      for (int l = 0; l < L; ++l) run.midDepthVerticalStrain[t][l][k + 1] = first.ez[l];
    }

    const int form = a.unboundInputForm[i];
    auto waterContent = [&](int node, double& wc) {
      switch (form) {
        case 0:
          wc = record.nodeValue2[node];
          return true;
        case 1:
          wc = a.inputLayerWaterContent[i][MonthColumn(calendarMonth)];
          return true;
        case 2:
          wc = a.inputLayerWaterContent[i][0];
          return true;
        default:
          return false;
      }
    };
    const bool unboundFlag = run.flags.flag[k][5] == 1;

    for (int l = 0; l < evaluatedLocations; ++l) {
      for (int w = 0; w <= W; ++w) {
        const double offset = run.startup.wanderOffsets[w] * summary.wanderStdDev;
        auto look = [&](const double* v) {
          return WanderValue(v, l, offset, traffic.evalPointSet, mode, L);
        };
        const bool inside = WanderLookup(first.ez, l, offset, traffic.evalPointSet, mode, L).has_value();
        const double ez = inside ? look(first.ez) : 0.0;
        const double sz = inside ? look(first.sz) : 0.0;
        const double sx = inside ? look(first.sx) : 0.0;
        const double sy = inside ? look(first.sy) : 0.0;
        const double ez2 = inside ? look(second.ez) : 0.0;
        const double sz2 = inside ? look(second.sz) : 0.0;
        const double sx2 = inside ? look(second.sx) : 0.0;
        const double sy2 = inside ? look(second.sy) : 0.0;

        const int bins = mode == 0 ? summary.binCount[t] : 1;
        for (int b = 0; b < bins; ++b) {
          const double reps = run.rutRepetitionFactor[k] * run.traffic->axleLoadCounts[t][m - 1][b] /
                              (5.0 * S * (W + 1));
          const double f = summary.binLoad[t][b] / (summary.tireCount[t] * summary.tireLoad);
          double& epsP = acc.plasticStrain[k][l];
          switch (type) {
            case Asphalt:
              if (run.flags.flag[k][4] == 1 && asphaltOrdinal <= 4) {
                epsP = AcRutIncrement(epsP, f * ez, reps, q, record.quintileValues[k][q - 1], zM,
                                      k, l, calibration + 7 + 10 * (asphaltOrdinal - 1),
                                      run.topAsphaltThickness);
              }
              break;
            case GranularBase:
            case Subgrade:
            case SubgradeBottom: {
              if (!unboundFlag) break;
              const bool base = type == GranularBase;
              const double* slice = calibration + (base ? 51 : 48);
              auto model = base ? UnboundRuttingBase : UnboundRuttingSubgrade;
              double wc = 0.0;
              if (!twoPoints) {
                const int node = type == SubgradeBottom ? k + 1 : k;
                if (!waterContent(node, wc)) break;
                epsP = model(f * sx, f * sy, f * sz, geostaticProfile.stress[k],
                             geostaticProfile.stress[20 + k], reps, a.sublayerModulus[k], wc,
                             f * ez, epsP, slice, in.mix.groundWaterDepth, a.unitWeightRatio[i],
                             form);
              } else {
                if (!waterContent(k, wc)) break;
                epsP = model(f * sx, f * sy, f * sz, geostaticProfile.stress[k],
                             geostaticProfile.stress[20 + k], reps, a.sublayerModulus[k], wc,
                             f * ez, epsP, slice, in.mix.groundWaterDepth, a.unitWeightRatio[i],
                             form);
                double& deeper = acc.plasticStrain[k + 1][l];
                deeper = model(f * sx2, f * sy2, f * sz2, geostaticProfile.stress[k + 1],
                               geostaticProfile.stress[21 + k], reps, a.sublayerModulus[k], wc,
                               f * ez2, deeper, slice, in.mix.groundWaterDepth,
                               a.unitWeightRatio[i], form);
              }
              break;
            }
            default:
              epsP = 0.0;
              break;
          }
        }
      }

      if (!monthStore) continue;
      const double epsP0 = in.rehab.existingPlasticStrain[i];
      double& rut = acc.rutDepthHistory[k][l][m];
      switch (type) {
        case Bedrock:
        case ConcreteSlab:
        case OtherBound:
          rut = 0.0;
          break;
        case GranularBase:
        case SubgradeBottom:
          if (twoPoints && unboundFlag) {
            const double e1 = acc.plasticStrain[k][l];
            const double e2 = acc.plasticStrain[k + 1][l];
            double K = std::log(e1 / e2) * kInverseDepthGap;
            // Equal strains give no decay, two zero strains no rate at all.
            if (!(K >= 0.000001)) K = kDefaultDecay;
            rut = (1.0 - std::exp(-K * h)) * (e1 - epsP0) / K;
            acc.totalRutHistory[l][m] += rut;
            if (m > 1 && acc.totalRutHistory[l][m - 1] > acc.totalRutHistory[l][m]) {
              acc.totalRutHistory[l][m] = acc.totalRutHistory[l][m - 1];
            }
            break;
          }
          [[fallthrough]];
        case Asphalt:
        case StabilizedBase:
        case Subgrade:
          rut = (acc.plasticStrain[k][l] - epsP0) * h;
          acc.totalRutHistory[l][m] += rut;
          break;
        default:
          rut = 0.0;
          break;
      }
    }
  }
}

}  // namespace velmo
