// master: creep-compliance master curve, compliance fits, relaxation
// modulus, thermal stresses and thermal cracking of one asphalt mix.
//
// Usage: master [path of INPUTMC.PRM]   (default: INPUTMC.PRM in the current folder)
// Exit codes: 0 complete run; 1 a model check failed (MASTER~WARNING.LOG or
// KRESTAL~ERROR.LOG says why); 2 input or I/O error (message on stderr).
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "master/compliance_fits.h"
#include "master/creep_input.h"
#include "master/master_curve.h"
#include "master/relaxation.h"
#include "master/thermal_cracking.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Creates the file or empties it, so that no earlier run's content survives.
void CreateEmpty(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw platform::RunError(platform::ErrorKind::Io, path, 0, "cannot create the file");
}

int Run(const std::string& parameterPath) {
  const master::ParameterRecord parameters = master::ReadParameterFile(parameterPath);
  master::ValidateParameters(parameters, parameterPath);
  const master::RunFolder folder = master::MakeRunFolder(parameters.dataPath);
  const std::string dataPath = folder.PathOf(parameters.dataFileName);
  if (!platform::IsRegularFile(dataPath)) platform::RefuseInput(dataPath, 0, "the creep data file does not exist");
  // The thermal cracking inputs are read and checked before any file is written.
  const master::CrackingCase crackingCase = master::LoadCrackingCase(folder.prefix());

  CreateEmpty(folder.PathOf(master::kComplianceFileName));
  master::WarningLog log(folder.PathOf(master::kWarningLogName));

  master::CreepTest test = master::GETDATA(dataPath, parameters.pointCount(), parameters.analysisLevel);
  master::ValidateCreepTest(test, dataPath, log);

  const master::MasterCurve curve = master::MASTER(test, log, master::MakePowerFit(log));
  const master::ComplianceFitResult fits =
      master::FitComplianceModels(curve, parameters.analysisLevel, parameters.temperatures, folder, log);
  master::KRESTAL(fits.elementCount, fits.power.m, parameters.temperatures, fits.block, folder.text,
                  crackingCase);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string argument = argc > 1 ? argv[1] : "";
    const std::string parameterPath =
        IsBlank(argument) ? std::string(master::kParameterFileName) : platform::NativePath(argument);
    return Run(parameterPath);
  } catch (const platform::RunError& error) {
    std::cerr << "master: " << error.Describe() << std::endl;
    switch (error.kind()) {
      case platform::ErrorKind::ModelCheckFailed:
      case platform::ErrorKind::NumericalLimit:
        return 1;
      default:
        return 2;
    }
  } catch (const std::exception& error) {
    std::cerr << "master: " << error.what() << std::endl;
    return 2;
  }
}
