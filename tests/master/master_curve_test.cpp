#include "master/master_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/run_error.h"
#include "scratch_folder.h"

namespace master {
namespace {

namespace fs = std::filesystem;

// Shifts are multiples of 0.05 decade; a recovered shift may differ from the
// true one only by float rounding of 0.05 k.
constexpr float kShiftTolerance = 1.0e-6f;
// Master points are float evaluations of the fitted curves.
constexpr double kRelativeCompliance = 1.0e-4;
// Shifts are searched on a grid of 0.05 decade.
constexpr float kShiftGrid = 0.05f;
// Log times and log compliances of float evaluations (values up to 6):
// a few float roundings.
constexpr double kFloatLog = 1.0e-5;
// The log of a single float value near 1e5 or 1e-6: one float rounding.
constexpr double kOneFloatLog = 1.0e-6;

class MasterCurveTest : public master_test::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    log_ = std::make_unique<WarningLog>((dir_ / "MASTER~WARNING.LOG").string());
  }
  void TearDown() override {
    log_.reset();
    ScratchFolder::TearDown();
  }
  std::string LogText() const {
    std::ifstream in(log_->path());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::unique_ptr<WarningLog> log_;
};

using LogLogCurve = std::function<double(double logTime)>;  // log D of log t

// A level-1 test of N points whose temperature j follows `curves[j]`, read at
// the standard times as the data file would give them.
CreepTest MakeTest(int n, const std::array<LogLogCurve, 3>& curves) {
  CreepTest test;
  test.pointCount = n;
  test.analysisLevel = 1;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < n; ++i) {
      const double t = kStandardCreepTimes[static_cast<std::size_t>(i)];
      const double d = std::pow(10.0, curves[static_cast<std::size_t>(j)](std::log10(t)));
      const std::size_t slot = static_cast<std::size_t>(j * n + i);
      test.block.times[slot] = t;
      test.block.compliances[slot] = d;
      test.compliances[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = static_cast<float>(d);
    }
  }
  return test;
}

// Temperature j of a master curve M with shift s_j: D_j(t) = M(t 10^s_j).
std::array<LogLogCurve, 3> Shifted(const LogLogCurve& master, std::array<double, 3> shifts) {
  std::array<LogLogCurve, 3> curves;
  for (std::size_t j = 0; j < 3; ++j) {
    const double s = shifts[j];
    curves[j] = [master, s](double x) { return master(x + s); };
  }
  return curves;
}

PowerLawCurve NoPowerFit(const std::array<float, 30>&, const std::array<float, 30>&, float, int) {
  ADD_FAILURE() << "the power-law fit is used at level 2 only";
  return {};
}

TEST(LevelTwoShifts, FollowTheRegressionOnTheComplianceAt100s) {
  float s1 = 0.0f;
  float s2 = 0.0f;
  LevelTwoShifts(1.0e-6f, s1, s2);
  constexpr double kHandValue = 5e-6;  // the hand values carry six digits
  EXPECT_NEAR(std::log(145033.0 * 1.0e-6), -1.93079, kHandValue);
  EXPECT_NEAR(s1, 2.05520, kHandValue);
  EXPECT_NEAR(s2, 2.97907, kHandValue);
}

struct RecoveryCase {
  const char* name;
  LogLogCurve master;
  std::array<double, 3> shifts;
  int points;
};

