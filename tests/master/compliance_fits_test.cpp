/*
 * Tests the compliance fits of the thermal cracking program: the power-law fit POWERFIT and its
 * bounded refinement, the Prony series fit VKFIT with its fallbacks to fewer elements, the
 * viscosity logarithm check, the text of the COMPLY.IN parameter file and the stage
 * FitComplianceModels that chains them and writes that file. Most tests build creep compliances
 * from known parameters, fit them and compare the result with those parameters or with an
 * independent closed-form minimisation. Warning records go to a WarningLogWriter kept in memory,
 * so a test can require an empty log or a given record. Failed model checks surface as
 * platform::RunError of kind ModelCheckFailed.
 */
#include "master/compliance_fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "scratch_folder.h"
#include "tests/support/text_lines.h"

namespace master {
namespace {

using test_support::LinesOf;

// Relative agreement of the refined residual norm with the independent
// minimisation: both are converged far below this.
constexpr double kOracleTolerance = 1.0e-9;
// The fits run in single precision (6e-8) on data rounded to floats: fitted
// compliances come back to about 1e-5 of their size, the exponent m (about
// 0.4) to a few units of 1e-6.
constexpr double kFittedCompliance = 1e-4;
// Unlike the compliance tolerance, this one is absolute: it is passed to EXPECT_NEAR unscaled,
// because m is always near 0.3 to 1.
constexpr double kFittedExponent = 1e-5;
// A Prony series recovered by the least-squares fit of a 30-point master
// curve in single precision: each coefficient to about 1e-4 of its size.
constexpr double kFittedProny = 1e-3;

// Keeps every record handed to its writer, in order. The writer captures `this`, so the LogCapture
// must outlive every call made through that writer.
struct LogCapture {
  std::vector<std::string> records;
  WarningLogWriter writer() {
    return [this](const std::string& r) { records.push_back(r); };
  }
  // Substring match, so a test may name only part of a record, such as "PROGRAM TERMINATING".
  bool Contains(const std::string& text) const {
    for (const auto& r : records)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

// 30 reduced times spread evenly in log time from 1 s to 10^decades s.
std::vector<float> LogTimes(double decades) {
  // Uses i / 29 so the first time is exactly 10^0 = 1 s and the last 10^decades; with 8 decades
  // the second time is 10^(8/29), about 1.89 s.
  std::vector<float> t(30);
  for (int i = 0; i < 30; ++i) t[i] = static_cast<float>(std::pow(10.0, decades * i / 29.0));
  return t;
}

// Exact values d0 + d1 t^m times a deterministic ripple 1 + noise sin(1.7 i + 0.3), rounded to
// float; noise 0.005 gives a scatter of at most 0.5 %, noise 0 the bare curve.
std::vector<float> PowerData(const std::vector<float>& t, double d0, double d1, double m,
                             double noise = 0.0) {
  std::vector<float> y(t.size());
  for (size_t i = 0; i < t.size(); ++i)
    y[i] = static_cast<float>((d0 + d1 * std::pow(double(t[i]), m)) *
                              (1.0 + noise * std::sin(1.7 * double(i) + 0.3)));
  return y;
}

// Copies at most 30 points; longer inputs are cut off and shorter ones leave the rest of data as
// default-constructed.
PowerFitData ToFitData(const std::vector<float>& t, const std::vector<float>& y) {
  PowerFitData data;
  for (size_t i = 0; i < t.size() && i < 30; ++i) {
    data.time[i] = t[i];
    data.compliance[i] = y[i];
  }
  return data;
}

// Independent minimisation of ||f y - (a + b t^m)|| over m in [mLow, mHigh]:
// for fixed m the best a, b follow in closed form, so the norm is a function
// of m alone, scanned on a fine grid and refined by golden sections.
struct OracleFit {
  double a, b, m, norm;
};
// f multiplies the compliances, as the refinement's scale does (1e7 turns 2.5e-7 into 2.5), so the
// returned a, b and norm are in scaled units and comparable with finalResidualNorm.
OracleFit Oracle(const PowerFitData& data, int n, double f, double mLow, double mHigh) {
  // For a fixed m this is ordinary linear regression of f y on p = t^m: b is the covariance over
  // the variance of p and a the mean of f y minus b times the mean of p. With mLow == mHigh every
  // grid point has the same m, so only that exponent is fitted.
  auto fitAt = [&](double m) {
    double sp = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
      sp += std::pow(data.time[i], m);
      sy += f * data.compliance[i];
    }
    const double pm = sp / n, ym = sy / n;
    double spp = 0, spy = 0;
    for (int i = 0; i < n; ++i) {
      const double dp = std::pow(data.time[i], m) - pm;
      spp += dp * dp;
      spy += dp * (f * data.compliance[i] - ym);
    }
    const double b = spy / spp, a = ym - b * pm;
    double ss = 0;
    for (int i = 0; i < n; ++i) {
      const double r = f * data.compliance[i] - (a + b * std::pow(data.time[i], m));
      ss += r * r;
    }
    return OracleFit{a, b, m, std::sqrt(ss)};
  };
  // 4001 grid points from mLow to mHigh inclusive, keeping the lowest norm.
  OracleFit best = fitAt(mLow);
  const int steps = 4000;
  for (int k = 1; k <= steps; ++k) {
    const OracleFit trial = fitAt(mLow + (mHigh - mLow) * k / steps);
    if (trial.norm < best.norm) best = trial;
  }
  // Brackets the grid minimum by one grid step on each side, clamped to [mLow, mHigh], before the
  // golden-section search.
  double lo = std::max(mLow, best.m - (mHigh - mLow) / steps);
  double hi = std::min(mHigh, best.m + (mHigh - mLow) / steps);
  // g is about 0.618; each iteration keeps the side with the lower norm and shrinks the bracket by
  // the factor g.
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int it = 0; it < 200; ++it) {
    const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    if (fitAt(x1).norm < fitAt(x2).norm) hi = x2; else lo = x1;
  }
  const OracleFit refined = fitAt(0.5 * (lo + hi));
  // Falls back to the grid point if the refined midpoint is not better.
  return refined.norm < best.norm ? refined : best;
}

// ---------------------------------------------------------------------------
// Power law

TEST(PowerFit, ReturnsTheGeneratingParametersFromOtherStartValues) {
  struct Case {
    const char* name;
    double decades, d0, d1, m;
    int level;
    float start;
  };
  // start is the D0 start value handed to POWERFIT; level 2 takes 0.
  const Case cases[] = {
      {"level 1, start far above", 8.0, 2.5e-7, 4.0e-8, 0.42, 1, 1.0e-6f},
      {"level 1, start below", 8.0, 2.5e-7, 4.0e-8, 0.42, 1, 6.0e-8f},
      {"level 1, stiff mix", 6.0, 3.0e-8, 1.5e-8, 0.6, 1, 1.0e-7f},
      {"level 2, first 7 points", 3.0, 8.0e-7, 2.0e-7, 0.3, 2, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> t = LogTimes(c.decades);
    const std::vector<float> y = PowerData(t, c.d0, c.d1, c.m);
    LogCapture log;
    const PowerLaw p = POWERFIT(t.data(), y.data(), c.start, c.level, log.writer());
    EXPECT_NEAR(p.d0, c.d0, kFittedCompliance * c.d0);
    EXPECT_NEAR(p.d1, c.d1, kFittedCompliance * c.d1);
    EXPECT_NEAR(p.m, c.m, kFittedExponent);
    // A fit that converges writes no warning record.
    EXPECT_TRUE(log.records.empty());
  }
}

TEST(PowerFit, LevelTwoFitsOnlyTheFirstSevenPoints) {
  std::vector<float> t = LogTimes(3.0);
  std::vector<float> y = PowerData(t, 8.0e-7, 2.0e-7, 0.3);
  // Past the seventh point the data are set to 1.0, so the exponent 0.3 can come back only if
  // level 2 ignores those points.
  for (int i = 7; i < 30; ++i) y[i] = 1.0f;  // nonsense beyond the test points
  LogCapture log;
  const PowerLaw p = POWERFIT(t.data(), y.data(), 0.0f, 2, log.writer());
  EXPECT_NEAR(p.m, 0.3, kFittedExponent);
}

// Half a percent of ripple leaves a true least-squares minimum that differs from the generating
// parameters, so the refinement is judged against the oracle instead.
TEST(PowerRefinement, MatchesTheClosedFormOracleOnNoisyData) {
  const std::vector<float> t = LogTimes(8.0);
  const std::vector<float> y = PowerData(t, 2.5e-7, 4.0e-8, 0.42, 0.005);
  const PowerFitData data = ToFitData(t, y);
  const float start[3] = {3.0e-7f, 5.0e-8f, 0.5f};
  const PowerRefinement r = RefinePowerLaw(start, 30, data);
  ASSERT_EQ(r.problem, PowerRefinement::Problem::None);
  EXPECT_EQ(r.scale, 1.0e7);
  // The oracle searches m over [0.05, 1.0]; the two ASSERT_GT checks make sure the best a and b
  // are positive, so the comparison is with an unconstrained optimum in m.
  const OracleFit oracle = Oracle(data, 30, r.scale, 0.05, 1.0);
  ASSERT_GT(oracle.a, 0.001);  // the optimum lies inside the box
  ASSERT_GT(oracle.b, 0.001);
  EXPECT_NEAR(r.finalResidualNorm, oracle.norm, kOracleTolerance * oracle.norm);
  constexpr double kOracleExponent = 1e-6;  // the oracle's golden-section search over m stops at 1e-7
  EXPECT_NEAR(r.solution[2], oracle.m, kOracleExponent);
  EXPECT_TRUE(r.accepted);
}

// One decade with m = 1.1: the refinement stops on m = 1, and the oracle at the single exponent 1
// gives the best norm there for comparison.
TEST(PowerRefinement, ExponentAboveOneEndsOnTheBound) {
  const std::vector<float> t = LogTimes(1.0);
  const std::vector<float> y = PowerData(t, 1.0e-6, 1.0e-7, 1.1);
  const PowerFitData data = ToFitData(t, y);
  const float start[3] = {1.0e-6f, 1.0e-7f, 0.9f};
  const PowerRefinement r = RefinePowerLaw(start, 30, data);
  ASSERT_EQ(r.problem, PowerRefinement::Problem::None);
  EXPECT_EQ(r.solution[2], 1.0);
  const OracleFit atBound = Oracle(data, 30, r.scale, 1.0, 1.0);
  ASSERT_GT(atBound.a, 0.001);  // D0 and D1 stay inside their bounds
  ASSERT_GT(atBound.b, 0.001);
  EXPECT_NEAR(r.finalResidualNorm, atBound.norm, kOracleTolerance * atBound.norm);

  LogCapture log;
  const PowerLaw p = POWERFIT(t.data(), y.data(), 1.0e-6f, 1, log.writer());
  // Over this one decade POWERFIT returns m = 1 without a model check failure, unlike the
  // two-decade m = 1.5 case further down.
  EXPECT_EQ(p.m, 1.0f);
}

TEST(PowerRefinement, AcceptanceNeedsANormBelowTenTimesTheScaledStart) {
  // 15.0 is exactly 10 x 1.5, so the rule is a strict less-than; a NaN norm compares false and is
  // refused as well.
  EXPECT_FALSE(RefinementAccepted(15.0, 1.5));  // exactly 10 x: refused
  EXPECT_TRUE(RefinementAccepted(14.999999, 1.5));
  EXPECT_FALSE(RefinementAccepted(std::nan(""), 1.5));
}

// log10 of 1e-6 is -6 and gives the scale 1e7; log10 of 2e-6 is about -5.70, which truncation
// toward zero turns into -5, not -6, so the scale is ten times smaller.
TEST(PowerRefinement, ScaleFactorTruncatesTheLogOfD0TowardZero) {
  const std::vector<float> t = LogTimes(3.0);
  const PowerFitData data = ToFitData(t, PowerData(t, 1.0e-6, 1.0e-7, 0.5));
  const float oneMicro[3] = {1.0e-6f, 1.0e-7f, 0.5f};
  const float twoMicro[3] = {2.0e-6f, 1.0e-7f, 0.5f};
  EXPECT_EQ(RefinePowerLaw(oneMicro, 30, data).scale, 1.0e7);
  EXPECT_EQ(RefinePowerLaw(twoMicro, 30, data).scale, 1.0e6);
}

TEST(PowerRefinement, PoorFitKeepsTheLevenbergMarquardtResult) {
  // Scatter of two orders of magnitude: no power law comes near it.
  const std::vector<float> t = LogTimes(3.0);
  std::vector<float> y(30);
  // Alternating 1e-6 and 1e-4 values: a return of 1 here comes with A left exactly at its start
  // values.
  for (int i = 0; i < 30; ++i) y[i] = i % 2 == 0 ? 1.0e-6f : 1.0e-4f;
  const PowerFitData data = ToFitData(t, y);
  float A[3] = {1.0e-6f, 1.0e-7f, 0.5f};
  LogCapture log;
  EXPECT_EQ(DTRNSPBC_MPOWER(A, 30, data, log.writer()), 1);
  EXPECT_EQ(A[0], 1.0e-6f);
  EXPECT_EQ(A[1], 1.0e-7f);
  EXPECT_EQ(A[2], 0.5f);
}

TEST(PowerRefinement, UnusableStartFailsAndAStartOutsideTheBoxIsProjected) {
  const std::vector<float> t = LogTimes(3.0);
  const PowerFitData data = ToFitData(t, PowerData(t, 1.0e-6, 1.0e-7, 0.5));
  LogCapture log;
  // Zero, negative, NaN and infinite D0 each return 1 and leave A untouched; NaN is checked with
  // isnan because it never compares equal.
  for (float d0 : {0.0f, -1.0e-6f, std::nanf(""), INFINITY}) {
    float A[3] = {d0, 1.0e-7f, 0.5f};
    EXPECT_EQ(DTRNSPBC_MPOWER(A, 30, data, log.writer()), 1) << d0;
    EXPECT_TRUE(std::isnan(d0) ? std::isnan(A[0]) : A[0] == d0);
    EXPECT_EQ(A[2], 0.5f);
  }
  float nanExponent[3] = {1.0e-6f, 1.0e-7f, std::nanf("")};
  EXPECT_EQ(DTRNSPBC_MPOWER(nanExponent, 30, data, log.writer()), 1);

  float outside[3] = {1.0e-6f, 1.0e-7f, 1.7f};  // m above its upper bound
  // m = 1.7 lies above the box: the call succeeds (0) and the result reaches the generating
  // exponent 0.5, with no warning written in any of these calls.
  EXPECT_EQ(DTRNSPBC_MPOWER(outside, 30, data, log.writer()), 0);
  EXPECT_NEAR(outside[2], 0.5f, kFittedExponent);
  EXPECT_TRUE(log.records.empty());
}

TEST(PowerFit, ExponentOutsideZeroToOneFailsTheModelCheck) {
  // Compliance growing faster than linearly over three decades: the bounded
  // refinement is refused and the free fit keeps m > 1.
  const std::vector<float> t = LogTimes(2.0);
  // Two decades with m = 1.5 are expected to throw and to leave both the exponent record and the
  // terminating record in the log.
  const std::vector<float> y = PowerData(t, 1.0e-6, 1.0e-7, 1.5);
  LogCapture log;
  try {
    POWERFIT(t.data(), y.data(), 1.0e-6f, 1, log.writer());
    FAIL() << "no model check failure";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.kind(), platform::ErrorKind::ModelCheckFailed);
  }
  EXPECT_TRUE(log.Contains("POWER MODEL EXPONENT"));
  EXPECT_TRUE(log.Contains("PROGRAM TERMINATING"));
}

// ---------------------------------------------------------------------------
// Prony series

struct Prony {
  double d0;
  std::vector<double> logTau, d;
  double inverseViscosity;
};

std::vector<float> PronyData(const std::vector<float>& t, const Prony& p) {
  std::vector<float> y(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    double v = p.d0 + t[i] * p.inverseViscosity;
    for (size_t k = 0; k < p.d.size(); ++k)
      v += p.d[k] * (1.0 - std::exp(-t[i] / std::pow(10.0, p.logTau[k])));
    y[i] = static_cast<float>(v);
  }
  return y;
}

// VKFIT on 30 points of the series over five decades, weights 1.
PronySeries FitProny(const Prony& truth, float smax, int npt, LogCapture& log) {
  const std::vector<float> t = LogTimes(5.0);
  const std::vector<float> y = PronyData(t, truth);
  const std::vector<float> w(30, 1.0f);
  return VKFIT(t.data(), y.data(), w.data(), smax, npt, log.writer());
}

// Four elements at log tau 1 to 4 with inverse viscosity 1e-11, so the fitted logEtaV should be
// 11.
const Prony kFourElements{1.0e-7, {1, 2, 3, 4}, {2.0e-7, 3.0e-7, 6.0e-7, 1.2e-6}, 1.0e-11};

TEST(Vkfit, RecoversAPronySeriesAtItsOwnRetardationTimes) {
  // Smax = 2 and 10 test points: log tau = 1, 2, 3, 4.
  const Prony& truth = kFourElements;
  LogCapture log;
  const PronySeries p = FitProny(truth, 2.0f, 10, log);
  // Six coefficients: C[0] is d0, C[1] to C[4] the four elements and C[5] the inverse viscosity; L
  // holds the four log times.
  EXPECT_EQ(p.elementCount, 6);
  EXPECT_TRUE(log.records.empty());
  EXPECT_NEAR(p.C[0], truth.d0, kFittedProny * truth.d0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p.L[k], static_cast<float>(k + 1));
    EXPECT_NEAR(p.C[k + 1], truth.d[k], kFittedProny * truth.d[k]);
  }
  EXPECT_NEAR(p.C[5], truth.inverseViscosity, kFittedProny * truth.inverseViscosity);
  EXPECT_NEAR(p.logEtaV, 11.0, kFittedProny);
}

TEST(Vkfit, NegativeCoefficientsFallBackToFewerElementsWithNotices) {
  const char* notice1 = "NOTICE MASTER.EXE IS ATTEMPTING TO ELIMINATE NEGATIVE V-K PARAMETERS BY "
                        "USING 3 SPRING-DASHPOT PAIRS";
  const char* notice2 = "NOTICE MASTER.EXE IS ATTEMPTING TO ELIMINATE NEGATIVE V-K PARAMETERS. "
                        "THIS TIME BY USING 2 SPRING-DASHPOT PAIRS";
  {
    SCOPED_TRACE("a negative element: three elements");
    const Prony truth{1.0e-7, {1, 2, 3, 4}, {2.0e-7, -5.0e-8, 1.0e-6, 1.0e-6}, 1.0e-11};
    LogCapture log;
    const PronySeries p = FitProny(truth, 2.0f, 10, log);
    ASSERT_EQ(log.records.size(), 1u);
    // The log records carry one leading blank before the notice text.
    EXPECT_EQ(log.records[0], std::string(" ") + notice1);
    EXPECT_EQ(p.elementCount, 5);
    EXPECT_FLOAT_EQ(p.L[0], 1.25f);
    EXPECT_FLOAT_EQ(p.L[1], 2.5f);
    EXPECT_FLOAT_EQ(p.L[2], 3.75f);
    // With three elements the fourth log time is set to zero.
    EXPECT_EQ(p.L[3], 0.0f);
    for (int k = 0; k < 5; ++k) EXPECT_GT(p.C[k], 0.0f);
    constexpr double kFloatLog = 1e-6;  // log10 of a float near 1e11: a few float roundings of 11
    // With five coefficients the viscous term sits in C[4], and logEtaV is its negative log.
    EXPECT_NEAR(p.logEtaV, std::log10(1.0f / p.C[4]), kFloatLog);
  }
  {
    SCOPED_TRACE("two widely spaced elements: two elements");
    const Prony truth{1.0e-7, {0.5, 4.5}, {1.0e-6, 3.0e-6}, 1.0e-11};
    LogCapture log;
    const PronySeries p = FitProny(truth, 2.0f, 10, log);
    // The two-element fallback writes both notices, the three-element one first.
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1], std::string(" ") + notice2);
    EXPECT_EQ(p.elementCount, 4);
    constexpr float kFiveDigits = 1e-4f;  // 5/3 and 10/3 written with five digits
    EXPECT_NEAR(p.L[0], 1.6667f, kFiveDigits);
    EXPECT_NEAR(p.L[1], 3.3333f, kFiveDigits);
  }
}

