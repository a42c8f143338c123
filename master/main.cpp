// master: creep-compliance master curve, compliance fits, relaxation
// modulus, thermal stresses and thermal cracking of one asphalt mix.
//
// Usage: master [path of INPUTMC.PRM]   (default: INPUTMC.PRM in the current folder)
// Exit codes: 0 complete run; 1 a model check failed (MASTER~WARNING.LOG or
// KRESTAL~ERROR.LOG says why); 2 usage error, input error, a result file that
// could not be written (message on stderr: the file and the system's reason)
// or a run that ran out of memory.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "master/compliance_fits.h"
#include "master/creep_input.h"
#include "master/master_curve.h"
#include "master/relaxation.h"
#include "master/result_file.h"
#include "master/thermal_cracking.h"
#include "platform/console.h"
#include "platform/interrupt_cleanup.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

constexpr const char* kUsage =
    "usage: master [INPUTMC.PRM path]   (without one: INPUTMC.PRM of the current folder)";

// More than one argument (a shell glob that matched several files) or an
// option: the program takes one parameter file and no options ("./-x" names
// a file that starts with a dash).
bool IsUsageError(int argc, char** argv) {
  if (argc > 2) return true;
  return argc == 2 && argv[1][0] == '-';
}

// Every file the run reads and every result it writes: the names are
// checked before anything is created or emptied.
struct RunFiles {
  std::vector<master::NamedFile> inputs;
  std::vector<master::NamedFile> results;
};

RunFiles FilesOfRun(const std::string& parameterPath, const master::RunFolder& folder,
                    const std::string& dataPath, const master::CrackingCase& crackingCase) {
  const std::string prefix = folder.prefix();
  RunFiles files;
  files.inputs = {{"parameter file", parameterPath},
                  {"creep data file", dataPath},
                  {"cracking input file", prefix + "DATA.IN"},
                  {"hourly temperature file", prefix + crackingCase.input.temperatureFileName}};
  files.results = {{"compliance parameter file", folder.PathOf(master::kComplianceFileName)},
                   {"warning log", folder.PathOf(master::kWarningLogName)}};
  for (master::NamedFile& result : master::ModelStageResults(prefix, crackingCase.input)) {
    files.results.push_back(std::move(result));
  }
  return files;
}

int Run(const std::string& parameterPath, platform::ResultFailures& failures) {
  const master::ParameterRecord parameters = master::ReadParameterFile(parameterPath);
  master::ValidateParameters(parameters, parameterPath);
  const master::RunFolder folder = master::MakeRunFolder(parameters.dataPath);
  const std::string dataPath = folder.PathOf(parameters.dataFileName);
  if (!platform::IsRegularFile(dataPath)) {
    platform::RefuseInput(parameterPath, master::kDataFileNameLine, "the creep data file " + dataPath + " does not exist");
  }
  // Every input is read and every name checked before the first file is
  // created (a bad test duration creates the warning log); then the results
  // of an earlier run go.
  const master::CrackingCase crackingCase = master::LoadCrackingCase(folder.prefix());
  const RunFiles files = FilesOfRun(parameterPath, folder, dataPath, crackingCase);
  master::CheckResultNames(files.inputs, files.results);
  master::CheckTestDuration(parameters, parameterPath);
  master::CreepTest test = master::GETDATA(dataPath, parameters.pointCount(), parameters.analysisLevel);
  master::ValidateCreepTest(test, dataPath, folder.PathOf(master::kWarningLogName));
  master::RemoveEarlierResults(files.results);

  master::WarningLog log(folder.PathOf(master::kWarningLogName));
  const master::MasterCurve curve = master::MASTER(test, log, master::MakePowerFit(log));
  const master::ComplianceFitResult fits =
      master::FitComplianceModels(curve, parameters.analysisLevel, parameters.temperatures, folder, log);
  if (fits.complyInFailure) failures.push_back(*fits.complyInFailure);
  master::RunModelStage(fits.elementCount, fits.power.m, parameters.temperatures, fits.block,
                        folder.prefix(), crackingCase, failures);
  return failures.empty() ? 0 : 2;
}

// One line per result that could not be written.
void Report(const platform::ResultFailures& failures) {
  for (const platform::ResultFailure& failure : failures) {
    std::cerr << "master: " << failure.Describe() << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (IsUsageError(argc, argv)) {
    std::cerr << kUsage << std::endl;
    return 2;
  }
  platform::InstallInterruptCleanup();
  // A console message of the numerical routines must not end the run when
  // the output is a pipe that has closed.
  platform::KeepRunningWhenOutputCloses();
  platform::ResultFailures failures;
  try {
    const std::string argument = argc > 1 ? argv[1] : "";
    const std::string parameterPath =
        IsBlank(argument) ? std::string(master::kParameterFileName) : platform::NativePath(argument);
    const int code = Run(parameterPath, failures);
    Report(failures);
    return code;
  } catch (const platform::RunError& error) {
    Report(failures);
    std::cerr << "master: " << error.Describe() << std::endl;
    switch (error.kind()) {
      case platform::ErrorKind::ModelCheckFailed:
      case platform::ErrorKind::NumericalLimit:
        return 1;
      default:
        return 2;
    }
  } catch (const std::bad_alloc&) {
    Report(failures);
    std::cerr << "master: out of memory: the system refused the memory the run needs; "
                 "the results not written by then are missing"
              << std::endl;
    return 2;
  } catch (const std::exception& error) {
    Report(failures);
    std::cerr << "master: " << error.what() << std::endl;
    return 2;
  }
}