TEST_F(MasterCurveTest, RecoversKnownShiftsAndLiesOnTheMasterCurve) {
  const LogLogCurve straight = [](double x) { return -6.7 + 0.3 * x; };
  const LogLogCurve bending = [](double x) { return -6.7 + 0.2 * x + 0.03 * x * x; };
  const RecoveryCase cases[] = {
      {"parallel straight lines one decade apart, 1000 s", straight, {0.0, 1.0, 2.0}, 10},
      {"parallel straight lines one decade apart, 100 s", straight, {0.0, 1.0, 2.0}, 7},
      {"upward-bending curve, 1000 s", bending, {0.0, 1.0, 2.0}, 10},
      {"warmer curves in steps of 1.5 and 1.0 decades", bending, {0.0, 1.5, 2.5}, 10},
      {"second curve colder than the first", straight, {0.0, -1.0, 1.0}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreepTest test = MakeTest(c.points, Shifted(c.master, c.shifts));
    const MasterCurve curve = MASTER(test, *log_, NoPowerFit);
    EXPECT_NEAR(curve.s1, c.shifts[1], kShiftTolerance);
    EXPECT_NEAR(curve.s2, c.shifts[2], kShiftTolerance);
    EXPECT_FLOAT_EQ(curve.smax, std::max(curve.s1, curve.s2));
    EXPECT_EQ(curve.pronyPointCount, c.points);
    for (std::size_t k = 0; k < 30; ++k) {
      const double expected = std::pow(10.0, c.master(std::log10(curve.reducedTimes[k])));
      EXPECT_NEAR(curve.compliances[k] / expected, 1.0, kRelativeCompliance) << "point " << k;
    }
  }
  EXPECT_EQ(LogText(), "");
}

TEST_F(MasterCurveTest, StraightLinesSampleEachTemperatureOverTheTestRange) {
  CreepTest test = MakeTest(10, Shifted([](double x) { return -6.7 + 0.3 * x; }, {0.0, 1.0, 2.0}));
  const MasterCurve curve = MASTER(test, *log_, NoPowerFit);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(curve.reducedTimes[static_cast<std::size_t>(10 * j)], std::pow(10.0, j),
                kFloatLog * std::pow(10.0, j));
    EXPECT_NEAR(curve.reducedTimes[static_cast<std::size_t>(10 * j + 9)], std::pow(10.0, 3 + j),
                kFloatLog * std::pow(10.0, 3 + j));
  }
}

TEST_F(MasterCurveTest, OverlapUnderOneDecadeSamplesTheColderCurveBeyondTheTest) {
  // 100-s test (2 decades) and shifts of 1.5 decades: curve 1 reaches the
  // start of curve 2 at 10^1.5 s, half a decade before its end.
  CreepTest test = MakeTest(7, Shifted([](double x) { return -6.7 + 0.3 * x; }, {0.0, 1.5, 3.0}));
  const MasterCurve curve = MASTER(test, *log_, NoPowerFit);
  EXPECT_NEAR(curve.s1, 1.5f, kShiftTolerance);
  EXPECT_NEAR(curve.s2, 3.0f, kShiftTolerance);
  // Temperatures 1 and 2 are sampled up to la + 1 = 2.5, temperature 3 over the test.
  EXPECT_NEAR(std::log10(curve.reducedTimes[9]), 2.5, kFloatLog);
  EXPECT_NEAR(std::log10(curve.reducedTimes[19]), 2.5 + 1.5, kFloatLog);
  EXPECT_NEAR(std::log10(curve.reducedTimes[29]), 2.0 + 3.0, kFloatLog);
}

TEST_F(MasterCurveTest, MissingPointIsLeftOutOfItsTemperature) {
  const LogLogCurve bending = [](double x) { return -6.7 + 0.2 * x + 0.03 * x * x; };
  CreepTest test = MakeTest(10, Shifted(bending, {0.0, 1.0, 2.0}));
  test.compliances[1][4] = 0.0f;
  test.block.compliances[14] = 0.0;
  test.compliances[2][0] = -1.0f;
  test.block.compliances[20] = -1.0;
  const MasterCurve curve = MASTER(test, *log_, NoPowerFit);
  EXPECT_NEAR(curve.s1, 1.0f, kShiftTolerance);
  EXPECT_NEAR(curve.s2, 2.0f, kShiftTolerance);
  for (std::size_t k = 0; k < 30; ++k) {
    const double expected = std::pow(10.0, bending(std::log10(curve.reducedTimes[k])));
    EXPECT_NEAR(curve.compliances[k] / expected, 1.0, kRelativeCompliance) << "point " << k;
  }
}