// The same four-element truth with Smax 3 and 7 points yields log times 1 to 4 again, as with Smax
// 2 and 10 points.
TEST(Vkfit, StartTimesFollowTheTestLength) {
  // 7 points: K = 2, so with Smax = 3 the four-element times are k.
  LogCapture log;
  const PronySeries p = FitProny(kFourElements, 3.0f, 7, log);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.L[k], static_cast<float>(k + 1));
}

TEST(Vkfit, ModelChecksStopTheRun) {
  struct Case {
    const char* name;
    Prony truth;
    const char* record;
  };
  // A single negative element, and a negative viscous term that survives the four-element fit.
  const Case cases[] = {
      {"compliance falling with time", {3.0e-6, {1}, {-1.0e-6}, 1.0e-12},
       " ALERT: NEGATIVE PRONY SERIES PARAMETERS STILL EXIST.  PROGRAM TERMINATING"},
      {"negative viscosity in the four-element fit", {3.0e-6, {1, 2}, {1.0e-6, 1.0e-6}, -1.0e-11},
       " ERROR: ETAv IS A NEGATIVE NUMBER, CAN NOT TAKE THE LOG OF ETAv!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    try {
      FitProny(c.truth, 2.0f, 10, log);
      FAIL() << "no model check failure";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::ModelCheckFailed);
    }
    EXPECT_TRUE(log.Contains(c.record));
  }
}

