// End of the run: the monthly result files, the strain-file notes and the
// damage-depth table. Every result is written whole under a temporary name
// and renamed when complete; one that fails is reported and the others are
// still written.
#include <sstream>

#include "driver/analysis_run.h"
#include "driver/run_end.h"
#include "models/cracking_report.h"
#include "models/result_files.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace velmo {

namespace {

// The results the end of the run writes beside the cracking outputs.
constexpr const char* kEndOfRunResults[] = {".fat", ".rut", "_IRI_Fat_Info.txt"};
// The working logs written while the run goes on.
constexpr const char* kWorkingLogs[] = {"_modulus.tmp", "_TensStrain.txt", "_VertStrain.txt",
                                        "progress.tmp"};

void Keep(platform::ResultFailures& failures, std::optional<platform::ResultFailure> failure) {
  if (failure) failures.push_back(std::move(*failure));
}

// Appends the notes and closes a strain file that the loop kept open.
void CloseStrainFile(std::FILE*& file, const std::string& path, platform::ResultFailures& failures,
                     void (*writeNotes)(std::FILE*, int, int), int unitSystem, int trafficMode) {
  if (file == nullptr) return;
  writeNotes(file, unitSystem, trafficMode);
  Keep(failures, platform::CloseOutputStream(file, path));
  file = nullptr;
}

}  // namespace

void CheckResultNames(const RunInputs& inputs) {
  if (inputs.trafficMode() != 1) return;
  const ProjectSettings& project = inputs.projectSettings;
  auto refuseIfTaken = [&](const std::string& path) {
    if (platform::SameFile(project.trafficFileName, path)) {
      platform::RefuseInput(project.projectPath, project.trafficFileNameLine,
                            "the traffic file \"" + project.trafficFileName +
                                "\" is a file that the run writes: " + path);
    }
  };
  refuseIfTaken(VersionFilePath(inputs.startup.pathWithoutExtension));
  for (const char* suffix : kEndOfRunResults) refuseIfTaken(inputs.BaseFile(suffix));
  for (const char* suffix : kWorkingLogs) refuseIfTaken(inputs.BaseFile(suffix));
  for (const CrackingOutput& output : CrackingOutputs()) refuseIfTaken(inputs.BaseFile(output.suffix));
}

void RemoveEarlierResults(const RunInputs& inputs, const LoopFiles& files) {
  for (const char* suffix : kEndOfRunResults) platform::RemoveEarlierResult(inputs.BaseFile(suffix));
  for (const CrackingOutput& output : CrackingOutputs()) {
    platform::RemoveEarlierResult(inputs.BaseFile(output.suffix));
  }
  // The strain files of a run that has them on were created anew at set-up.
  if (!files.tensileStrainFile) platform::RemoveEarlierResult(inputs.BaseFile("_TensStrain.txt"));
  if (!files.verticalStrainFile) platform::RemoveEarlierResult(inputs.BaseFile("_VertStrain.txt"));
}

std::string FinishRun(const RunInputs& inputs, const AnalysisSetup& setup,
                      const RunAccumulators& accumulators, LoopFiles& files,
                      platform::ResultFailures& failures) {
  const loadinput& in = *inputs.project;
  const TrafficSetup& traffic = inputs.traffic();
  const MonthlyAccumulators& acc = *accumulators.monthly;
  const PavementStructure& a = setup.structure;  // the columns, which no step changes
  const DepthSet& depths = setup.depthSet;
  const int months = static_cast<int>(setup.analysisLength);
  const int mode = inputs.trafficMode();

  std::ostringstream fatigueResults;
  WriteMonthlyResults(fatigueResults, traffic.pointsPerPosition, depths, traffic.evalPointSet,
                      months, acc);
  std::string fatigueText = fatigueResults.str();
  Keep(failures, platform::WriteResultText(inputs.BaseFile(".fat"), fatigueText));
  Keep(failures, WritePermanentDeformation(inputs.BaseFile(".rut"), a, mode, traffic.evalPointSet,
                                           months, traffic.pointsPerPosition, acc));
  Keep(failures, files.modulusLog.Close());
  CloseStrainFile(files.tensileStrainFile, inputs.BaseFile("_TensStrain.txt"), failures,
                  WriteTensileStrainNotes, in.unitSystem, mode);
  CloseStrainFile(
      files.verticalStrainFile, inputs.BaseFile("_VertStrain.txt"), failures,
      [](std::FILE* f, int unitSystem, int) { WriteVerticalStrainNotes(f, unitSystem); },
      in.unitSystem, mode);
  int layerOfDepth[kMaxDamageDepths] = {};
  for (int j = 0; j < depths.nDamageDepths; ++j) {
    layerOfDepth[j] = a.sublayerLayer[depths.damageDepthSublayer[j]];
  }
  Keep(failures, WriteFatigueInfo(inputs.BaseFile("_IRI_Fat_Info.txt"), depths.nDamageDepths,
                                  layerOfDepth, a.layerType));
  return fatigueText;
}

}  // namespace velmo
