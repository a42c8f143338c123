// The checks of a whole project once its inputs are read, each with its
// message, throwing platform::RunError(InputRefused) naming the file and,
// where known, the line: the values that are well-formed but out of range,
// and what one file needs of another (calibration models of the layers
// present, master curves of the asphalt layers, the rehabilitation file of
// a rehabilitation project). The readers refuse what they can at the value
// itself (input_bounds.h); these run above them.
#pragma once

#include <memory>

#include "driver/climate_input.h"
#include "driver/project_input.h"
#include "driver/startup.h"
#include "records/pavement_records.h"

namespace velmo {

// The checks after reading.
void ValidateProject(const loadinput& input);

// The climate modulus factors of _space.dat where the analysis uses them:
// every node of an unbound layer whose modulus is given as one value (input
// form 0), and the node under the last one that gives the reference modulus
// of the equivalent depths. Each factor must be positive and make a modulus
// within its bound. `s` is the analysis structure with its sublayers built.
void CheckClimateModulusFactors(const PavementStructure& s, const ICM_Input& icm);

// Opens and reads the project of a run (after start-up) with its companion
// files, then ValidateProject. Refuses (RunError InputRefused) a project that
// is missing, unreadable, malformed or out of range.
std::unique_ptr<loadinput> ReadProject(const StartupState& state);

}  // namespace velmo
