// The arithmetic of the damage accumulation, apart from the walk over depths,
// locations and load bins that applies it: how many repetitions of a load bin
// one evaluation takes, the factor that scales the responses of the tire load
// to a bin's load, the equivalent depths that set the repetitions an axle
// group counts for, the thermal strain a damage depth adds, and the rut depth
// of a thick last unbound sublayer from the strains at its two points.
//
// Units: depths and thicknesses in, moduli psi, strains in/in (compression
// positive), repetitions per evaluation. Months are analysis months from 1.
#pragma once

#include <array>

#include "driver/climate_input.h"
#include "driver/traffic_input.h"
#include "records/pavement_records.h"
#include "records/traffic_records.h"

namespace velmo {

// The load count of bin b of axle type t in analysis month m: the traffic
// tables hold month m in row m - 1.
double MonthLoadCount(const Traffic_Input& traffic, int t, int analysisMonth, int b);

// The evaluations that share a month's load count. Fatigue evaluates the 5
// temperature quintiles of each of the month's S sub-periods once; rutting
// evaluates each of them at every wander offset, the centre (offset 0) and
// the W steps to either side of it together W + 1 offsets.
double FatigueEvaluationsPerMonth(int subPeriods);
double RuttingEvaluationsPerMonth(int subPeriods, int wanderSteps);

// Repetitions of one bin in one evaluation: the month's count times the
// repetitions an axle group counts for at the depth, shared out.
double BinRepetitions(double repetitionFactor, double monthCount, double evaluationsPerMonth);

// The factor that takes a response of the analysis tire load to the load of
// bin b of axle type t (the bin's axle load over the axle's tires).
double BinLoadScale(const TrafficSummary& summary, int t, int b);

// Equivalent depth of the fatigue damage depth z: every sublayer from the top
// down to the one that holds z (each counted whole), its thickness scaled by
// (E / Eref)^(1/3); 0.0 at the surface.
double FatigueEquivalentDepth(const PavementStructure& a, double referenceModulus, double z);

// Equivalent depth of the point where each sublayer's permanent deformation
// is evaluated: its mid-depth; for the last sublayer, its top.
std::array<double, kMaxSublayers> RutEquivalentDepths(const PavementStructure& a,
                                                      double referenceModulus);

// Which of the climate's two thermal strain statistics damage depth z takes
// (0 at the surface, 1 at the 0.5 in depth); -1 for none.
int ThermalStatisticAt(double z);

// Rut depth of a thick last unbound sublayer of thickness h whose plastic
// strain is e1 at its first point and e2 one point spacing (6 in) deeper, the
// layer having started at the existing strain e0: the strain decays as
// e1 exp(-K x) with K = ln(e1 / e2) / 6 in, integrated over the thickness,
// (1 - exp(-K h)) (e1 - e0) / K. A rate below 1e-6 per in (equal strains,
// a deeper strain above the upper one) or none (zero strains) takes
// 0.04 per in.
double DecayingStrainRut(double e1, double e2, double e0, double h);

}  // namespace velmo
