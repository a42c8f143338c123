/*
 * Tests for the readers that turn the solver's per-position result records into axle-group and
 * critical responses. The fixture writes values by hand into the response blocks, with positions
 * 10 points apart (processed-traffic layout) or 13 apart (load-group layout). Each test then
 * checks the value a reader returns and the selector, mode or index it takes by reference, which
 * the reader overwrites with the choice it made. Unknown type, axle or selector codes read zero or
 * fall back without throwing, while a location or depth past the blocks throws RunError.
 */
#include "response/response_readers.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/run_error.h"
#include "response/response_blocks.h"

namespace velmo {
namespace {

// The readers read the solver's result records; each test fills its own by
// hand.
class ResponseReaders : public ::testing::Test {
 protected:
  // Value p[k] at position k of the processed-traffic layout.
  void SetPositions(int type, int location, int depth, std::initializer_list<double> p) {
    int k = 0;
    // Position k lands on point 10 k + location, so location 3 puts position 2 at point 23.
    for (double v : p) REHABSTRX.block[type].at(10 * k++ + location, depth) = v;
  }

  // The X record is held on the heap and reached through the REHABSTRX reference; the Y record is
  // a plain member.
  std::unique_ptr<RehabStrX> resultsX = std::make_unique<RehabStrX>();
  RehabStrX& REHABSTRX = *resultsX;
  RehabStrY REHABSTRY;
};

TEST_F(ResponseReaders, TandemSelectorPicksTheMoreTensileAndRemembersIt) {
  const int loc = 3, depth = 4;
  SetPositions(StrainX, loc, depth, {-100e-6, -20e-6, -70e-6});
  // Another type and depth where under an axle is the smaller: the
  // remembered choice still reads between axles there.
  SetPositions(StrainY, loc, depth + 1, {-100e-6, -90e-6, -10e-6});

  int selector = UnderAxle;
  // Tandem under the axle is p0 + p1 = -100 - 20 = -120, and between the axles it is 2 p2 = -140.
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainX, TandemAxle, loc, depth, selector),
                   -120e-6);
  EXPECT_EQ(selector, UnderAxle);
  selector = BetweenAxles;
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainX, TandemAxle, loc, depth, selector),
                   -140e-6);

  // -140 is the smaller, so the selector turns into BetweenAxles and later reads keep that choice.
  selector = SmallerOfTwo;
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainX, TandemAxle, loc, depth, selector),
                   -140e-6);
  EXPECT_EQ(selector, BetweenAxles);
  // Between the axles the StrainY read is 2 x -10 = -20, although under the axle (-190) would be
  // smaller.
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainY, TandemAxle, loc, depth + 1, selector),
                   -20e-6);
  EXPECT_EQ(selector, BetweenAxles);

  selector = SmallerOfTwo;
  // A fresh choice on StrainY compares -100 - 90 = -190 with -20 and switches the selector to
  // UnderAxle.
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainY, TandemAxle, loc, depth + 1, selector),
                   -190e-6);
  EXPECT_EQ(selector, UnderAxle);

  selector = LargerOfTwo;
  // Of -120 and -140 the larger is -120, the value under the axle.
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainX, TandemAxle, loc, depth, selector),
                   -120e-6);
  EXPECT_EQ(selector, UnderAxle);

  selector = 9;  // unknown selectors read between axles and stay
  EXPECT_DOUBLE_EQ(AxleGroupResponse(REHABSTRX, StrainX, TandemAxle, loc, depth, selector),
                   -140e-6);
  EXPECT_EQ(selector, 9);
}

TEST_F(ResponseReaders, SuperposesEachAxleTypeFromItsPositions) {
  const int loc = 9, depth = 29;  // the last location and depth of the blocks
  SetPositions(StressZ, loc, depth, {1, 100, 1000, 2, 3, 4, 5});
  struct Case {
    int axle;
    double under, between;
  };
  // With p = {1, 100, 1000, 2, 3, 4, 5}, a tridem is p0 + 2 p3 under and 2 p4 + p5 between, and a
  // quad adds p6 under and uses 2 p4 + 2 p5 between.
  const Case cases[] = {{SingleAxle, 1, 1},
                        {TandemAxle, 1 + 100, 2 * 1000},
                        {TridemAxle, 1 + 2 * 2, 2 * 3 + 4},
                        {QuadAxle, 1 + 2 * 2 + 5, 2 * 3 + 2 * 4}};
  for (const Case& c : cases) {
    int selector = UnderAxle;
    EXPECT_EQ(AxleGroupResponse(REHABSTRX, StressZ, c.axle, loc, depth, selector), c.under)
        << c.axle;
    selector = BetweenAxles;
    EXPECT_EQ(AxleGroupResponse(REHABSTRX, StressZ, c.axle, loc, depth, selector), c.between)
        << c.axle;
  }
}

