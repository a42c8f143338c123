#include "driver/velmo_run.h"

#include <iostream>
#include <memory>
#include <new>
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

// One line per result that could not be written. When memory has run out
// the line is streamed in parts as the failure holds it (no allocation).
void Report(const platform::ResultFailures& failures) {
  for (const platform::ResultFailure& failure : failures) {
    try {
      std::cerr << "Velmo: " << failure.Describe(kFileNaming) << '\n';
    } catch (const std::bad_alloc&) {
      std::cerr << "Velmo: " << failure.path << ": cannot be written: " << failure.reason << '\n';
    }
  }
}

void ReportVersionFile(const platform::ResultFailure& failure) {
  std::cerr << "Velmo: " << failure.path << ": the version file cannot be created: "
            << failure.reason << '\n';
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

void ReadRunInputs(const std::string& projectPath, RunInputs& inputs) {
  inputs.startup = Startup(projectPath);
  inputs.project = ReadProject(inputs.startup);
  inputs.startup.crackCoefficients = inputs.project->calibration.localBottomUp;
  inputs.projectSettings = SettingsOf(*inputs.project);
  auto icm = std::make_unique<ICM_Input>();
  auto traffic = std::make_unique<Traffic_Input>();
  inputs.startupInputs = ReadClimateAndTraffic(inputs.projectSettings, *icm, *traffic, std::cerr);
  inputs.icmInput = std::move(icm);
  inputs.trafficInput = std::move(traffic);
}

int RunVelmo(int argc, char** argv, platform::Console& console) {
  return RunVelmo(argc, argv, console, SolverOptions{});
}

namespace {

// The run of one project path; RunError ends it here with its exit code.
int RunProject(const char* projectArgument, platform::Console& console, const SolverOptions& solver,
               platform::ResultFailures& failures) {
  const std::string projectPath = projectArgument;
  std::string projectOfErrors;  // once the project path is taken
  try {
    SolverOptions options = solver;
    if (const std::optional<int> threads = ThreadSettingFromEnvironment()) {
      options.threads = *threads;
    }
    CheckProjectPath(projectPath);
    projectOfErrors = projectPath;
    console.WriteLine(projectPath);
    // Created before any input is read: a folder that is missing or cannot
    // be written ends the run here.
    const std::string pathWithoutExtension = platform::RemoveEveryQrn(projectPath);
    const std::unique_ptr<platform::ResultFile> version = PrepareVersionFile(pathWithoutExtension);
    if (const auto failure = version->failure()) {
      ReportVersionFile(*failure);
      return kExitVersionFile;
    }
    auto inputs = std::make_unique<RunInputs>();
    ReadRunInputs(projectPath, *inputs);
    CheckResultNames(*inputs);
    auto session = std::make_unique<RunSession>(options);
    const std::unique_ptr<const AnalysisSetup> setup = SetUpAnalysis(*inputs, *session);
    // The inputs are accepted: the first file of the run takes its name.
    if (!version->Commit()) {
      ReportVersionFile(*version->failure());
      return kExitVersionFile;
    }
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

}  // namespace

int RunVelmo(int argc, char** argv, platform::Console& console, const SolverOptions& solver) {
  // One project per run: a second argument (a shell pattern that matched
  // several projects) would otherwise be dropped without a word.
  if (argc != 2 || argv[1] == nullptr || argv[1][0] == '\0') {
    std::cerr << "usage: Velmo <project file .qrn>  (one project per run; for many, see "
                 "\"Many projects at once\" in README.md)\n";
    return kExitInputRefused;
  }
  platform::ResultFailures failures;
  try {
    return RunProject(argv[1], console, solver, failures);
  } catch (const std::bad_alloc&) {
    // Nothing here may allocate: the results already written are reported
    // as they stand, and those still under way were dropped on the way here.
    Report(failures);
    std::cerr << "Velmo: " << argv[1]
              << ": out of memory: the analysis needs more memory than the system gives it\n";
    return kExitOutOfMemory;
  }
}

}  // namespace velmo
