/*
 * Reads stored responses back out of the result blocks and combines them. For an axle group, the
 * single dual-set responses at fixed positions are superposed into a value under an axle and a
 * value midway between axles, and a selector returns one of them or compares them. For load
 * groups, the largest or smallest response over the positions is found. On a comparison the
 * selector or mode argument is rewritten, so a later call passing the same variables reads the
 * chosen case directly. Point or depth indices outside the block throw InputRefused, while an
 * unknown response or axle type gives 0.
 */
#include "response/response_readers.h"

#include <string>

#include "platform/run_error.h"
#include "response/response_blocks.h"
#include "response/wheel_layout.h"

namespace velmo {

namespace {

// These are the start values of the scan in CriticalResponse; with no positions to scan, one of
// them is returned unchanged.
constexpr double kNoLargestYet = -9.9e99;
constexpr double kNoSmallestYet = 9.9e99;

[[noreturn]] void RefuseRead(int point, int depth) {
  throw platform::RunError(platform::ErrorKind::InputRefused, "", 0,
                           "response read at point " + std::to_string(point) + ", depth " +
                               std::to_string(depth) + " lies outside the solver's " +
                               std::to_string(kBlockPoints) + " points by " +
                               std::to_string(kBlockDepths) + " depths");
}

void RequireInBlock(int point, int depth) {
  if (point < 0 || point >= kBlockPoints || depth < 0 || depth >= kBlockDepths)
    RefuseRead(point, depth);
}

// Positions an axle type reads: 0 for every type, then its own.
int PositionsRead(int axleType) {
  // Positions that are not read stay 0 in SuperposeAxleGroup: a tandem reads p[0..2] and a tridem
  // p[0..5].
  switch (axleType) {
    case SingleAxle: return 1;
    case TandemAxle: return 3;
    case TridemAxle: return 6;
    default: return kAxleGroupPositions;
  }
}

// Superposes the single dual-set responses p[0..6] of the fixed positions
// for an axle group and applies the selector.
template <typename ReadPosition>
double SuperposeAxleGroup(int axleType, int& selector, ReadPosition read) {
  double p[kAxleGroupPositions] = {};
  for (int k = 0; k < PositionsRead(axleType); ++k) p[k] = read(k);

  double under = 0.0, between = 0.0;
  switch (axleType) {
    case SingleAxle:
      under = p[0];
      between = p[0];
      break;
    case TandemAxle:  // the other axle d2 away; midway both 0.5 d2 away
      under = p[0] + p[1];
      between = 2.0 * p[2];
      break;
    case TridemAxle:  // under the middle axle; midway between the first two
      under = p[0] + 2.0 * p[3];
      between = 2.0 * p[4] + p[5];
      break;
    case QuadAxle:  // axles at -d3, 0, d3, 2 d3; under an inner axle, midway between them
      under = p[0] + 2.0 * p[3] + p[6];
      between = 2.0 * p[4] + 2.0 * p[5];
      break;
  }

  switch (selector) {
    case UnderAxle:
      return under;
    case SmallerOfTwo:
      // The selector is overwritten with the case that won, so a later call with the same variable
      // returns that case without comparing; on a tie the midway value wins. Tandem example: p =
      // 100, 40, 60 gives under 140 and between 120, so SmallerOfTwo returns 120 and sets
      // BetweenAxles.
      selector = under < between ? UnderAxle : BetweenAxles;
      return under < between ? under : between;
    case LargerOfTwo:
      selector = under > between ? UnderAxle : BetweenAxles;
      return under > between ? under : between;
    default:
      return between;
  }
}

bool IsAxleType(int axleType) { return axleType >= SingleAxle && axleType <= QuadAxle; }

double AxleGroupFromBlock(const RehabStrX& results, int type, int typeCount, int axleType,
                          int location, int depth, int& selector) {
  // An unknown type or axle type gives 0 without throwing; only indices outside the block throw.
  if (type < 0 || type >= typeCount || !IsAxleType(axleType)) return 0.0;
  const ResponseBlock& block = results.block[type];
  const int stride = kProcessedTrafficPointsPerPosition;
  // The points read are location + k * stride, linear in k, so checking the first and last covers
  // every read.
  RequireInBlock(location, depth);
  RequireInBlock((PositionsRead(axleType) - 1) * stride + location, depth);
  return SuperposeAxleGroup(axleType, selector, [&](int k) {
    return block.at(k * stride + location, depth);
  });
}

}  // namespace

double AxleGroupResponse(const RehabStrX& results, int type, int axleType, int location, int depth,
                         int& selector) {
  return AxleGroupFromBlock(results, type, kResponseTypes, axleType, location, depth, selector);
}

double AxleGroupResponseSevenTypes(const RehabStrX& results, int type, int axleType, int location,
                                   int depth, int& selector) {
  // This accepts one type index more than AxleGroupResponse does.
  return AxleGroupFromBlock(results, type, kResponseTypes + 1, axleType, location, depth,
                            selector);
}

double CriticalResponse(const RehabStrX& results, int type, int location, int depth,
                        int nPositions, int& mode, int& index) {
  if (type < 0 || type >= kResponseTypes) return 0.0;
  const ResponseBlock& block = results.block[type];
  const int stride = kLoadGroupPointsPerPosition;
  auto read = [&](int k) {
    const int point = k * stride + location;
    RequireInBlock(point, depth);
    return block.at(point, depth);
  };

  switch (mode) {
    case LargestOverPositions:
    case SmallestOverPositions: {
      const bool largest = mode == LargestOverPositions;
      double best = largest ? kNoLargestYet : kNoSmallestYet;
      // With no positions the sentinel is returned, and mode and index stay as passed.
      if (nPositions > 0) {
        RequireInBlock(location, depth);
        RequireInBlock((nPositions - 1) * stride + location, depth);
      }
      for (int k = 0; k < nPositions; ++k) {
        const double v = block.at(k * stride + location, depth);
        // The strict comparison keeps the first of equal extremes. Any improvement switches mode
        // to AtIndexedPosition, so a later call with the same mode and index reads only that
        // position.
        if (largest ? v > best : v < best) {
          best = v;
          index = k;
          mode = AtIndexedPosition;
        }
      }
      return best;
    }
    case AtIndexedPosition:
      // Here index must come from an earlier scan or from the caller; its point is bounds-checked
      // before the read.
      return read(index);
    default:
      return 0.0;
  }
}

double AxleGroupPointResponse(const RehabStrX& resultsX, const RehabStrY& resultsY, int component,
                              int axleType, int location, int& selector) {
  if (component < 0 || component > 1 || !IsAxleType(axleType)) return 0.0;
  // Component 0 reads the X point strains and 1 the Y ones. These arrays have no depth, so only
  // depth 0 is checked.
  const double* strain = component == 0 ? resultsX.pointStrainX : resultsY.pointStrainY;
  const int stride = kProcessedTrafficPointsPerPosition;
  RequireInBlock(location, 0);
  RequireInBlock((PositionsRead(axleType) - 1) * stride + location, 0);
  return SuperposeAxleGroup(axleType, selector,
                            [&](int k) { return strain[k * stride + location]; });
}

}  // namespace velmo
