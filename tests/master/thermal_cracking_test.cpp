// Thermal stress, temperature shift, normal tail and crack growth.
#include "master/thermal_cracking.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace master {
namespace {

using test_support::LinesOf;

// A three-term relaxation modulus in hours (psi, h) with a shift table that
// is flat (a_T = 1) or that of a mix whose shifts are 1.5 and 3 decades.
RelaxationModulus Relaxation(bool flat) {
  RelaxationModulus r;
  r.termCount = 3;
  r.modulus = {2.0e6f, 1.0e6f, 5.0e5f, 0.0f, 0.0f};
  r.relaxationTime = {0.01f, 1.0f, 100.0f, 0.0f, 0.0f};
  r.shiftPointCount = 3;
  r.shiftTemperature = {-20.0f, -10.0f, 0.0f};
  r.shiftFactor = flat ? std::array<float, 3>{1.0f, 1.0f, 1.0f}
                       : std::array<float, 3>{1.0f, std::pow(10.0f, -1.5f), 1.0e-3f};
  r.powerLawExponent = 0.5f;
  return r;
}

// `hours` hours of temperatures (deg F) from `temperatureAt(hour)`, the same
// at every one of `nodes` nodes.
template <typename Profile>
HourlyTemperatures Hours(int hours, int nodes, Profile temperatureAt) {
  HourlyTemperatures file;
  file.nodeCount = nodes;
  for (int hour = 1; hour <= hours; ++hour) {
    file.labels.push_back("h" + std::to_string(hour));
    for (int node = 0; node < nodes; ++node) file.fahrenheit.push_back(temperatureAt(hour));
  }
  return file;
}

// ------------------------------------------------------------ normal tail --

TEST(NormalTail, MatchesTheComplementaryErrorFunctionOnEveryBranch) {
  // Series up to 2, continued fraction to 20, asymptotic series beyond.
  constexpr double kRelative = 1.0e-13;  // the worst branch loses about two digits to cancellation
  const double points[] = {0.0,  1.0e-9, 0.3,  1.0,  1.7,  2.0,  2.0000001, 2.5,  4.0,
                           7.5,  12.0,   19.9, 19.999999, 20.0, 20.5, 27.0,  35.0};
  for (double x : points) {
    for (double signedX : {x, -x}) {
      // Extended precision: in the far tail the rounding of x / sqrt 2 alone
      // moves a double erfc by x^2 ulps.
      const double expected = static_cast<double>(
          0.5L * std::erfc(static_cast<long double>(signedX) / std::sqrt(2.0L)));
      EXPECT_NEAR(QNRML2(signedX), expected, kRelative * expected) << "x = " << signedX;
    }
  }
}

// ------------------------------------------------------------ shift factor --

TEST(TemperatureShift, FollowsTheTableAndItsExtendedEndSegments) {
  const RelaxationModulus r = Relaxation(false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(ATLINEAR(r.shiftTemperature[i], r), r.shiftFactor[i]);
  }
  // ln a_T is linear: halfway between points the factor is the geometric mean.
  EXPECT_FLOAT_EQ(ATLINEAR(-15.0f, r), std::pow(10.0f, -0.75f));
  EXPECT_FLOAT_EQ(ATLINEAR(-5.0f, r), std::pow(10.0f, -2.25f));
  // Beyond the ends the end segments go on: -15 decades per 100 C, then -150 per 100 C.
  EXPECT_FLOAT_EQ(ATLINEAR(-30.0f, r), std::pow(10.0f, 1.5f));
  EXPECT_FLOAT_EQ(ATLINEAR(10.0f, r), std::pow(10.0f, -4.5f));
}

// Integral of dt / a_T over one hour of a ramp from T0 to T1 inside one
// segment of slope b = d ln a_T / dT through (Tref, ln aRef).
double RampIntegral(double T0, double T1, double Tref, double lnRef, double slope) {
  const double start = lnRef + slope * (T0 - Tref);
  const double rise = slope * (T1 - T0);
  return std::exp(-start) * -std::expm1(-rise) / rise;
}

TEST(TemperatureShift, ReducedTimeOfARampMatchesTheAnalyticIntegral) {
  const RelaxationModulus r = Relaxation(false);
  const double ln10 = std::log(10.0);
  const double coldSlope = -1.5 * ln10 / 10.0;
  const double warmSlope = -1.5 * ln10 / 10.0 * 1.0;
  struct Ramp {
    float T0, T1;
    double Tref, lnRef, slope;
  };
  const Ramp ramps[] = {
      {-19.0f, -11.0f, -20.0, 0.0, coldSlope},           // inside the cold segment, warming
      {-11.0f, -19.0f, -20.0, 0.0, coldSlope},           // the same ramp cooling
      {-35.0f, -25.0f, -20.0, 0.0, coldSlope},           // below the table
      {-9.0f, -1.0f, -10.0, -1.5 * ln10, warmSlope},     // inside the warm segment
      {5.0f, 12.0f, -10.0, -1.5 * ln10, warmSlope},      // above the table
  };
  constexpr double kRelative = 2.0e-6;  // single-precision quadrature of a smooth exponential
  for (const Ramp& ramp : ramps) {
    const double expected = RampIntegral(ramp.T0, ramp.T1, ramp.Tref, ramp.lnRef, ramp.slope);
    EXPECT_NEAR(SHIFT(3.0f, 4.0f, ramp.T0, ramp.T1, r), expected, kRelative * expected)
        << ramp.T0 << " -> " << ramp.T1;
  }
  // A constant temperature gives 1 / a_T per hour.
  EXPECT_FLOAT_EQ(SHIFT(0.0f, 1.0f, -10.0f, -10.0f, r), 1.0f / r.shiftFactor[1]);
}

// ---------------------------------------------------------- thermal stress --

struct StressRun {
  StressTable table;
  std::string strain;
  ThermalStressState state;
};

StressRun RunStress(const HourlyTemperatures& file, const RelaxationModulus& hoursModulus,
                    float alphaPerC) {
  StressRun run;
  run.table = StressTable(file.hours() + kNightWindowOverrun, file.nodeCount - 1);
  TSTRESS(file, file.hours(), hoursModulus, alphaPerC, run.state, run.table, run.strain);
  return run;
}

TEST(ThermalStress, StaysZeroAtAConstantFreezingPoint) {
  const HourlyTemperatures file = Hours(72, 4, [](int) { return 32.0f; });
  const StressRun run = RunStress(file, Relaxation(false), 2.7e-5f);
  for (float stress : run.table.stress) EXPECT_EQ(stress, 0.0f);
  for (const std::string& line : LinesOf(run.strain)) {
    EXPECT_EQ(line.substr(18), "    0            0");
  }
}

TEST(ThermalStress, ConstantCoolingRateFollowsTheClosedFormRelaxationResponse) {
  // 1 C per hour from the freezing point with a flat shift table: every
  // term approaches E tau alpha r along 1 - exp(-t / tau).
  const RelaxationModulus r = Relaxation(true);
  const float alpha = 2.7e-5f;
  const HourlyTemperatures file = Hours(48, 3, [](int hour) { return 32.0f - 1.8f * hour; });
  const StressRun run = RunStress(file, r, alpha);
  constexpr double kRelative = 2.0e-5;  // single-precision temperatures and recursion
  for (int hour = 1; hour <= 48; ++hour) {
    double expected = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double tau = r.relaxationTime[i];
      expected += r.modulus[i] * tau * alpha * -std::expm1(-hour / tau);
    }
    for (int column = 1; column <= 2; ++column) {
      EXPECT_NEAR(run.table.At(hour, column), expected, kRelative * expected) << "hour " << hour;
    }
  }
  // Unrelaxed strain at the surface: stress over the one-hour modulus.
  double oneHour = 0.0;
  for (int i = 0; i < 3; ++i) oneHour += r.modulus[i] * std::exp(-1.0 / r.relaxationTime[i]);
  const std::vector<std::string> lines = LinesOf(run.strain);
  ASSERT_EQ(lines.size(), 48u);
  const double stress48 = run.table.At(48, 1);
  const int expectedStrain = static_cast<int>(stress48 / oneHour * 1.0e6);
  const int written = std::stoi(lines[47].substr(18, 5));
  constexpr int kTruncation = 1;  // both truncate to whole microstrain from float and double stresses
  EXPECT_NEAR(written, expectedStrain, kTruncation);
  EXPECT_EQ(lines[47].substr(0, 18), " h48              ");
}