TEST(Vkfit, ZeroOrNegativeViscosityTermHasNoLogarithm) {
  LogCapture log;
  constexpr float kFloatLog = 1e-5f;  // -log10 of the float 1e-11: a float rounding of 11
  // The result is -log10 of the term: 1e-11 gives 11, with no record written.
  EXPECT_NEAR(CheckedLogViscosity(1.0e-11f, 4, log.writer()), 11.0f, kFloatLog);
  EXPECT_TRUE(log.records.empty());
  // Zero, negative and NaN terms each throw after exactly three records: the error, the value line
  // and the terminating line.
  for (float term : {0.0f, -2.0e-11f, std::nanf("")}) {
    LogCapture failed;
    EXPECT_THROW(CheckedLogViscosity(term, 4, failed.writer()), platform::RunError) << term;
    ASSERT_EQ(failed.records.size(), 3u);
    EXPECT_EQ(failed.records[0], " ERROR: ETAv IS A NEGATIVE NUMBER, CAN NOT TAKE THE LOG OF ETAv!");
    EXPECT_EQ(failed.records[1].rfind(" ETAv =", 0), 0u);
    EXPECT_EQ(failed.records[2], " PROGRAM TERMINATING");
  }
}

// ---------------------------------------------------------------------------
// Parameter file