TEST_F(ResponseReaders, TiesGoToTheValueBetweenAxles) {
  // A single axle reads p0 both ways, so the two sides always tie.
  SetPositions(StrainZ, 0, 0, {7.0});
  for (int choice : {SmallerOfTwo, LargerOfTwo}) {
    int selector = choice;
    EXPECT_EQ(AxleGroupResponse(REHABSTRX, StrainZ, SingleAxle, 0, 0, selector), 7.0);
    EXPECT_EQ(selector, BetweenAxles) << choice;
  }
}

TEST_F(ResponseReaders, OutOfRangeArgumentsReadNothing) {
  SetPositions(StrainX, 0, 0, {5.0});
  int selector = SmallerOfTwo;
  // Type 6 is past the six blocks, axle code 4 is unknown and point component 2 is neither X nor
  // Y: each returns zero and leaves the selector as it was.
  EXPECT_EQ(AxleGroupResponse(REHABSTRX, 6, SingleAxle, 0, 0, selector), 0.0);
  EXPECT_EQ(AxleGroupResponse(REHABSTRX, -1, SingleAxle, 0, 0, selector), 0.0);
  EXPECT_EQ(AxleGroupResponse(REHABSTRX, StrainX, 4, 0, 0, selector), 0.0);
  EXPECT_EQ(AxleGroupPointResponse(REHABSTRX, REHABSTRY, 2, SingleAxle, 0, selector), 0.0);
  EXPECT_EQ(selector, SmallerOfTwo);
  // A location or depth past the blocks is refused, not read.
  EXPECT_THROW(AxleGroupResponse(REHABSTRX, StrainX, QuadAxle, 10, 0, selector),
               platform::RunError);
  EXPECT_THROW(AxleGroupResponse(REHABSTRX, StrainX, SingleAxle, 0, kBlockDepths, selector),
               platform::RunError);
}

TEST_F(ResponseReaders, SevenTypeReaderAlsoReadsTheSeventhBlock) {
  // For the tandem, under is 3 + 4 = 7 and between is 2 x 0.5 = 1, so LargerOfTwo picks the value
  // under the axle.
  SetPositions(6, 2, 1, {3.0, 4.0, 0.5});
  int selector = LargerOfTwo;
  EXPECT_EQ(AxleGroupResponseSevenTypes(REHABSTRX, 6, TandemAxle, 2, 1, selector), 7.0);
  EXPECT_EQ(selector, UnderAxle);
  EXPECT_EQ(AxleGroupResponseSevenTypes(REHABSTRX, 7, TandemAxle, 2, 1, selector), 0.0);
  SetPositions(StressX, 2, 1, {3.0, 4.0, 0.5});
  selector = UnderAxle;
  // For a type that both readers accept, the seven-type reader returns the same value.
  EXPECT_EQ(AxleGroupResponseSevenTypes(REHABSTRX, StressX, TandemAxle, 2, 1, selector),
            AxleGroupResponse(REHABSTRX, StressX, TandemAxle, 2, 1, selector));
}

TEST_F(ResponseReaders, PointReaderSuperposesTheSingleDepthStrains) {
  const int loc = 1;
  // In the X component, under is -120 and between is -140. In the Y component, under is -110 and
  // between is -10.
  const double x[] = {-100e-6, -20e-6, -70e-6};
  const double y[] = {-50e-6, -60e-6, -5e-6};
  for (int k = 0; k < 3; ++k) {
    REHABSTRX.pointStrainX[10 * k + loc] = x[k];
    REHABSTRY.pointStrainY[10 * k + loc] = y[k];
  }
  int selector = SmallerOfTwo;
  EXPECT_DOUBLE_EQ(AxleGroupPointResponse(REHABSTRX, REHABSTRY, 0, TandemAxle, loc, selector),
                   -140e-6);
  EXPECT_EQ(selector, BetweenAxles);
  selector = SmallerOfTwo;
  EXPECT_DOUBLE_EQ(AxleGroupPointResponse(REHABSTRX, REHABSTRY, 1, TandemAxle, loc, selector),
                   -110e-6);
  EXPECT_EQ(selector, UnderAxle);
}

