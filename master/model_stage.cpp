/*
 * Runs the thermal cracking model stage in a test folder. KRESTAL first refuses bad input: a
 * missing COMPLY.IN, a case that fails to load, or a bad compliance series. Only then does
 * RunModelStage remove earlier results, write the version file, turn the series into a relaxation
 * modulus with DTOEX, and write the error log, the modulus file and the cracking outputs. A file
 * that cannot be written goes into `failures` and the run goes on. A failed model check writes the
 * collected records and rethrows.
 */
#include "master/model_stage.h"

#include "platform/fortran_format.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace master {

namespace {

// Refuses what the conversion cannot take, before any file is written.
void CheckComplianceSeries(int elementCount, const std::array<float, 3>& testTemperatures,
                           const std::string& complyPath) {
  // elementCount is the retardation element count plus two, so 4 is the smallest accepted value
  // and means 2 elements.
  if (elementCount < 4 || elementCount > 2 + kMaxRetardationElements) {
    throw platform::RunError(platform::ErrorKind::InputRefused, complyPath, 0,
                             "the compliance series must have 2 to 4 retardation elements");
  }
  // The program refuses them at the parameter file (ValidateParameters).
  for (std::size_t i = 1; i < testTemperatures.size(); ++i) {
    // The negated comparison also refuses equal temperatures and any NaN temperature.
    if (!(testTemperatures[i] > testTemperatures[i - 1])) {
      throw platform::RunError(platform::ErrorKind::InputRefused, "", 0,
                               "the test temperatures must be strictly ascending");
    }
  }
}

}  // namespace

std::vector<NamedFile> ModelStageResults(const std::string& prefix, const CrackingInput& input) {
  return {{"version file", prefix + "VersionKrestal.txt"},
          {"error log", prefix + "KRESTAL~ERROR.LOG"},
          {"relaxation modulus file", prefix + "MODULUS.OUT"},
          {"cracking output", prefix + input.crackOutputName},
          {"unrelaxed-strain output", prefix + input.strainOutputName}};
}

void RunModelStage(int elementCount, float m, const std::array<float, 3>& testTemperatures,
                   const std::array<float, 12>& parameterBlock, const std::string& prefix,
                   const CrackingCase& crackingCase, platform::ResultFailures& failures) {
  const std::string modulusPath = prefix + "MODULUS.OUT";
  const std::string errorLogPath = prefix + "KRESTAL~ERROR.LOG";
  // Repeated here because RunModelStage can be called without KRESTAL; it runs before
  // RemoveEarlierResults, so a refusal leaves earlier results in place.
  CheckComplianceSeries(elementCount, testTemperatures, prefix + "COMPLY.IN");

  // The results of an earlier run must not survive a failed one.
  RemoveEarlierResults(ModelStageResults(prefix, crackingCase.input));
  WriteResultFile(prefix + "VersionKrestal.txt",
                  platform::ListDirected("VERSION=3 DATE=4/24/2011 AUTHOR=ZEMKAR") + "\n" +
                      platform::ListDirected("VERSION3 DELTAK = BETA2*(KMAX-KMIN)") + "\n",
                  failures);

  // Collects the records DTOEX adds while it checks the model; they are written only when a model
  // check fails.
  ErrorLogRecords errorLog;
  RelaxationModulus relaxation;
  try {
    relaxation = DTOEX(elementCount, m, testTemperatures, parameterBlock, errorLog);
  } catch (const platform::RunError& error) {
    // Other error kinds propagate without an error log, after the earlier results are already
    // removed.
    if (error.kind() != platform::ErrorKind::ModelCheckFailed) throw;
    std::string text;
    for (const std::string& record : errorLog) text += record + "\n";
    WriteResultFile(errorLogPath, text, failures);
    // The rethrown error names the written error log file and keeps the original message.
    throw platform::RunError(platform::ErrorKind::ModelCheckFailed, errorLogPath, 0, error.what());
  }
  // On success the error log is written empty, so any earlier log does not survive.
  WriteResultFile(errorLogPath, "", failures);
  WriteResultFile(modulusPath, ModulusFileText(relaxation), failures);
  // Write failures from the cracking run join those of this stage.
  for (auto& failure : RunCracking(prefix, crackingCase, relaxation)) failures.push_back(failure);
}

platform::ResultFailures KRESTAL(int elementCount, float m, const std::array<float, 3>& testTemperatures,
                                 const std::array<float, 12>& parameterBlock, const std::string& folder) {
  const std::string prefix = FolderPrefix(folder);
  const std::string complyPath = prefix + "COMPLY.IN";
  // Every refusal before the first file of the stage is created.
  if (!platform::IsRegularFile(complyPath)) {
    throw platform::RunError(platform::ErrorKind::InputRefused, complyPath, 0, "cannot open the file");
  }
  const CrackingCase crackingCase = LoadCrackingCase(prefix);
  CheckComplianceSeries(elementCount, testTemperatures, complyPath);
  platform::ResultFailures failures;
  RunModelStage(elementCount, m, testTemperatures, parameterBlock, prefix, crackingCase, failures);
  return failures;
}

}  // namespace master