PronySeries FixedProny(int elementCount) {
  PronySeries p;
  p.elementCount = elementCount;
  // Six coefficients with the viscous term 0; elementCount decides how many of them the writers
  // use.
  p.C = {1.0e-6f, 2.0e-7f, 3.0e-7f, 4.0e-7f, 5.0e-7f, 0.0f};
  p.L = {1.0f, 2.0f, 3.0f, 4.0f};
  p.logEtaV = 10.5f;
  return p;
}

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(ComplyIn, RecordsFollowTheirFreeAndFixedLayouts) {
  const ParameterBlock block = MakeParameterBlock(1.0f, 2.0f, FixedProny(6));
  const PowerLaw power{2.5e-7f, 2.5e-8f, 0.4f};
  // Passes three test temperatures and element count 6, which the first record prints as 4 Maxwell
  // elements.
  const std::string text = ComplyInText({-20.0f, -10.0f, 0.0f}, block, 6, power);
  // Free-format records: a leading blank, integers in 11 columns, reals in 16
  // with 9 significant digits (E form below 0.1, fixed form and 4 trailing
  // blanks otherwise), one blank before the label.
  const std::vector<std::string> expected = {
      Blanks(11) + "4" + Blanks(11) + "3" + Blanks(4) +
          "[No. of Maxwell Elements, No. of Test Temps]",
      "       -20.0       1.000   [Temp (C), 1/(Shift Factor)]",
      "       -10.0      10.000   [Temp (C), 1/(Shift Factor)]",
      "         0.0     100.000   [Temp (C), 1/(Shift Factor)]",
      "   9.99999997E-07" + Blanks(12) + "[D0 (1/psi)]",
      "   2.00000002E-07" + Blanks(12) + "[D1 (1/psi)]",
      "   1.00000000" + Blanks(16) + "[LOG Tau1 (sec)]",
      "   3.00000011E-07" + Blanks(12) + "[D2 (1/psi)]",
      "   2.00000000" + Blanks(16) + "[LOG Tau2 (sec)]",
      "   4.00000005E-07" + Blanks(12) + "[D3 (1/psi)]",
      "   3.00000000" + Blanks(16) + "[LOG Tau3 (sec)]",
      "   4.99999999E-07" + Blanks(12) + "[D4 (1/psi)]",
      "   4.00000000" + Blanks(16) + "[LOG Tau4 (sec)]",
      "   10.5000000" + Blanks(16) + "[Log{EtaV} (psi-sec)]",
      "",
      " POWER MODEL PARAMETERS",
      "   2.49999999E-07" + Blanks(12) + "[D0 (1/psi)]",
      "   2.50000003E-08" + Blanks(12) + "[D1 (1/psi)]",
      "    0.4000                 [m]",
      "",
  };
  // The nine significant digits expose float rounding, so 1.0e-6f prints as 9.99999997E-07.
  EXPECT_EQ(LinesOf(text), expected);
  EXPECT_EQ(text.back(), '\n');
}