TEST(ThermalStress, HistoryStartsFromTheFreezingPoint) {
  // A constant 14 F (-10 C): the first hour cools from 0 C, and the stress
  // of that hour then relaxes term by term.
  const RelaxationModulus r = Relaxation(true);
  const float alpha = 2.7e-5f;
  const HourlyTemperatures file = Hours(30, 3, [](int) { return 14.0f; });
  const StressRun run = RunStress(file, r, alpha);
  constexpr double kRelative = 2.0e-5;
  for (int hour = 1; hour <= 30; ++hour) {
    double expected = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double tau = r.relaxationTime[i];
      expected += r.modulus[i] * tau * -std::expm1(-1.0 / tau) * alpha * 10.0 *
                  std::exp(-(hour - 1) / tau);
    }
    EXPECT_NEAR(run.table.At(hour, 1), expected, kRelative * expected) << "hour " << hour;
  }
  EXPECT_GT(run.table.At(1, 1), 0.0f);
}

TEST(ThermalStress, NodeTwoIsLeftOutOfTheStressTable) {
  HourlyTemperatures file;
  file.nodeCount = 4;
  for (int hour = 1; hour <= 24; ++hour) {
    file.labels.push_back("x");
    for (float t : {-4.0f, 32.0f, 5.0f, 14.0f}) file.fahrenheit.push_back(t);
  }
  const StressRun run = RunStress(file, Relaxation(true), 2.7e-5f);
  ASSERT_EQ(run.table.columns, 3);
  // Columns: node 1 (0 in), node 3 (2 in), node 4 (4 in); the coldest node is 1.
  EXPECT_GT(run.table.At(24, 1), run.table.At(24, 2));
  EXPECT_GT(run.table.At(24, 3), 0.0f);
  EXPECT_GT(run.table.At(24, 2), run.table.At(24, 3));
  EXPECT_EQ(StressTable::Depth(3), 4.0f);
  // The unrelaxed strain of node 2 (at 32 F) is zero.
  EXPECT_EQ(LinesOf(run.strain)[0].substr(31), "    0");
}