// Load-group layout: 13 points per position.
void SetLoadGroupPositions(RehabStrX& results, int type, int location, int depth,
                           std::initializer_list<double> p) {
  int k = 0;
  // Position k lands on point 13 k + location.
  for (double v : p) results.block[type].at(13 * k++ + location, depth) = v;
}

TEST_F(ResponseReaders, CriticalResponseFindsTheFirstExtremeAndRemembersItsPosition) {
  const int loc = 12, depth = 2;
  SetLoadGroupPositions(REHABSTRX, StrainX, loc, depth, {5.0, -3.0, -3.0, 2.0});
  SetLoadGroupPositions(REHABSTRX, StrainX, loc, depth + 1, {10.0, 20.0, 30.0, 40.0});

  int mode = SmallestOverPositions, index = -1;
  // Over the positions {5, -3, -3, 2} the first -3 wins, at index 1. The mode then becomes
  // AtIndexedPosition, so the next depth reads position 1, which holds 20.
  EXPECT_EQ(CriticalResponse(REHABSTRX, StrainX, loc, depth, 4, mode, index), -3.0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(mode, AtIndexedPosition);
  EXPECT_EQ(CriticalResponse(REHABSTRX, StrainX, loc, depth + 1, 4, mode, index), 20.0);

  mode = LargestOverPositions;
  EXPECT_EQ(CriticalResponse(REHABSTRX, StrainX, loc, depth + 1, 4, mode, index), 40.0);
  EXPECT_EQ(index, 3);

  // Five positions fit the 70 points (13 x 4 + 12 = 64).
  SetLoadGroupPositions(REHABSTRX, StressZ, loc, 0, {1, 2, 3, 4, 9});
  mode = LargestOverPositions;
  EXPECT_EQ(CriticalResponse(REHABSTRX, StressZ, loc, 0, 5, mode, index), 9.0);
  EXPECT_EQ(index, 4);
}

TEST_F(ResponseReaders, CriticalResponseEdgeCasesLeaveTheChoiceAlone) {
  int mode = LargestOverPositions, index = 3;
  // With zero positions the search returns its starting sentinel and leaves both mode and index
  // unchanged.
  EXPECT_EQ(CriticalResponse(REHABSTRX, StrainX, 0, 0, 0, mode, index), -9.9e99);
  EXPECT_EQ(mode, LargestOverPositions);
  EXPECT_EQ(index, 3);
  mode = SmallestOverPositions;
  EXPECT_EQ(CriticalResponse(REHABSTRX, StrainX, 0, 0, 0, mode, index), 9.9e99);
  EXPECT_EQ(mode, SmallestOverPositions);

  mode = LargestOverPositions;
  // Type 6 and the unknown mode 5 both read zero and leave the mode alone.
  EXPECT_EQ(CriticalResponse(REHABSTRX, 6, 0, 0, 2, mode, index), 0.0);
  EXPECT_EQ(mode, LargestOverPositions);
  mode = 5;
  EXPECT_EQ(CriticalResponse(REHABSTRX, StrainX, 0, 0, 2, mode, index), 0.0);
  EXPECT_EQ(mode, 5);

  // Six positions of 13 points reach point 13 x 5 + 5 = 70 at location 5:
  // past the 70 points, refused.
  mode = LargestOverPositions;
  EXPECT_THROW(CriticalResponse(REHABSTRX, StrainX, 5, 0, 6, mode, index), platform::RunError);
  EXPECT_EQ(mode, LargestOverPositions);
  mode = AtIndexedPosition;
  // At location 0, position 6 falls on point 78, which is past the 70 points.
  index = 6;
  EXPECT_THROW(CriticalResponse(REHABSTRX, StrainX, 0, 0, 2, mode, index), platform::RunError);
}

}  // namespace
}  // namespace velmo