TEST(ComplyIn, ElementCountDecidesWhichPronyRecordsAppear) {
  const PowerLaw power{2.5e-7f, 2.5e-8f, 1.0f};
  for (int ne : {4, 5, 6}) {
    SCOPED_TRACE(ne);
    const ParameterBlock block = MakeParameterBlock(0.5f, 1.5f, FixedProny(ne));
    const std::vector<std::string> lines = LinesOf(ComplyInText({-20, -10, 0}, block, ne, power));
    // Four elements give 16 lines; each further element adds one D line and one LOG Tau line.
    EXPECT_EQ(lines.size(), 16u + 2u * static_cast<size_t>(ne - 4));
    EXPECT_EQ(lines[0].substr(0, 12), Blanks(11) + std::to_string(ne - 2));
    const std::string all = ComplyInText({-20, -10, 0}, block, ne, power);
    // With ne 4 the last D line is D2 and no LOG Tau3 appears; D3 needs ne 5 and LOG Tau4 needs ne
    // 6.
    EXPECT_EQ(all.find("[D3 (1/psi)]") != std::string::npos, ne > 4);
    EXPECT_EQ(all.find("[LOG Tau4 (sec)]") != std::string::npos, ne > 5);
    // The second-to-last line is the m record, the last one being the blank line after it.
    EXPECT_EQ(lines[lines.size() - 2], "    1.0000                 [m]");
  }
}