// ------------------------------------------------------------ crack growth --

TEST(CrackGrowth, StageBoundariesOfASixInchLayer) {
  const CrackLaw law = MakeCrackLaw(6.0f, 400.0f, 1.0f, 0.5f, 365);
  EXPECT_EQ(law.boundary[0], 0.0f);
  EXPECT_EQ(law.boundary[1], 0.5f);
  EXPECT_FLOAT_EQ(law.boundary[2], 0.5f + 5.5f / 6.0f);
  EXPECT_FLOAT_EQ(law.boundary[3], 3.25f);
  EXPECT_EQ(law.boundary[4], 6.0f);
  EXPECT_FLOAT_EQ(law.parisExponent, 2.4f);
  constexpr double kFloatPower = 1.0e-5;  // a power of ten of a float exponent near 2: float rounding
  EXPECT_NEAR(law.parisCoefficient,
              std::pow(10.0, 4.389 - 2.52 * std::log10(10000.0 * 400.0 * 2.4 * 4.7541027e-5)),
              kFloatPower * law.parisCoefficient);
}

TEST(CrackGrowth, AmountRunsFromZeroToTwoHundredAtFullDepth) {
  EXPECT_EQ(CrackAmount(0.0f, 6.0f), 0.0f);
  EXPECT_FLOAT_EQ(CrackAmount(6.0f, 6.0f), 200.0f);
  EXPECT_EQ(CrackAmount(1.0e-9f, 6.0f), 0.0f);  // x beyond 12 standard deviations
  // One standard deviation of log depth below full depth.
  constexpr double kFloatAmount = 1.0e-3;  // an amount near 63 from a float normal distribution
  EXPECT_NEAR(CrackAmount(6.0f / std::pow(10.0f, 0.7687990f), 6.0f), 400.0 * 0.5 * std::erfc(1.0 / std::sqrt(2.0)),
              kFloatAmount);
}

// A stress table of `days` days whose hours all carry `stress` at every depth.
StressTable UniformTable(int days, int columns, float stress) {
  StressTable table(24 * days + kNightWindowOverrun, columns);
  for (int hour = 1; hour <= 24 * days; ++hour) {
    for (int column = 1; column <= columns; ++column) table.At(hour, column) = stress;
  }
  return table;
}

struct Record {
  double month;
  double depth;
  double amount;
};

std::vector<Record> Records(const std::string& text) {
  std::vector<Record> records;
  for (const std::string& line : LinesOf(text)) {
    std::istringstream in(line);
    Record r{};
    in >> r.month >> r.depth >> r.amount;
    records.push_back(r);
  }
  return records;
}

TEST(CrackGrowth, StrengthReachedEveryNightMovesTheCrackOneBoundaryADay) {
  const CrackLaw law = MakeCrackLaw(6.0f, 400.0f, 1.0f, 0.5f, 365);
  const StressTable table = UniformTable(10, 4, 450.0f);
  CrackState state;
  std::string text;
  EXPECT_TRUE(AdvanceCrack(table, 10, law, state, text));
  EXPECT_EQ(state.dayCount, 4);
  EXPECT_EQ(state.depth, 6.0f);
  const std::vector<Record> records = Records(text);
  ASSERT_EQ(records.size(), 1u);
  constexpr double kPrintedMonth = 1.0e-6;  // the month is printed with about seven digits
  EXPECT_NEAR(records[0].month, 4.0 / 30.4166, kPrintedMonth);
  EXPECT_EQ(records[0].depth, 6.0);
  EXPECT_EQ(records[0].amount, 200.0);
  EXPECT_NE(text.find('.'), std::string::npos);  // the final month is a real
}

