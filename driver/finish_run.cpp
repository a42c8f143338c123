// End of the run: the monthly result files, the strain-file notes, the
// damage-depth table and the cracking report.
#include "driver/analysis_run.h"
#include "driver/run_end.h"
#include "models/result_files.h"

namespace velmo {

void FinishRun(AnalysisRun& run) {
  loadinput& in = *run.input;
  const TrafficSetup& traffic = run.trafficSetup();
  const PavementStructure& a = run.analysisStructure;
  const int months = static_cast<int>(run.analysisLength);

  WriteMonthlyResults(run.BaseFile(".fat"), traffic.pointsPerPosition, depthSet,
                      traffic.evalPointSet, months, *run.acc);
  WritePermanentDeformation(run.BaseFile(".rut"), a, run.trafficMode(), traffic.evalPointSet,
                            months, traffic.pointsPerPosition, *run.acc);
  run.modulusLog.close();
  if (run.tensileStrainFile) {
    WriteTensileStrainNotes(run.tensileStrainFile, in.unitSystem, run.trafficMode());
    std::fclose(run.tensileStrainFile);
    run.tensileStrainFile = nullptr;
  }
  if (run.verticalStrainFile) {
    WriteVerticalStrainNotes(run.verticalStrainFile, in.unitSystem);
    std::fclose(run.verticalStrainFile);
    run.verticalStrainFile = nullptr;
  }
  int layerOfDepth[kMaxDamageDepths] = {};
  for (int j = 0; j < depthSet.nDamageDepths; ++j) {
    layerOfDepth[j] = a.sublayerLayer[depthSet.damageDepthSublayer[j]];
  }
  WriteFatigueInfo(run.BaseFile("_IRI_Fat_Info.txt"), depthSet.nDamageDepths, layerOfDepth,
                   a.layerType);
}

}  // namespace velmo