TEST(ParameterBlock, InterleavesCoefficientsAndLogTimes) {
  const ParameterBlock b = MakeParameterBlock(1.5f, 2.5f, FixedProny(6));
  // The two leading arguments, then C[0], then each C[k] followed by L[k-1], then logEtaV: twelve
  // values, with C[5] left out.
  const ParameterBlock expected = {1.5f, 2.5f, 1.0e-6f, 2.0e-7f, 1.0f, 3.0e-7f,
                                   2.0f, 4.0e-7f, 3.0f, 5.0e-7f, 4.0f, 10.5f};
  EXPECT_EQ(b, expected);
}

// ---------------------------------------------------------------------------
// The stage

class FitStage : public master_test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    // Every stage test writes and reads COMPLY.IN inside its own scratch folder.
    path_ = (dir_ / "COMPLY.IN").string();
  }
  std::string ReadFile() const { return Read("COMPLY.IN"); }
  std::string path_;
};

TEST_F(FitStage, WritesTheParameterFileOfBothModels) {
  MasterCurve curve;
  const std::vector<float> t = LogTimes(5.0);
  const std::vector<float> y = PronyData(t, kFourElements);
  std::copy(t.begin(), t.end(), curve.reducedTimes.begin());
  std::copy(y.begin(), y.end(), curve.compliances.begin());
  curve.s1 = 1.0f;
  curve.s2 = 2.0f;
  curve.smax = 2.0f;
  curve.pronyPointCount = 10;
  LogCapture log;
  // Level 1 fits both models; the written file must equal ComplyInText of the returned block and
  // power law, and the block must open with s1 and end with logEtaV.
  const ComplianceFitResult r = FitComplianceModels(curve, 1, {-20, -10, 0}, path_, log.writer());
  EXPECT_EQ(r.elementCount, 6);
  EXPECT_GT(r.power.m, 0.0f);
  EXPECT_LE(r.power.m, 1.0f);
  EXPECT_EQ(ReadFile(), ComplyInText({-20, -10, 0}, r.block, 6, r.power));
  EXPECT_EQ(r.block[0], 1.0f);
  EXPECT_EQ(r.block[11], r.prony.logEtaV);
}