TEST(CrackGrowth, GrowthStopsAtTheNextBoundary) {
  // Large calibration factor: the Paris law would carry the crack far past
  // 0.5 in on the first day, and past 1.4167 in on the second.
  const CrackLaw law = MakeCrackLaw(6.0f, 400.0f, 50.0f, 0.5f, 2);
  StressTable table(24 * 2 + kNightWindowOverrun, 4);
  for (int hour = 1; hour <= 48; ++hour) {
    for (int column = 1; column <= 4; ++column) table.At(hour, column) = (hour % 24 == 3) ? 300.0f : 0.0f;
  }
  CrackState state;
  std::string text;
  AdvanceCrack(table, 1, law, state, text);
  EXPECT_EQ(state.depth, 0.5f);
  AdvanceCrack(table, 1, law, state, text);
  EXPECT_EQ(state.depth, law.boundary[2]);
}

TEST(CrackGrowth, OneParisLawStepFromAHandComputedStressRange) {
  const float k = 0.8f;
  const CrackLaw law = MakeCrackLaw(6.0f, 500.0f, k, 0.45f, 30);
  // Evening minimum 40 psi (hours 7..22), night maximum 250 psi (hours 19..34).
  StressTable table(24 + kNightWindowOverrun, 3);
  for (int hour = 1; hour <= 34; ++hour) {
    const float stress = hour >= 23 && hour <= 30 ? 250.0f : 40.0f;
    for (int column = 1; column <= 3; ++column) table.At(hour, column) = stress;
  }
  CrackState state;
  std::string text;
  AdvanceCrack(table, 1, law, state, text);
  const double K1 = 0.9428090 * 4.495132;
  const double n = 0.8 * (1.0 + 1.0 / 0.45);
  const double A = std::pow(10.0, 4.389 - 2.52 * std::log10(10000.0 * 500.0 * n * 4.7541027e-5));
  const double deltaK = k * (250.0 - 40.0) / 10.0 * K1;
  const double growth = k * A * std::pow(0.03475 * deltaK, n) / 25.4;
  ASSERT_GT(growth, 1.0e-6);
  constexpr double kFloatGrowth = 1.0e-4;  // the model grows the crack in floats through powers near 2.6
  EXPECT_NEAR(state.depth, growth, kFloatGrowth * growth);
}

TEST(CrackGrowth, TheDaysMinimumComesFromHours7To22AndItsMaximumFromHours19To34) {
  // Every hour of the day at 100 psi but one: a low 10 psi lowers the
  // day's minimum only inside the evening window (hours 7 to 22), a high
  // 250 psi raises its maximum only inside the night window (19 to 34, into
  // the next morning). A day without a stress range grows no crack.
  const float k = 0.8f, strength = 500.0f, m = 0.45f;
  const CrackLaw law = MakeCrackLaw(6.0f, strength, k, m, 30);
  const double K1 = 0.9428090 * 4.495132;  // the intensity factor of a crack of depth 0
  const double n = 0.8 * (1.0 + 1.0 / m);
  const double A = std::pow(10.0, 4.389 - 2.52 * std::log10(10000.0 * strength * n * 4.7541027e-5));
  auto handGrowth = [&](double range) {
    return range == 0.0 ? 0.0 : k * A * std::pow(0.03475 * k * range / 10.0 * K1, n) / 25.4;
  };
  struct Case {
    int hour;
    float stress;
    double range;  // of the stresses the two windows see
  } cases[] = {
      {6, 10.0f, 0.0},   {7, 10.0f, 90.0},   {22, 10.0f, 90.0}, {23, 10.0f, 0.0},
      {18, 250.0f, 0.0}, {19, 250.0f, 150.0}, {34, 250.0f, 150.0},
  };
  for (const Case& c : cases) {
    StressTable table(24 + kNightWindowOverrun, 3);
    for (int hour = 1; hour <= 24 + kNightWindowOverrun; ++hour)
      for (int column = 1; column <= 3; ++column) table.At(hour, column) = hour == c.hour ? c.stress : 100.0f;
    CrackState state;
    std::string text;
    AdvanceCrack(table, 1, law, state, text);
    const double growth = handGrowth(c.range);
    constexpr double kFloatGrowth = 1.0e-4;  // as in the Paris-law step above
    EXPECT_NEAR(state.depth, growth, kFloatGrowth * growth) << c.stress << " psi at hour " << c.hour;
  }
}

