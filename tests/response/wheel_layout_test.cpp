/*
 * Tests the lateral evaluation points, wheel positions and percentile tire loads that are derived
 * from a traffic summary. Every test starts from the worked-example summary and changes one thing:
 * which axle types are present, a spacing, the tire pressure or a tire count. Results are compared
 * either with the quoted offsets or with positions built from the summary's spacings. Evaluation
 * points come in blocks of ten, one block per position along the traffic direction.
 */
#include "response/wheel_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/run_error.h"

namespace velmo {
namespace {

// Offsets quoted to four decimals in the worked example.
constexpr double kQuotedTolerance = 5e-5;

// The worked-example summary has a dual spacing of 12, so the wheels of a pair sit at x = -6 and x
// = 6. It gives tire counts of 4, 8, 12 and 16 per axle type, and only the single axle is marked
// present.
TrafficSummary WorkedExampleTraffic() {
  TrafficSummary t;
  t.dualSpacing = 12.0;
  t.tireLoad = 4500.0;
  t.tirePressure = 120.0;
  t.tandemSpacing = 51.6;
  t.tridemSpacing = 49.2;
  t.quadSpacing = 49.0;
  t.tireCount[SingleAxle] = 4;
  t.tireCount[TandemAxle] = 8;
  t.tireCount[TridemAxle] = 12;
  t.tireCount[QuadAxle] = 16;
  t.axlePresent[SingleAxle] = 1;
  return t;
}

// These are the ten lateral offsets, quoted to four decimals. The fourth, 6.0, lies under the
// wheel that WheelPositions places at x = 6.
const double kExampleOffsets[10] = {0.0,     1.2725,  2.5451,  6.0,     9.4549,
                                    13.4549, 17.4549, 25.4549, 33.4549, 41.4549};

TEST(EvaluationPointOffsets, WorkedExampleGivesTheTenLateralOffsets) {
  const EvalPointSet points = EvaluationPointOffsets(WorkedExampleTraffic());
  ASSERT_EQ(points.nPoints, 10);
  EXPECT_EQ(points.nPositions, 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(points.x[i], kExampleOffsets[i], kQuotedTolerance) << "location " << i;
    EXPECT_EQ(points.y[i], 0.0);
  }
}

struct PresenceCase {
  const char* name;
  int tandem, tridem, quad;
  int expectedPoints;
};

TEST(EvaluationPointOffsets, PointCountAndPositionsFollowTheAxleTypesPresent) {
  // A type that is present brings in the positions of the types before it. A tridem without a
  // tandem still gives 60 points, covering positions 0..5 including the tandem's d2 and 0.5·d2. A
  // quad without a tridem gives all 70.
  const PresenceCase cases[] = {
      {"single only", 0, 0, 0, 10},      {"single and tandem", 1, 0, 0, 30},
      {"tridem without tandem", 0, 1, 0, 60}, {"all four", 1, 1, 1, 70},
      {"quad without tridem", 0, 0, 1, 70},
  };
  const TrafficSummary base = WorkedExampleTraffic();
  const double d2 = base.tandemSpacing, d3 = base.tridemSpacing;
  // Position k lies at positionY[k]; positions 3..6 come from the tridem
  // spacing even for the quad.
  const double positionY[7] = {0.0, d2, 0.5 * d2, d3, 0.5 * d3, 1.5 * d3, 2.0 * d3};
  for (const PresenceCase& c : cases) {
    TrafficSummary t = base;
    t.axlePresent[TandemAxle] = c.tandem;
    t.axlePresent[TridemAxle] = c.tridem;
    t.axlePresent[QuadAxle] = c.quad;
    const EvalPointSet points = EvaluationPointOffsets(t);
    ASSERT_EQ(points.nPoints, c.expectedPoints) << c.name;
    for (int p = 0; p < points.nPoints; ++p) {
      // Point p has position p/10 and offset p%10. For example, p = 37 is position 3, at y = d3 =
      // 49.2, with offset 25.4549.
      const int k = p / 10, i = p % 10;
      EXPECT_NEAR(points.x[p], kExampleOffsets[i], kQuotedTolerance) << c.name << " point " << p;
      EXPECT_EQ(points.y[p], positionY[k]) << c.name << " point " << p;
    }
  }
}

// Every one of the kMaxEvalPoints slots must stay the same when the quad spacing changes from 49
// to 80. The quad's points take their positions from the tridem spacing.
TEST(EvaluationPointOffsets, QuadSpacingMovesNoPoint) {
  TrafficSummary t = WorkedExampleTraffic();
  t.axlePresent[QuadAxle] = 1;
  const EvalPointSet before = EvaluationPointOffsets(t);
  t.quadSpacing = 80.0;
  const EvalPointSet after = EvaluationPointOffsets(t);
  for (int p = 0; p < kMaxEvalPoints; ++p) {
    EXPECT_EQ(before.x[p], after.x[p]);
    EXPECT_EQ(before.y[p], after.y[p]);
  }
}

TEST(EvaluationPointOffsets, RefusesATirePressureWithoutContactRadius) {
  // A zero, negative or NaN pressure must each throw RunError.
  for (double pressure : {0.0, -80.0, std::nan("")}) {
    TrafficSummary t = WorkedExampleTraffic();
    t.tirePressure = pressure;
    EXPECT_THROW(EvaluationPointOffsets(t), platform::RunError) << pressure;
  }
}

TEST(WheelPositions, DualSetsStandAtTheAxleSpacingsOfEachType) {
  const TrafficSummary t = WorkedExampleTraffic();
  const WheelLayout layout = WheelPositions(t);
  const double d2 = t.tandemSpacing, d3 = t.tridemSpacing, d4 = t.quadSpacing;
  struct Expect {
    int type, wheels;
    double pairY[4];
  };
  // Each pair of wheels shares one y value: 0 first, then +d, then -d, then 2d for the quad.
  // Within a pair, the even wheel sits at x = -6 and the odd wheel at x = 6.
  const Expect expected[] = {{SingleAxle, 2, {0.0}},
                             {TandemAxle, 4, {0.0, d2}},
                             {TridemAxle, 6, {0.0, d3, -d3}},
                             {QuadAxle, 8, {0.0, d4, -d4, 2.0 * d4}}};
  for (const Expect& e : expected) {
    const WheelBlock& b = layout.block[e.type];
    for (int w = 0; w < e.wheels; ++w) {
      EXPECT_EQ(b.x[w], w % 2 == 0 ? -6.0 : 6.0) << "type " << e.type << " wheel " << w;
      EXPECT_EQ(b.y[w], e.pairY[w / 2]) << "type " << e.type << " wheel " << w;
    }
    // Wheel slots past a type's wheels stay zero. Block 4 belongs to no axle type and is zero
    // throughout.
    for (int w = e.wheels; w < kWheelSlots; ++w) EXPECT_EQ(b.x[w], 0.0);
  }
  for (int w = 0; w < kWheelSlots; ++w) EXPECT_EQ(layout.block[4].x[w], 0.0);
}

TEST(WheelPositions, UnknownTireCountLeavesOnlyItsBlockEmpty) {
  TrafficSummary t = WorkedExampleTraffic();
  // A tire count of 20 matches no layout, so only the tandem block is left all zero. The single
  // and tridem blocks keep their positions.
  t.tireCount[TandemAxle] = 20;
  const WheelLayout layout = WheelPositions(t);
  for (int w = 0; w < kWheelSlots; ++w) {
    EXPECT_EQ(layout.block[TandemAxle].x[w], 0.0);
    EXPECT_EQ(layout.block[TandemAxle].y[w], 0.0);
  }
  EXPECT_EQ(layout.block[SingleAxle].x[1], 6.0);
  EXPECT_EQ(layout.block[TridemAxle].y[5], -t.tridemSpacing);
}

TEST(PercentileTireLoads, TakesTheBinWhereTheCumulativeCountReaches95Percent) {
  TrafficSummary t = WorkedExampleTraffic();
  t.tirePressure = 100.0;
  t.tireLoad = 1234.0;
  t.binCount[SingleAxle] = 4;
  t.binCount[TandemAxle] = 3;
  const double singleLoads[] = {3000.0, 8000.0, 12000.0, 20000.0};
  const double tandemLoads[] = {6000.0, 16000.0, 30000.0};
  for (int b = 0; b < 4; ++b) t.binLoad[SingleAxle][b] = singleLoads[b];
  for (int b = 0; b < 3; ++b) t.binLoad[TandemAxle][b] = tandemLoads[b];

  struct CountTable {
    double v[kAxleTypes][kMaxTrafficMonths][kMaxLoadBins] = {};
  };
  auto counts = std::make_unique<CountTable>();  // too large for the stack frame
  // Each axle type's month-0 counts sum to 100. For the single axle, the cumulative counts run 50,
  // 90, 95, so bin 2 is chosen: 12000 / 4 tires = 3000. For the tandem, they run 10, 95, so bin 1
  // is chosen: 16000 / 8 = 2000.
  const double single[] = {50.0, 40.0, 5.0, 5.0};  // 95 percent reached at bin 2
  const double tandem[] = {10.0, 85.0, 5.0};       // exactly 95 at bin 1
  for (int b = 0; b < 4; ++b) counts->v[SingleAxle][0][b] = single[b];
  for (int b = 0; b < 3; ++b) counts->v[TandemAxle][0][b] = tandem[b];
  counts->v[SingleAxle][1][0] = 1e9;  // later months are not looked at

  const TrafficSummary r = PercentileTireLoads(t, counts->v);
  EXPECT_EQ(r.percentileTireLoad[SingleAxle], 12000.0 / 4);
  EXPECT_EQ(r.percentileTireLoad[TandemAxle], 16000.0 / 8);
  // The input tire load of 1234 is replaced in the result. The contact area then equals that
  // returned load of 4500 over the pressure of 100, which is 45. The contact radius is sqrt(45/π).
  EXPECT_EQ(r.tireLoad, 4500.0);
  EXPECT_EQ(r.contactArea, 45.0);
  EXPECT_DOUBLE_EQ(r.contactRadius, std::sqrt(45.0 / 3.14159265359));
}

}  // namespace
}  // namespace velmo
