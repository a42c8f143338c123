// Readers of single responses from the layered solver's result records
// (REHABSTRX, REHABSTRY of the run's solver session), for one response type,
// analysis location and solver depth after a solver run.
//
// Points are addressed by position k and analysis location i: point 10 k + i
// with processed traffic (the fixed positions of the wheel layout: 0 at y = 0,
// 1 at d2, 2 at 0.5 d2, 3 at d3, 4 at 0.5 d3, 5 at 1.5 d3, 6 at 2 d3), point
// 13 k + i with one load group from a traffic file. Depth j is the position of
// the depth in the solver depth list. Responses are compression positive, so
// the smaller of two strains is the more tensile.
//
// The readers only read; they write back nothing but their selector, mode and
// index arguments, which let a following call read the same place. A response
// type, strain component or axle type outside its range gives 0.0 and writes
// nothing. A read that would fall outside the 70 points by 42 depths of the
// result blocks is refused with platform::RunError (InputRefused).
#pragma once

#include "records/traffic_records.h"  // AxleType
#include "response/response_blocks.h"

namespace velmo {

// Selector of the axle-group readers.
enum AxleGroupSelector : int {
  UnderAxle = 0,     // response under an axle
  BetweenAxles = 1,  // response midway between axles (also any unknown selector)
  SmallerOfTwo = 2,  // the smaller; writes back 0 (under) or 1 (between, also on a tie)
  LargerOfTwo = 3,   // the larger; writes back as for SmallerOfTwo
};

// Mode of the critical-response reader.
enum CriticalMode : int {
  LargestOverPositions = 0,   // writes back index = position of the largest, mode = 2
  SmallestOverPositions = 1,  // writes back index = position of the smallest, mode = 2
  AtIndexedPosition = 2,      // the value at position index
};

// Axle-group response of ResponseType `type` (0..5) at location i and solver
// depth j, superposing the single dual-set responses at the fixed positions:
// tandem p0 + p1 | 2 p2; tridem p0 + 2 p3 | 2 p4 + p5; quad p0 + 2 p3 + p6 |
// 2 p4 + 2 p5 (under an axle | between axles); a single axle p0 for both.
double AxleGroupResponse(const RehabStrX& results, int type, int axleType, int location, int depth,
                         int& selector);

// AxleGroupResponse with the seventh block (type 6) as well, which no solver
// of the analysis run writes.
double AxleGroupResponseSevenTypes(const RehabStrX& results, int type, int axleType, int location,
                                   int depth, int& selector);

// Largest (mode 0) or smallest (mode 1) response over positions
// 0..nPositions-1 of the load-group point layout (13 points per position);
// the first of equal values wins. With no positions the start value
// -9.9e99 or 9.9e99 is returned. Mode 2 reads position `index`; any other
// mode, or a type outside 0..5, returns 0.0.
double CriticalResponse(const RehabStrX& results, int type, int location, int depth,
                        int nPositions, int& mode, int& index);

// Axle-group superposition of the single-depth solver's horizontal strain per
// point: component 0 along x, 1 along y.
double AxleGroupPointResponse(const RehabStrX& resultsX, const RehabStrY& resultsY, int component,
                              int axleType, int location, int& selector);

}  // namespace velmo