TEST_F(MasterCurveTest, DownwardBendingCurveKeepsTheStraightLine) {
  // A negative quadratic term falls back to the straight line of the first fit.
  const LogLogCurve concave = [](double x) { return -6.7 + 0.4 * x - 0.03 * x * x; };
  CreepTest test = MakeTest(10, Shifted(concave, {0.0, 1.0, 2.0}));
  const LogCurve fit =
      POLYFIT({0.0f, 0.30103f, 0.69897f, 1.0f, 1.30103f, 1.69897f, 2.0f, 2.30103f, 2.69897f, 3.0f},
              {static_cast<float>(concave(0.0)), static_cast<float>(concave(0.30103)), static_cast<float>(concave(0.69897)),
               static_cast<float>(concave(1.0)), static_cast<float>(concave(1.30103)), static_cast<float>(concave(1.69897)),
               static_cast<float>(concave(2.0)), static_cast<float>(concave(2.30103)), static_cast<float>(concave(2.69897)),
               static_cast<float>(concave(3.0))},
              1, test.block, 10, *log_);
  EXPECT_EQ(fit.a, 0.0f);
  // The slope of the least-squares line of the parabola over 0..3 is
  // 0.4 - 0.09 only for evenly spread points; these are spread in log time.
  constexpr double kUnevenPoints = 2e-3;
  EXPECT_NEAR(fit.b, 0.4 - 0.03 * 3.0, kUnevenPoints);
}

TEST_F(MasterCurveTest, FallingComplianceStopsWithTheLogMessage) {
  CreepTest test = MakeTest(7, Shifted([](double x) { return -6.7 - 0.1 * x; }, {0.0, 1.0, 2.0}));
  try {
    MASTER(test, *log_, NoPowerFit);
    FAIL() << "a falling compliance was accepted";
  } catch (const platform::RunError& error) {
    EXPECT_EQ(error.kind(), platform::ErrorKind::ModelCheckFailed);
  }
  EXPECT_EQ(LogText(),
            " ERROR: NEGATIVELY-SLOPED RELATION IN COMPLIANCE-TIME DATA:\n"
            " PROGRAM TERMINATING\n");
}

TEST_F(MasterCurveTest, TimeOfComplianceIsAccurateForATinyQuadraticTerm) {
  // log D = a x^2 + b x + c with a tiny a: the textbook root cancels to
  // nothing in single precision.
  const float a = 1.0e-7f, b = 0.3f, c = -6.7f;
  for (float logTime : {0.5f, 1.0f, 2.0f, 3.0f}) {
    const double logD = a * double(logTime) * logTime + b * double(logTime) + c;
    const float d = static_cast<float>(std::pow(10.0, logD));
    // A float compliance near 1e-6 holds log D to 3e-8; divided by the
    // slope 0.3 that is 1e-7 in log time, and the root adds float rounding.
    constexpr double kInvertedLogTime = 2e-5;
    EXPECT_NEAR(std::log10(TGC(a, b, c, d, *log_)), logTime, kInvertedLogTime) << logTime;
    EXPECT_NEAR(std::log10(CGT(a, b, c, std::pow(10.0f, logTime))), logD, kOneFloatLog);
  }
  // The straight line is inverted directly.
  EXPECT_NEAR(std::log10(TGC(0.0f, 0.3f, -6.7f, std::pow(10.0f, -6.1f), *log_)), 2.0, kFloatLog);
}

TEST_F(MasterCurveTest, CurvesThatNeverReachACompliancesStopTheRun) {
  // An upward parabola whose vertex lies above the asked compliance.
  EXPECT_THROW(TGC(0.1f, 0.0f, -6.0f, 1.0e-7f, *log_), platform::RunError);
  EXPECT_EQ(LogText(),
            "\n ERROR: NEGATIVE B^2-4AC TERM IN SUBROUTINE 'TGC.' COMPLIANCE CURVES WILL NEVER OVERLAP. "
            "PROGRAM TERMINATING\n");
}

TEST_F(MasterCurveTest, NonFiniteCurveStopsTheShift) {
  const LogCurve finite{-6.7f, 0.3f, 0.0f};
  const LogCurve overflowing{-6.7f, 0.3f, 1.0e38f};
  float e1 = 0.0f, e2 = 0.0f;
  EXPECT_THROW(GETSHIFT(finite, overflowing, 10, e1, e2, *log_), platform::RunError);
  EXPECT_NE(LogText().find("GETSHIFT"), std::string::npos);
}

