// Creep-compliance master curve of an asphalt mix at the first test
// temperature.
//
// Each test temperature gets a log-log curve log D = a (log t)^2 + b log t + c
// (straight line, or parabola when a quadratic regression curves upward);
// the curves of the warmer temperatures are shifted along log time onto the
// first one by a grid search in steps of 0.05 decade; 30 points (10 per
// temperature) of compliance against reduced time t 10^S form the master
// curve. At analysis level 2 (one compliance column) the shifts come from a
// regression on the compliance at 100 s and the points from a power law.
//
// Units: times and reduced times in s, compliances in 1/psi, shifts in
// decades of time (the reduced time of a point at temperature j is t 10^S_j).
// log is the decimal logarithm; arithmetic is single precision as the fitted
// curves have always been computed, the regressions in double.
//
// A failed model check (a curve falling with time, curves that never
// overlap, a non-finite curve) writes its message to the warning log and
// throws platform::RunError (ModelCheckFailed).
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "master/creep_input.h"

namespace master {

// Marks a compliance of 0 or less in the log-compliance table: the float
// whose bytes spell N, U, L, L, compared exactly.
inline constexpr float kMissingPoint = 53564728.0f;

// Curve log D = a (log t)^2 + b log t + c, stored (c, b, a) as the fits
// return it.
struct LogCurve {
  float c = 0.0f;  // intercept
  float b = 0.0f;  // slope
  float a = 0.0f;  // quadratic term
};

// Power law D(t) = d0 + d1 t^m of the level-2 path.
struct PowerLawCurve {
  float d0 = 0.0f;
  float d1 = 0.0f;
  float m = 0.0f;
};

// POWERFIT of the compliance fits: 30 times and compliances, a start value
// and the analysis level.
using PowerFitFunction =
    std::function<PowerLawCurve(const std::array<float, 30>& times, const std::array<float, 30>& compliances,
                           float start, int analysisLevel)>;

struct MasterCurve {
  std::array<float, 30> reducedTimes{};  // MT, s; 10 per temperature, temperature 1 first
  std::array<float, 30> compliances{};   // MD, 1/psi
  float s1 = 0.0f;                       // shift of temperature 2 against 1, decades
  float s2 = 0.0f;                       // shift of temperature 3 against 1, decades
  float smax = 0.0f;                     // the larger of s1, s2 (s2 at level 2)
  int pronyPointCount = 0;               // point count for the Prony fit: N, or 10 at level 2
  bool powerLawFitted = false;           // level 2: the power law below is already fitted
  PowerLawCurve powerLaw;
};

// MASTER up to the compliance fits. `powerFit` is used at level 2 only.
// `test.block` is overwritten by the double-kink path (20 combined points).
MasterCurve MASTER(CreepTest& test, WarningLog& log, const PowerFitFunction& powerFit);

// ---- The steps of MASTER, exposed for tests ----

// Returns the compliance 10^(a (log t)^2 + b log t + c).
float CGT(float a, float b, float c, float t);
// The time at which the curve reaches compliance d. A curve that never
// reaches it (negative discriminant) is a model check failure.
float TGC(float a, float b, float c, float d, WarningLog& log);

// Fit of one temperature's points: straight line by the SVD fit; the
// slope must be positive; then the quadratic regression on the creep data
// block replaces it when its quadratic term is positive. `pointCount` is N
// of the test, which tells where temperature j's rows start in the block.
LogCurve POLYFIT(const std::vector<float>& logTimes, const std::vector<float>& logCompliances, int j,
                 const CreepDataBlock& block, int pointCount, WarningLog& log);

// Quadratic regression of log D on log t, (log t)^2 over the n positive
// rows of temperature j in the block (from slot (j - 1) N on); a negative
// quadratic term gives the linear regression with a = 0.
LogCurve DREGRESSION(const CreepDataBlock& block, int n, int j, int pointCount);

struct ShiftResult {
  float shift = 0.0f;  // decades, a multiple of 0.05 in [-3, 8]
  float err = 0.0f;    // sum of squared log-time gaps at the five levels
};

// Shift of curve 2 (normally the warmer, above) onto curve 1. ext1, ext2 are
// the extents (log of the last sampled time; 0 or less: the test range) that
// an overlap of under one decade sets. Non-finite curve values are a model
// check failure.
ShiftResult GETSHIFT(const LogCurve& curve1, const LogCurve& curve2, int pointCount, float& ext1, float& ext2,
                     WarningLog& log);
ShiftResult GETSHIFT2(const LogCurve& curve1, const LogCurve& curve2, int pointCount, WarningLog& log);

// Level 2: shifts from the compliance at 100 s (1/psi).
void LevelTwoShifts(float complianceAt100s, float& s1, float& s2);

}  // namespace master
