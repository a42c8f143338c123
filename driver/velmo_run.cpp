#include "driver/velmo_run.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "driver/analysis_run.h"
#include "driver/startup.h"
#include "driver/thread_setting.h"
#include "models/cracking_report.h"
#include "platform/paths.h"
#include "platform/result_file.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"
#include "response/solver_session.h"
#include "response/wheel_layout.h"

namespace velmo {

namespace {

int ExitCodeFor(platform::ErrorKind kind) {
  switch (kind) {
    case platform::ErrorKind::NumericalLimit:
      return kExitNumericalLimit;
    case platform::ErrorKind::Io:
      return kExitResultNotWritten;
    default:
      return kExitInputRefused;
  }
}

// Files in error lines go by their absolute path: a log of many runs, each
// started in its project's folder, shows which project a line is about.
constexpr platform::FileNaming kFileNaming = platform::AbsolutePathName;

// One line per result that could not be written.
void Report(const platform::ResultFailures& failures) {
  for (const platform::ResultFailure& failure : failures) {
    std::cerr << "Velmo: " << failure.Describe(kFileNaming) << '\n';
  }
}

// The cracking report reads the fatigue results from the text the run wrote
// (in memory), whether or not the .fat file itself could be written.
void RunCrackingReport(const RunInputs& inputs, const AnalysisSetup& setup,
                       std::string fatigueResults, platform::ResultFailures& failures) {
  const loadinput& in = *inputs.project;
  CrackingInputs c;
  c.baseName = inputs.startup.baseName;
  c.layers = in.layerTable;
  c.calibration = in.calibration.crack;
  c.concreteCracking = setup.concreteCracking;
  c.overlayThickness = setup.existing.overlayThickness;
  c.firstExistingLayer = setup.existing.firstExistingLayer;
  c.damageDepthSublayer = setup.depthSet.damageDepthSublayer;
  c.sublayerLayer = setup.structure.sublayerLayer;
  c.pccType = in.rehab.pccType;
  c.pccFirstValue = in.rehab.pccFirstValue;
  c.pccSecondValue = in.rehab.pccSecondValue;
  c.depthOffset = setup.existing.depthOffset;
  platform::TextReader fat =
      platform::TextReader::FromText(std::move(fatigueResults), inputs.BaseFile(".fat"));
  for (auto& failure : PredictCracking(c, std::move(fat))) failures.push_back(std::move(failure));
}

}  // namespace

bool ReadRunInputs(const std::string& projectPath, RunInputs& inputs) {
  bool versionWritten = false;
  inputs.startup = Startup(projectPath, versionWritten);
  if (!versionWritten) return false;
  inputs.project = ReadProject(inputs.startup);
  inputs.startup.crackCoefficients = inputs.project->calibration.localBottomUp;
  inputs.projectSettings = SettingsOf(*inputs.project);
  auto icm = std::make_unique<ICM_Input>();
  auto traffic = std::make_unique<Traffic_Input>();
  inputs.startupInputs = ReadClimateAndTraffic(inputs.projectSettings, *icm, *traffic, std::cerr);
  inputs.icmInput = std::move(icm);
  inputs.trafficInput = std::move(traffic);
  return true;
}

int RunVelmo(int argc, char** argv, platform::Console& console) {
  return RunVelmo(argc, argv, console, SolverOptions{});
}

int RunVelmo(int argc, char** argv, platform::Console& console, const SolverOptions& solver) {
  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') {
    std::cerr << "usage: Velmo <project file .qrn>\n";
    return kExitInputRefused;
  }
  const std::string projectPath = argv[1];
  platform::ResultFailures failures;
  std::string projectOfErrors;  // once the project path is taken
  try {
    SolverOptions options = solver;
    if (const std::optional<int> threads = ThreadSettingFromEnvironment()) {
      options.threads = *threads;
    }
    CheckProjectPath(projectPath);
    projectOfErrors = projectPath;
    console.WriteLine(projectPath);
    auto inputs = std::make_unique<RunInputs>();
    if (!ReadRunInputs(projectPath, *inputs)) return kExitVersionFile;

    CheckResultNames(*inputs);
    auto session = std::make_unique<RunSession>(options);
    const std::unique_ptr<const AnalysisSetup> setup = SetUpAnalysis(*inputs, *session);
    LoopFiles files;
    OpenLoopFiles(*inputs, *setup, files);
    RunAccumulators accumulators = StartAccumulators(*inputs, *setup);
    RemoveEarlierResults(*inputs, files);
    auto work = std::make_unique<StepWork>(*inputs, *setup);
    const LoopEnd end =
        RunMonthlyLoop(*inputs, *setup, *work, accumulators, files, *session, console);
    if (end == LoopEnd::Cancelled) return kExitOk;
    std::string fatigueResults = FinishRun(*inputs, *setup, accumulators, files, failures);
    RunCrackingReport(*inputs, *setup, std::move(fatigueResults), failures);
    Report(failures);
    return failures.empty() ? kExitOk : kExitResultNotWritten;
  } catch (const platform::RunError& error) {
    Report(failures);
    // An error of the run that knows no file is about the project as a whole.
    const platform::RunError named =
        error.file().empty() && !projectOfErrors.empty()
            ? platform::RunError(error.kind(), projectOfErrors, 0, error.what())
            : error;
    std::cerr << "Velmo: " << named.Describe(kFileNaming) << '\n';
    return ExitCodeFor(error.kind());
  }
}

}  // namespace velmo