TEST_F(FitStage, LevelTwoKeepsThePowerLawItWasGiven) {
  MasterCurve curve;
  const PowerLaw given{1.0e-6f, 1.0e-7f, 0.35f};
  for (int i = 0; i < 30; ++i) {
    curve.reducedTimes[i] = static_cast<float>(std::pow(10.0, 5.0 * i / 29.0));
    // Exact power-law compliances; with powerLawFitted set, level 2 must return the given values
    // bit for bit rather than refit them.
    curve.compliances[i] = given.d0 + given.d1 * std::pow(curve.reducedTimes[i], given.m);
  }
  curve.smax = 2.0f;
  curve.pronyPointCount = 10;
  curve.powerLaw = given;
  curve.powerLawFitted = true;
  LogCapture log;
  const ComplianceFitResult r = FitComplianceModels(curve, 2, {-20, -10, 0}, path_, log.writer());
  EXPECT_EQ(r.power.d0, given.d0);
  EXPECT_EQ(r.power.d1, given.d1);
  EXPECT_EQ(r.power.m, given.m);
}

TEST_F(FitStage, FailedModelCheckLeavesAnEarlierParameterFileAlone) {
  { std::ofstream(path_) << "earlier run\n"; }
  MasterCurve curve;
  const std::vector<float> t = LogTimes(5.0);
  const std::vector<float> y = PronyData(t, {3.0e-6, {1}, {-1.0e-6}, 1.0e-12});
  std::copy(t.begin(), t.end(), curve.reducedTimes.begin());
  std::copy(y.begin(), y.end(), curve.compliances.begin());
  curve.smax = 2.0f;
  curve.pronyPointCount = 10;
  LogCapture log;
  EXPECT_THROW(FitComplianceModels(curve, 1, {-20, -10, 0}, path_, log.writer()),
               platform::RunError);
  EXPECT_EQ(ReadFile(), "earlier run\n");
}

