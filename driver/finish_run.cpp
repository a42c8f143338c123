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

void CheckResultNames(const AnalysisRun& run) {
  if (run.trafficMode() != 1) return;
  const ProjectSettings& project = run.inputs.projectSettings;
  auto refuseIfTaken = [&](const std::string& path) {
    if (platform::SameFile(project.trafficFileName, path)) {
      platform::RefuseInput(project.projectPath, project.trafficFileNameLine,
                            "the traffic file \"" + project.trafficFileName +
                                "\" is a file that the run writes: " + path);
    }
  };
  for (const char* suffix : kEndOfRunResults) refuseIfTaken(run.BaseFile(suffix));
  for (const char* suffix : kWorkingLogs) refuseIfTaken(run.BaseFile(suffix));
  for (const CrackingOutput& output : CrackingOutputs()) refuseIfTaken(run.BaseFile(output.suffix));
}

void RemoveEarlierResults(const AnalysisRun& run) {
  for (const char* suffix : kEndOfRunResults) platform::RemoveEarlierResult(run.BaseFile(suffix));
  for (const CrackingOutput& output : CrackingOutputs()) {
    platform::RemoveEarlierResult(run.BaseFile(output.suffix));
  }
  // The strain files of a run that has them on were created anew at set-up.
  if (!run.inputs.startup.tensileStrainOutput) platform::RemoveEarlierResult(run.BaseFile("_TensStrain.txt"));
  if (!run.inputs.startup.verticalStrainOutput) platform::RemoveEarlierResult(run.BaseFile("_VertStrain.txt"));
}

std::string FinishRun(AnalysisRun& run, platform::ResultFailures& failures) {
  loadinput& in = *run.inputs.project;
  const TrafficSetup& traffic = run.trafficSetup();
  const PavementStructure& a = run.analysisStructure;
  const int months = static_cast<int>(run.analysisLength);

  std::ostringstream fatigueResults;
  WriteMonthlyResults(fatigueResults, traffic.pointsPerPosition, depthSet, traffic.evalPointSet,
                      months, *run.acc);
  std::string fatigueText = fatigueResults.str();
  Keep(failures, platform::WriteResultText(run.BaseFile(".fat"), fatigueText));
  Keep(failures, WritePermanentDeformation(run.BaseFile(".rut"), a, run.trafficMode(),
                                           traffic.evalPointSet, months,
                                           traffic.pointsPerPosition, *run.acc));
  Keep(failures, run.modulusLog.Close());
  CloseStrainFile(run.tensileStrainFile, run.BaseFile("_TensStrain.txt"), failures,
                  WriteTensileStrainNotes, in.unitSystem, run.trafficMode());
  CloseStrainFile(
      run.verticalStrainFile, run.BaseFile("_VertStrain.txt"), failures,
      [](std::FILE* f, int unitSystem, int) { WriteVerticalStrainNotes(f, unitSystem); },
      in.unitSystem, run.trafficMode());
  int layerOfDepth[kMaxDamageDepths] = {};
  for (int j = 0; j < depthSet.nDamageDepths; ++j) {
    layerOfDepth[j] = a.sublayerLayer[depthSet.damageDepthSublayer[j]];
  }
  Keep(failures, WriteFatigueInfo(run.BaseFile("_IRI_Fat_Info.txt"), depthSet.nDamageDepths,
                                  layerOfDepth, a.layerType));
  return fatigueText;
}

}  // namespace velmo
