/*
 * Builds a creep-compliance master curve from creep tests at three temperatures. At analysis level
 * 2, MASTER takes both shifts from a formula on one compliance and samples a fitted power law. At
 * other levels, POLYFIT and DREGRESSION fit each temperature's log compliance against log time,
 * GETSHIFT finds the shift in decades between neighbouring curves by grid search, and SampleCurve
 * writes ten shifted points per temperature into the 30 slots of the result. Every failed check
 * writes the warning log first and then throws a ModelCheckFailed RunError naming that log.
 */
#include "master/master_curve.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "master/least_squares.h"
#include "master/numerics.h"
#include "platform/fortran_format.h"
#include "platform/run_error.h"

namespace master {

namespace {

[[noreturn]] void StopRun(WarningLog& log, const std::string& what) {
  throw platform::RunError(platform::ErrorKind::ModelCheckFailed, log.path(), 0, what);
}

// Log of the last standard time of the test: 2 for 7 points (100 s), 3 for 10.
float TestRange(int pointCount) { return pointCount == 7 ? 2.0f : 3.0f; }

float Log10(float x) { return std::log10(x); }
float Pow10(float x) { return std::pow(10.0f, x); }

// CGT evaluates 10^(a x^2 + b x + c) at x = log10 t, so at t = 1 s the result is 10^c.
float CurveAt(const LogCurve& k, float t) { return CGT(k.a, k.b, k.c, t); }

// Log of the time at which the curve reaches compliance d.
float LogTimeAt(const LogCurve& k, float d, WarningLog& log) { return Log10(TGC(k.a, k.b, k.c, d, log)); }

// Stops at the first NaN or infinity in the list; a NaN would otherwise make every error
// comparison in the grid search false.
void RequireFinite(std::initializer_list<float> values, WarningLog& log) {
  for (float v : values) {
    if (!std::isfinite(v)) {
      log.Write(platform::ListDirected("ERROR: NON-FINITE COMPLIANCE OR TIME IN SUBROUTINE 'GETSHIFT.' ",
                                       "COMPLIANCE CURVES CAN NOT BE SHIFTED. PROGRAM TERMINATING"));
      StopRun(log, "a compliance curve gives a value that is not a finite number; the curves cannot be shifted");
    }
  }
}

// The inverse shift factors 10^s go to COMPLY.IN in fields of 12 characters
// with 3 decimals, which hold less than 1e8: a shift of 8 decades or more
// between the test temperatures is no asphalt's (creep compliance that falls
// as the temperature rises gives it), and would be written as asterisks.
constexpr float kWidestShiftDecades = 8.0f;

// Written as !(|s| < 8) so that a NaN shift is refused as well.
void RequireHoldableShifts(const MasterCurve& curve, WarningLog& log) {
  for (const float shift : {curve.s1, curve.s2}) {
    if (!(std::fabs(shift) < kWidestShiftDecades)) {
      log.Write(platform::ListDirected("ERROR: SHIFT FACTOR OF 8 DECADES OR MORE BETWEEN TEST TEMPERATURES.",
                                       " CHECK THE CREEP DATA. PROGRAM TERMINATING"));
      char decades[32];
      std::snprintf(decades, sizeof decades, "%.3g", static_cast<double>(shift));
      StopRun(log, std::string("a time-temperature shift of ") + decades +
                       " decades between the test temperatures: no asphalt shifts 8 decades or more, "
                       "check that the creep compliance rises with temperature");
    }
  }
}

// Steps 3 and 4 of the shift: three inner compliance levels, then the grid
// search over shifts of 0.05 decade from -3 to 8.
ShiftResult GridShift(const LogCurve& curve1, const LogCurve& curve2, float dLow, float dHigh, float g1, float g5,
                      float h1, float h5, WarningLog& log) {
  // g holds curve 1's log times and h holds curve 2's at the same five compliances. The two ends
  // come from the caller; the three inner levels lie a quarter, half and three quarters of the way
  // from dLow to dHigh, measured in compliance, not in log compliance.
  float g[5];
  float h[5];
  g[0] = g1;
  g[4] = g5;
  h[0] = h1;
  h[4] = h5;
  const float levels[3] = {0.25f, 0.5f, 0.75f};
  for (int q = 0; q < 3; ++q) {
    const float d = dLow + levels[q] * (dHigh - dLow);
    g[q + 1] = LogTimeAt(curve1, d, log);
    h[q + 1] = LogTimeAt(curve2, d, log);
  }
  RequireFinite({g[0], g[1], g[2], g[3], g[4], h[0], h[1], h[2], h[3], h[4]}, log);

  // Each candidate s sums the squared gaps g - (h + s) over the five levels. If h = g - 1 at every
  // level, the error is 0 at k = 20, s = 1.0. Because the comparison is strict, a tie keeps the
  // smaller k.
  float err = 1.0e12f;
  int best = 1;
  for (int k = -60; k <= 160; ++k) {
    const float s = 0.05f * static_cast<float>(k);
    float e = 0.0f;
    for (int q = 0; q < 5; ++q) {
      const float gap = g[q] - (h[q] + s);
      e = e + gap * gap;
    }
    if (e < err) {
      err = e;
      best = k;
    }
  }
  // err is the least sum of squares; ThreeTemperatureCurve compares it with 0.1.
  return {0.05f * static_cast<float>(best), err};
}

}  // namespace

float CGT(float a, float b, float c, float t) {
  const float x = Log10(t);
  return Pow10(a * (x * x) + b * x + c);
}

float TGC(float a, float b, float c, float d, WarningLog& log) {
  const float logD = Log10(d);
  // With a zero quadratic term only the straight line remains: b = 0.5, c = -6 and d = 1e-5 give x
  // = (-5 + 6) / 0.5 = 2, so t = 100 s.
  if (a == 0.0f) return Pow10((logD - c) / b);
  // Solves a x^2 + b x + c = log10 d for x; a negative discriminant means no time reaches d.
  const float disc = b * b - 4.0f * a * (c - logD);
  if (disc < 0.0f) {
    log.Write(platform::ListDirected());
    log.Write(platform::ListDirected("ERROR: NEGATIVE B^2-4AC TERM IN SUBROUTINE 'TGC.' COMPLIANCE CURVES WILL "
                                     "NEVER OVERLAP. PROGRAM TERMINATING"));
    StopRun(log, "negative discriminant in the time of a compliance: the compliance curves never overlap");
  }
  const float root = std::sqrt(disc);
  // The root (-b + root) / (2a), written so that it does not cancel when the
  // quadratic term is tiny and root is close to b.
  if (b >= 0.0f && b + root > 0.0f) return Pow10(2.0f * (logD - c) / (b + root));
  return Pow10((-b + root) / (2.0f * a));
}

LogCurve DREGRESSION(const CreepDataBlock& block, int n, int j, int pointCount) {
  std::vector<std::vector<double>> quadratic;
  std::vector<std::vector<double>> linear;
  std::vector<double> response;
  // The rows of temperature j start after (j - 1) N; a missing (non-positive)
  // compliance is passed over so that only that temperature's valid rows count.
  for (std::size_t slot = static_cast<std::size_t>((j - 1) * pointCount);
       slot < block.times.size() && static_cast<int>(response.size()) < n; ++slot) {
    if (!(block.compliances[slot] > 0.0)) continue;
    const double x = std::log10(block.times[slot]);
    quadratic.push_back({x, x * x});
    linear.push_back({x});
    response.push_back(std::log10(block.compliances[slot]));
  }
  // If the quadratic's last coefficient comes out negative, the straight line is fitted instead,
  // and a 0 is appended so the result still has three coefficients.
  std::vector<double> coefficients = RegressWithIntercept(quadratic, response);
  if (coefficients[2] < 0.0) {
    coefficients = RegressWithIntercept(linear, response);
    coefficients.push_back(0.0);
  }
  return {static_cast<float>(coefficients[0]), static_cast<float>(coefficients[1]),
          static_cast<float>(coefficients[2])};
}

LogCurve POLYFIT(const std::vector<float>& logTimes, const std::vector<float>& logCompliances, int j,
                 const CreepDataBlock& block, int pointCount, WarningLog& log) {
  // Straight line by the SVD fit with the polynomial basis 1, x.
  const int n = static_cast<int>(logTimes.size());
  // Unit weights make every point count equally; u, v and w are work arrays sized for n rows by 2
  // basis functions.
  const std::vector<float> weights(static_cast<std::size_t>(n), 1.0f);
  float line[2] = {0.0f, 0.0f};
  std::vector<double> u(static_cast<std::size_t>(2 * n));
  double v[4];
  double w[2];
  float chisq = 0.0f;
  SVDFIT(logTimes.data(), logCompliances.data(), weights.data(), n, line, 2, u.data(), v, w, n, 2, chisq, FPOLY);
  LogCurve curve{line[0], line[1], 0.0f};
  // !(b > 0) also refuses a NaN; a flat or falling line ends the run before the quadratic is
  // tried.
  if (!(curve.b > 0.0f)) {
    log.Write(platform::ListDirected("ERROR: NEGATIVELY-SLOPED RELATION IN ", "COMPLIANCE-TIME DATA:"));
    log.Write(platform::ListDirected("PROGRAM TERMINATING"));
    StopRun(log, "the compliance of temperature " + std::to_string(j) + " does not rise with time");
  }
  // The quadratic from the block replaces the line only when its a is positive; otherwise the line
  // with a zero third coefficient is kept.
  const LogCurve quadratic = DREGRESSION(block, n, j, pointCount);
  if (quadratic.a > 0.0f) curve = quadratic;
  return curve;
}

// ext1 and ext2 are written only in the two extension branches below; otherwise they keep the
// caller's values.
ShiftResult GETSHIFT(const LogCurve& curve1, const LogCurve& curve2, int pointCount, float& ext1, float& ext2,
                     WarningLog& log) {
  // Both curves are compared over the test's span, from 1 s to 10^range s (1000 s for 10 points).
  const float range = TestRange(pointCount);
  const float tmax = Pow10(range);
  const float d1Start = CurveAt(curve1, 1.0f);
  const float d1End = CurveAt(curve1, tmax);
  const float d2Start = CurveAt(curve2, 1.0f);
  const float d2End = CurveAt(curve2, tmax);
  RequireFinite({d1Start, d1End, d2Start, d2End}, log);

  float dLow = 0.0f, dHigh = 0.0f, g1 = 0.0f, g5 = 0.0f, h1 = 0.0f, h5 = 0.0f;
  // The four branches follow where curve 2 starts and ends relative to curve 1. Each picks a
  // compliance band that both curves reach, plus the log times at its ends: g1 and g5 on curve 1,
  // h1 and h5 on curve 2.
  if (d2Start >= d1Start && d2End >= d1End) {
    // Curve 2 above curve 1 over the whole test: compare where curve 1 has
    // climbed to curve 2's start.
    const float la = LogTimeAt(curve1, d2Start, log);
    dLow = d2Start;
    g1 = la;
    h1 = 0.0f;
    // For example, range 3 with la = 2.4 leaves 0.6 decade of overlap. The band then runs to la +
    // 1 = 3.4, and ext1 makes SampleCurve take curve 1 out to 10^3.4 s.
    if (range - la < 1.0f) {
      // Under one decade of overlap: sample curve 1 one decade past la.
      dHigh = CurveAt(curve1, Pow10(la + 1.0f));
      g5 = la + 1.0f;
      h5 = LogTimeAt(curve2, dHigh, log);
      ext1 = la + 1.0f;
    } else {
      dHigh = d1End;
      g5 = range;
      h5 = LogTimeAt(curve2, dHigh, log);
    }
  } else if (d2Start < d1Start && d2End >= d1End) {
    dLow = d1Start;
    dHigh = d1End;
    g1 = 0.0f;
    g5 = range;
    h1 = LogTimeAt(curve2, d1Start, log);
    h5 = LogTimeAt(curve2, d1End, log);
  } else if (d2Start < d1Start && d2End < d1End) {
    h1 = LogTimeAt(curve2, d1Start, log);
    const float lb = LogTimeAt(curve2, CurveAt(curve1, 10.0f), log);
    dLow = d1Start;
    g1 = 0.0f;
    if (range < lb) {
      dHigh = CurveAt(curve1, 10.0f);
      g5 = 1.0f;
      h5 = lb;
      ext2 = lb;
    } else {
      dHigh = d2End;
      g5 = LogTimeAt(curve1, dHigh, log);
      h5 = range;
    }
  } else {
    dLow = d2Start;
    dHigh = d2End;
    g1 = LogTimeAt(curve1, d2Start, log);
    g5 = LogTimeAt(curve1, d2End, log);
    h1 = 0.0f;
    h5 = range;
  }
  return GridShift(curve1, curve2, dLow, dHigh, g1, g5, h1, h5, log);
}

// The band is always curve 2's whole test range, with no extension; it is used to shift the middle
// curve against the merged outer curves.
ShiftResult GETSHIFT2(const LogCurve& curve1, const LogCurve& curve2, int pointCount, WarningLog& log) {
  const float range = TestRange(pointCount);
  const float d2Start = CurveAt(curve2, 1.0f);
  const float d2End = CurveAt(curve2, Pow10(range));
  RequireFinite({d2Start, d2End}, log);
  return GridShift(curve1, curve2, d2Start, d2End, LogTimeAt(curve1, d2Start, log), LogTimeAt(curve1, d2End, log),
                   0.0f, range, log);
}

// std::log is the natural log. x = 0 gives s1 = 1.1595 and s2 = 1.4018; a larger compliance gives
// a larger x and so smaller shifts.
void LevelTwoShifts(float complianceAt100s, float& s1, float& s2) {
  const float x = std::log(145033.0f * complianceAt100s);
  s1 = 1.1595f - 0.4639f * x;
  s2 = 1.4018f - 0.8169f * x;
}

namespace {

// 10 points of curve k, evenly spaced in log time from 1 s to 10^extent s
// (the test range when extent is 0 or less), shifted by `shift` decades.
void SampleCurve(const LogCurve& curve, float extent, float shift, int pointCount, MasterCurve& out, int j) {
  // With last = 3 the ten times are 10^0, 10^(1/3), ..., 10^3 s. Each compliance is the unshifted
  // curve's value; only the time is multiplied by 10^shift.
  const float last = extent > 0.0f ? extent : TestRange(pointCount);
  for (int i = 0; i < 10; ++i) {
    const float t = Pow10(static_cast<float>(i) * last / 9.0f);
    const std::size_t k = static_cast<std::size_t>(10 * j + i);
    out.reducedTimes[k] = t * Pow10(shift);
    out.compliances[k] = CurveAt(curve, t);
  }
}

MasterCurve ThreeTemperatureCurve(CreepTest& test, const std::array<std::array<float, 10>, 3>& logCompliance,
                                  WarningLog& log) {
  const int n = test.pointCount;
  LogCurve coef[3];
  // Missing points are left out before fitting, so x, y and the row count POLYFIT passes to
  // DREGRESSION cover only the points present.
  for (int j = 0; j < 3; ++j) {
    std::vector<float> x;
    std::vector<float> y;
    for (int i = 0; i < n; ++i) {
      const float ld = logCompliance[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      if (ld == kMissingPoint) continue;
      x.push_back(Log10(kStandardCreepTimes[static_cast<std::size_t>(i)]));
      y.push_back(ld);
    }
    coef[j] = POLYFIT(x, y, j + 1, test.block, n, log);
  }

  std::array<float, 5> extent{};
  MasterCurve curve;
  // Both calls can write extent[1]: the first in its curve-2 extension, the second in its curve-1
  // extension, and the later write wins.
  const ShiftResult first = GETSHIFT(coef[0], coef[1], n, extent[0], extent[1], log);
  const ShiftResult second = GETSHIFT(coef[1], coef[2], n, extent[1], extent[2], log);
  curve.s1 = first.shift;
  // The second shift is measured from curve 2, so adding the first gives curve 3's shift from
  // curve 1.
  curve.s2 = second.shift + first.shift;

  // The 0.1 limit applies to the sum of squared gaps over the five levels.
  if (first.err >= 0.1f && second.err >= 0.1f) {
    // Both neighbouring pairs fit badly: try pairing the outer curves directly.
    const ShiftResult outer = GETSHIFT(coef[0], coef[2], n, extent[3], extent[4], log);
    if (outer.err < first.err && outer.err < second.err) {
      log.Write(platform::ListDirected("ALERT: DOUBLE KINK CURVE, USING ALTERNATIVE", " SHIFTING PROCEDURE"));
      curve.s2 = outer.shift;
      extent[0] = extent[3];
      extent[2] = extent[4];
      std::vector<float> x;
      std::vector<float> y;
      // The outer curves are resampled in log-log, with curve 3 moved by the outer shift. The
      // samples overwrite the first 20 slots of the caller's test block, so the DREGRESSION inside
      // the POLYFIT call below (j = 1, 20 points) fits these samples.
      const LogCurve* outerCurves[2] = {&coef[0], &coef[2]};
      const float outerExtents[2] = {extent[3], extent[4]};
      for (int k = 0; k < 2; ++k) {
        const float last = outerExtents[k] > 0.0f ? outerExtents[k] : TestRange(n);
        for (int i = 0; i < 10; ++i) {
          float xi = static_cast<float>(i) * last / 9.0f;
          const float yi = Log10(CurveAt(*outerCurves[k], Pow10(xi)));
          if (k == 1) xi = xi + outer.shift;
          const std::size_t slot = static_cast<std::size_t>(10 * k + i);
          test.block.times[slot] = std::pow(10.0, static_cast<double>(xi));
          test.block.compliances[slot] = std::pow(10.0, static_cast<double>(yi));
          x.push_back(xi);
          y.push_back(yi);
        }
      }
      const LogCurve combined = POLYFIT(x, y, 1, test.block, n, log);
      // Only s1 changes here; s2 keeps the outer shift set above.
      curve.s1 = GETSHIFT2(combined, coef[1], n, log).shift;
    }
  }

  // Curve 1 is the reference and stays unshifted.
  const float shifts[3] = {0.0f, curve.s1, curve.s2};
  for (int j = 0; j < 3; ++j) SampleCurve(coef[j], extent[static_cast<std::size_t>(j)], shifts[j], n, curve, j);
  curve.smax = curve.s1 > curve.s2 ? curve.s1 : curve.s2;
  curve.pronyPointCount = n;
  return curve;
}

MasterCurve LevelTwoCurve(const CreepTest& test, const PowerFitFunction& powerFit) {
  MasterCurve curve;
  // Both shifts come from the first temperature's seventh compliance alone.
  LevelTwoShifts(test.compliances[0][6], curve.s1, curve.s2);
  std::array<float, 30> x{};
  std::array<float, 30> y{};
  // The power law is fitted to the first temperature's points at times moved by s1; slots past
  // pointCount stay 0.
  for (int i = 0; i < test.pointCount; ++i) {
    x[static_cast<std::size_t>(i)] = kStandardCreepTimes[static_cast<std::size_t>(i)] * Pow10(curve.s1);
    y[static_cast<std::size_t>(i)] = test.compliances[0][static_cast<std::size_t>(i)];
  }
  curve.powerLaw = powerFit(x, y, x[0], test.analysisLevel);
  curve.powerLawFitted = true;
  const float shifts[3] = {0.0f, curve.s1, curve.s2};
  // All 30 points come from the one power law: ten standard times unshifted, then moved by s1 and
  // by s2. This loop uses ten standard times whatever pointCount is.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 10; ++i) {
      const std::size_t k = static_cast<std::size_t>(10 * j + i);
      curve.reducedTimes[k] =
          j == 0 ? kStandardCreepTimes[static_cast<std::size_t>(i)]
                 : kStandardCreepTimes[static_cast<std::size_t>(i)] * Pow10(shifts[j]);
      curve.compliances[k] = curve.powerLaw.d0 + curve.powerLaw.d1 * std::pow(curve.reducedTimes[k], curve.powerLaw.m);
    }
  }
  // Set to s2 without comparing with s1, unlike the three-temperature path.
  curve.smax = curve.s2;
  curve.pronyPointCount = 10;
  return curve;
}

}  // namespace

MasterCurve MASTER(CreepTest& test, WarningLog& log, const PowerFitFunction& powerFit) {
  // Non-positive compliances become kMissingPoint instead of a log, and ThreeTemperatureCurve
  // leaves them out.
  std::array<std::array<float, 10>, 3> logCompliance{};
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(test.pointCount); ++i) {
      const float d = test.compliances[j][i];
      logCompliance[j][i] = d > 0.0f ? Log10(d) : kMissingPoint;
    }
  }
  MasterCurve curve = test.analysisLevel == 2 ? LevelTwoCurve(test, powerFit)
                                              : ThreeTemperatureCurve(test, logCompliance, log);
  // The check runs on both paths, after the curve has been built.
  RequireHoldableShifts(curve, log);
  return curve;
}

}  // namespace master