TEST_F(FitStage, SampleCreepTestRecoversItsGeneratingPowerLaw) {
  // The sample mix follows D = 2.0e-7 + 4.5e-8 (t 10^S)^0.42; its master
  // curve, fitted and written as the program does it.
  const std::string sample = std::string(SOURCE_ROOT) + "/examples/master/";
  // Copies the example creep data, so the run cannot touch the examples folder.
  std::filesystem::copy_file(sample + "CREEP.DAT", dir_ / "CREEP.DAT");
  const RunFolder folder = MakeRunFolder(dir_.string() + "/");
  WarningLog log(folder.PathOf(kWarningLogName));
  CreepTest test = GETDATA(folder.PathOf("CREEP.DAT"), 7, 1);
  const MasterCurve curve = MASTER(test, log, MakePowerFit(log));
  const ComplianceFitResult r = FitComplianceModels(curve, 1, {-20, -10, 0}, folder, log);
  // The sample's creep data are printed to four or five digits, and the
  // master curve shifts them: the power law comes back to about 1e-4.
  constexpr double kPrintedData = 1e-3;
  EXPECT_NEAR(r.power.d0, 2.0e-7, kPrintedData * 2.0e-7);
  EXPECT_NEAR(r.power.d1, 4.5e-8, kPrintedData * 4.5e-8);
  EXPECT_NEAR(r.power.m, 0.42, kPrintedData * 0.1);
  EXPECT_EQ(r.elementCount, 6);
  for (int k = 0; k < 6; ++k) EXPECT_GT(r.prony.C[k], 0.0f);
  EXPECT_EQ(ReadFile(), ComplyInText({-20, -10, 0}, r.block, 6, r.power));
  // A sample that passes every model check leaves the warning log empty.
  EXPECT_EQ(Read(kWarningLogName), "");
}

TEST(Kelvin, BasisIsOneTheRetardationTermsAndTime) {
  const float L[4] = {0.0f, 1.0f, 2.0f, 3.0f};
  double f[6];
  // Basis at t = 10 s: f[0] is 1, f[k] is 1 - exp(-t / 10^L[k-1]) and f[5] is t; L = 1 gives 1 -
  // exp(-1), L = 3 gives 1 - exp(-0.01).
  KELVIN(10.0, f, 6, L);
  EXPECT_EQ(f[0], 1.0);
  constexpr double kFloatRates = 1e-7;  // the retardation times are floats: 10^L to 6e-8
  EXPECT_NEAR(f[1], 1.0 - std::exp(-10.0), kFloatRates);
  EXPECT_NEAR(f[2], 1.0 - std::exp(-1.0), kFloatRates);
  EXPECT_NEAR(f[4], 1.0 - std::exp(-0.01), kFloatRates);
  EXPECT_EQ(f[5], 10.0);
}

TEST(ConvertPsi, DividesTheColumnsOfTheLevel) {
  float a[2] = {145033.0f, 290066.0f}, b[2] = {145033.0f, 0.0f}, c[2] = {145033.0f, 0.0f};
  // With the arguments 2, 2 only the first array is divided by 145033 and b stays; with 1, 1 all
  // three are divided, so a[0], already 1, becomes 1 / 145033.
  CONVERT_PSI(a, b, c, 2, 2);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(a[1], 2.0f);
  EXPECT_EQ(b[0], 145033.0f);
  CONVERT_PSI(a, b, c, 1, 1);
  EXPECT_FLOAT_EQ(a[0], 1.0f / 145033.0f);
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(c[0], 1.0f);
}

}  // namespace
}  // namespace master
