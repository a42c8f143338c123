// The thermal cracking model stage of `master`: from the fitted compliance
// series to the relaxation modulus (relaxation.h), its file `MODULUS.OUT`,
// the version file and the error log, then the thermal stress and crack
// prediction (thermal_cracking.h) with that modulus.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "master/relaxation.h"
#include "master/result_file.h"
#include "master/thermal_cracking.h"
#include "platform/result_file.h"

namespace master {

// The thermal cracking model stage. `folder` is the folder prefix of the
// test data (the text up to its first run of ten blanks is used, so the
// 260-character folder text works as well); every file is prefix + name.
// `elementCount` is NE = p + 2, `parameterBlock` the 12 values s1, s2, D0,
// D1, log tau1, D2, log tau2, D3, log tau3, D4, log tau4, log etaV.
// Requires `COMPLY.IN`, reads `DATA.IN` and the hourly temperature file and
// refuses bad input (RunError InputRefused) before it creates any file; then
// runs RunModelStage. Returns the results that could not be written.
platform::ResultFailures KRESTAL(int elementCount, float m, const std::array<float, 3>& testTemperatures,
                                 const std::array<float, 12>& parameterBlock, const std::string& folder);

// The stage on a loaded cracking case, in the folder `prefix`: removes the
// results of an earlier run, then writes `VersionKrestal.txt`,
// `KRESTAL~ERROR.LOG` (empty on success), `MODULUS.OUT`, the cracking output
// and the unrelaxed-strain file, each whole or not at all; a file that
// cannot be written is added to `failures` and the others are still
// written. A failed model check throws RunError(ModelCheckFailed) after the
// error log is written, and leaves no result of an earlier run behind.
void RunModelStage(int elementCount, float m, const std::array<float, 3>& testTemperatures,
                   const std::array<float, 12>& parameterBlock, const std::string& prefix,
                   const CrackingCase& crackingCase, platform::ResultFailures& failures);

// The result files of the stage, for the name checks and the removal of an
// earlier run's results before a run.
std::vector<NamedFile> ModelStageResults(const std::string& prefix, const CrackingInput& input);

}  // namespace master
