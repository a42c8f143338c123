#include "driver/velmo_run.h"

#include <iostream>
#include <memory>
#include <string>

#include "driver/analysis_run.h"
#include "driver/startup.h"
#include "models/cracking_report.h"
#include "platform/run_error.h"
#include "response/wheel_layout.h"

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

void RunCrackingReport(const AnalysisRun& run) {
  const loadinput& in = *run.input;
  CrackingInputs c;
  c.baseName = run.startup.baseName;
  c.overlayThickness = run.overlayThickness;
  c.firstExistingLayer = run.firstExistingLayer;
  c.damageDepthSublayer = depthSet.damageDepthSublayer;
  c.sublayerLayer = run.analysisStructure.sublayerLayer;
  c.pccType = in.rehab.pccType;
  c.pccFirstValue = in.rehab.pccFirstValue;
  c.pccSecondValue = in.rehab.pccSecondValue;
  c.depthOffset = run.depthOffset;
  PredictCracking(c);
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
    auto run = std::make_unique<AnalysisRun>();
    bool versionWritten = false;
    run->startup = Startup(projectPath, versionWritten);
    if (!versionWritten) return kExitVersionFile;

    std::unique_ptr<loadinput> input = ReadProject(run->startup);
    run->input = input.get();
    run->icm = &icmInput;
    run->traffic = &trafficInput;
    run->projectSettings = SettingsOf(*input);
    run->setup = ReadClimateAndTraffic(run->projectSettings, icmInput, trafficInput, std::cerr);

    SetUpAnalysis(*run);
    if (RunMonthlyLoop(*run, console) == LoopEnd::Cancelled) return kExitOk;
    FinishRun(*run);
    RunCrackingReport(*run);
    return kExitOk;
  } catch (const platform::RunError& error) {
    std::cerr << "Velmo: " << error.Describe() << '\n';
    return ExitCodeFor(error.kind());
  }
}

}  // namespace velmo
