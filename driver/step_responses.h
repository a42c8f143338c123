// Reading the step's solver results for the damage evaluations: the solver
// depth that holds a damage depth or mid-depth, and one response at an
// analysis location by the traffic mode (axle-group superposition in mode 0,
// the critical load position in mode 1).
#pragma once

#include "records/depth_set.h"
#include "response/response_blocks.h"

namespace velmo {

struct RunInputs;

// Index of the first solver depth exactly equal to `depth`. The depth lists
// are built so that one always exists; otherwise an internal error
// (RunError NumericalLimit) is thrown, never an arbitrary index.
int SolverDepthIndex(const DepthSet& depths, double depth);

// Where a step's responses are read: the result records of the step's
// solution; the traffic mode picks the reader, and the critical-position
// reader looks over nPositions load positions.
struct ResponseSource {
  const RehabStrX* results = nullptr;
  int trafficMode = 0;
  int nPositions = 0;
};
ResponseSource StepResponses(const RunInputs& inputs, const RehabStrX& results);

// Where a reader looks: the axle-group selector (mode 0) or the mode and
// position index of the critical-position reader (mode 1). Readers write the
// chosen place back, so a second read at another depth or of another type
// looks at the same place.
struct ResponsePlace {
  int selector = 2;
  int mode = 1;
  int index = 0;
};

double ReadResponse(const ResponseSource& source, int type, int t, int location, int solverDepth,
                    ResponsePlace& place);

// (E / Eref)^(1/3), the stiffness ratio of the equivalent-thickness
// transformation; ratio 1 when the reference modulus is not positive.
double EquivalentFactor(double modulus, double referenceModulus);

}  // namespace velmo