TEST_F(MasterCurveTest, ShiftGridPicksTheNearestMultipleOfAFifthDecade) {
  const LogCurve cold{-6.7f, 0.3f, 0.0f};
  float e1 = 0.0f, e2 = 0.0f;
  for (float trueShift : {0.0f, 0.52f, 0.98f, 2.33f}) {
    const LogCurve warm{-6.7f + 0.3f * trueShift, 0.3f, 0.0f};
    const ShiftResult result = GETSHIFT(cold, warm, 10, e1, e2, *log_);
    EXPECT_NEAR(result.shift, std::round(trueShift / 0.05f) * 0.05f, kShiftTolerance) << trueShift;
    const float gap = trueShift - result.shift;
    constexpr float kFloatSquares = 1e-4f;  // a float sum of ten squared log-time gaps
    EXPECT_NEAR(result.err, 5.0f * gap * gap, kFloatSquares);
  }
}

TEST_F(MasterCurveTest, CrossingCurvesGiveOppositeShiftsWhenSwapped) {
  // The curves cross inside the test: one pairing compares over the range of
  // the first curve, the swapped pairing over the same compliances, so the
  // log-time gaps change sign and so does the shift.
  const LogCurve flat{-6.7f, 0.3f, 0.0f};
  const LogCurve steep{-6.75f, 0.4f, 0.0f};
  float e1 = 0.0f, e2 = 0.0f;
  const ShiftResult forward = GETSHIFT(flat, steep, 10, e1, e2, *log_);
  const ShiftResult backward = GETSHIFT(steep, flat, 10, e1, e2, *log_);
  EXPECT_NE(forward.shift, 0.0f);
  EXPECT_NEAR(forward.shift, -backward.shift, kShiftTolerance);
  constexpr float kFloatSquares = 1e-5f;  // the same squared gaps summed in another order
  EXPECT_NEAR(forward.err, backward.err, kFloatSquares);
  EXPECT_EQ(e1, 0.0f);
  EXPECT_EQ(e2, 0.0f);
}

TEST_F(MasterCurveTest, DoubleKinkPairsTheOuterCurvesDirectly) {
  // Temperatures 1 and 3 are the same straight line two decades apart; the
  // middle one is much steeper, so both neighbouring pairs fit badly.
  const std::array<LogLogCurve, 3> curves = {
      [](double x) { return -6.7 + 0.3 * x; },
      [](double x) { return -6.55 + 0.9 * x; },
      [](double x) { return -6.7 + 0.3 * (x + 2.0); },
  };
  CreepTest test = MakeTest(10, curves);
  const MasterCurve curve = MASTER(test, *log_, NoPowerFit);
  EXPECT_EQ(LogText(), " ALERT: DOUBLE KINK CURVE, USING ALTERNATIVE SHIFTING PROCEDURE\n");
  EXPECT_NEAR(curve.s2, 2.0f, kShiftTolerance);
  // The combined curve of temperatures 1 and 3 went through the data block.
  EXPECT_NEAR(std::log10(test.block.times[19]), 5.0, kOneFloatLog);
  EXPECT_NEAR(std::log10(test.block.compliances[19]), -6.7 + 0.3 * 5.0, kFloatLog);
}

}  // namespace
}  // namespace master

namespace master {
namespace {

TEST_F(MasterCurveTest, SampleMixShiftsMatchTheCurveItWasMadeFrom) {
  // examples/master/CREEP.DAT follows D = 2.0e-7 + 4.5e-8 (t 10^S)^0.42 with
  // S = 0, 1.3 and 2.55 decades at -20, -10 and 0 C.
  CreepTest test = GETDATA(std::string(SOURCE_ROOT) + "/examples/master/CREEP.DAT", 7, 1);
  const MasterCurve curve = MASTER(test, *log_, NoPowerFit);
  EXPECT_NEAR(curve.s1, 1.3f, kShiftGrid + kShiftTolerance);
  EXPECT_NEAR(curve.s2, 2.55f, kShiftGrid + kShiftTolerance);
  // A shift one grid step off moves a compliance by up to 0.42 x 0.05
  // decade, 5 %.
  constexpr double kOneGridStep = 0.05;
  for (std::size_t k = 0; k < 30; ++k) {
    const double expected = 2.0e-7 + 4.5e-8 * std::pow(curve.reducedTimes[k], 0.42);
    EXPECT_NEAR(curve.compliances[k] / expected, 1.0, kOneGridStep) << "point " << k;
  }
}

}  // namespace
}  // namespace master