TEST(CrackGrowth, MonthlyRecordsCarryTheMonthAsAnInteger) {
  const CrackLaw law = MakeCrackLaw(6.0f, 400.0f, 1.0f, 0.5f, 100);
  const StressTable table = UniformTable(120, 3, 0.0f);
  CrackState state;
  std::string text;
  EXPECT_TRUE(AdvanceCrack(table, 120, law, state, text));
  const std::vector<std::string> lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 4u);  // months 1, 2, 3 and the final record at day 100
  const std::vector<Record> records = Records(text);
  for (int month = 1; month <= 3; ++month) {
    EXPECT_EQ(records[month - 1].month, month);
    EXPECT_EQ(lines[month - 1].substr(0, 12), "           " + std::to_string(month));
    EXPECT_EQ(records[month - 1].depth, 0.0);
    EXPECT_EQ(records[month - 1].amount, 0.0);
  }
  constexpr double kPrintedMonth = 1.0e-6;  // the month is printed with about seven digits
  EXPECT_NEAR(records[3].month, 100.0 / 30.4166, kPrintedMonth);
  EXPECT_EQ(state.dayCount, 100);
}

TEST(CrackGrowth, DepthAndAmountNeverDecreaseAndAmountStaysInRange) {
  std::mt19937 random(20040115);
  std::uniform_real_distribution<float> stress(-100.0f, 420.0f);
  const CrackLaw law = MakeCrackLaw(5.0f, 450.0f, 3.0f, 0.4f, 400);
  StressTable table(24 * 200 + kNightWindowOverrun, 5);
  for (int hour = 1; hour <= 24 * 200; ++hour) {
    for (int column = 1; column <= 5; ++column) table.At(hour, column) = stress(random);
  }
  CrackState state;
  std::string text;
  float lastDepth = 0.0f;
  float lastAmount = 0.0f;
  for (int pass = 0; pass < 2 && !state.finished; ++pass) {
    for (int day = 0; day < 200 && !state.finished; ++day) {
      // Walk one day at a time over the same table to watch every day.
      StressTable oneDay(24 + kNightWindowOverrun, 5);
      for (int hour = 1; hour <= 24 + kNightWindowOverrun; ++hour) {
        for (int column = 1; column <= 5; ++column) {
          const int source = 24 * day + hour;
          oneDay.At(hour, column) = source <= table.rows ? table.At(source, column) : 0.0f;
        }
      }
      AdvanceCrack(oneDay, 1, law, state, text);
      EXPECT_GE(state.depth, lastDepth);
      EXPECT_GE(state.amount, lastAmount);
      EXPECT_GE(state.amount, 0.0f);
      EXPECT_LE(state.amount, 200.0f);
      EXPECT_LE(state.depth, 5.0f);
      lastDepth = state.depth;
      lastAmount = state.amount;
    }
  }
  EXPECT_GT(lastDepth, 0.5f);  // the table does crack the layer
  for (const Record& r : Records(text)) {
    EXPECT_GE(r.amount, 0.0);
    EXPECT_LE(r.amount, 200.0);
  }
}

TEST(CrackGrowth, TipStressIsInterpolatedBetweenTheEnclosingDepths) {
  // Stress rises with depth: 0 at the surface, 300 psi at 2 in, 600 at 4 in.
  // A crack at 1 in sees 150 psi; at strength 200 psi it grows only slowly
  // there, while a crack at 1.4 in (210 psi) jumps to the next boundary.
  const CrackLaw law = MakeCrackLaw(6.0f, 200.0f, 1.0e-6f, 0.5f, 100);
  StressTable table(24 + kNightWindowOverrun, 3);
  for (int hour = 1; hour <= 34; ++hour) {
    table.At(hour, 1) = 0.0f;
    table.At(hour, 2) = 300.0f;
    table.At(hour, 3) = 600.0f;
  }
  CrackState shallow;
  shallow.depth = 1.0f;
  std::string text;
  AdvanceCrack(table, 1, law, shallow, text);
  EXPECT_LT(shallow.depth, law.boundary[2]);
  CrackState deeper;
  deeper.depth = 1.4f;
  AdvanceCrack(table, 1, law, deeper, text);
  EXPECT_EQ(deeper.depth, law.boundary[2]);
}

}  // namespace
}  // namespace master
