/*
 * Gives the damage evaluations access to a step's solver results. It finds the solver depth equal
 * to a damage depth, routes each read to the reader of the traffic mode, and supplies the
 * cube-root stiffness ratio used for equivalent thickness.
 */
#include "driver/step_responses.h"

#include <cmath>
#include <string>

#include "driver/run_state.h"
#include "platform/run_error.h"
#include "response/response_readers.h"

namespace velmo {

int SolverDepthIndex(const DepthSet& depths, double depth) {
  for (int c = 0; c < depths.nSolverDepths; ++c) {
    // Depths are compared for exact equality, so the depth asked for must be the very value stored
    // in the solver depth list.
    if (depths.solverDepths[c] == depth) return c;
  }
  throw platform::RunError(platform::ErrorKind::NumericalLimit, "", 0,
                           "internal error: no solver depth at " + std::to_string(depth) + " in");
}

ResponseSource StepResponses(const RunInputs& inputs, const RehabStrX& results) {
  return ResponseSource{&results, inputs.trafficMode(), inputs.traffic().evalPointSet.nPositions};
}

double ReadResponse(const ResponseSource& source, int type, int t, int location, int solverDepth,
                    ResponsePlace& place) {
  // Any mode other than 0 goes to the critical-position reader.
  if (source.trafficMode == 0) {
    return AxleGroupResponse(*source.results, type, t, location, solverDepth, place.selector);
  }
  return CriticalResponse(*source.results, type, location, solverDepth, source.nPositions,
                          place.mode, place.index);
}

double EquivalentFactor(double modulus, double referenceModulus) {
  // A NaN reference fails the `> 0` test, so it also gives ratio 1, as does an infinite one. For
  // example, a modulus eight times the reference gives a factor of 2.
  if (!(referenceModulus > 0.0) || !std::isfinite(referenceModulus)) return 1.0;
  return std::pow(modulus / referenceModulus, 0.3333333333333333);
}

}  // namespace velmo
