#include "driver/velmo_run.h"

#include <iostream>
#include <string>

#include "driver/project_input.h"
#include "driver/startup.h"
#include "driver/startup_inputs.h"
#include "platform/run_error.h"

namespace velmo {

namespace {

int ExitCodeFor(platform::ErrorKind kind) {
  switch (kind) {
    case platform::ErrorKind::NumericalLimit:
      return kExitNumericalLimit;
    default:
      return kExitInputRefused;
  }
}

}  // namespace

int RunVelmo(int argc, char** argv, platform::Console& console) {
  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') {
    std::cerr << "usage: Velmo <project file .qrn>\n";
    return kExitInputRefused;
  }
  const std::string projectPath = argv[1];
  try {
    CheckProjectPath(projectPath);
    console.WriteLine(projectPath);
    bool versionWritten = false;
    StartupState state = Startup(projectPath, versionWritten);
    if (!versionWritten) return kExitVersionFile;
    std::unique_ptr<loadinput> input = ReadProject(state);
    const StartupInputs inputs = ReadClimateAndTraffic(*input, icmInput, trafficInput, std::cerr);
    (void)inputs;
    (void)state;
    return kExitOk;
  } catch (const platform::RunError& error) {
    std::cerr << "Velmo: " << error.Describe() << '\n';
    return ExitCodeFor(error.kind());
  }
}

}  // namespace velmo
