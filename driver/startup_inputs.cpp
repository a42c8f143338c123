/*
 * Reads the climate and traffic inputs that follow the project file and turns them into the run's
 * set-up. ReadClimateAndTraffic fixes the order: file names first, then the climate reads with
 * node typing, then the traffic of the chosen mode, then the check that the climate periods cover
 * the analysis. That check comes last because traffic mode 1 replaces the analysis length. Every
 * refusal stops the run through platform::RefuseInput.
 */
#include "driver/startup_inputs.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "driver/project_input.h"
#include "platform/paths.h"
#include "platform/run_error.h"
#include "records/physical_constants.h"
#include "response/wheel_layout.h"

namespace velmo {

namespace {

constexpr int kWanderSteps = 20;

}  // namespace

ClimateSetup PrepareClimateNodes(ICM_Input& icm, const PavementStructure& structure) {
  ClimateSetup setup;
  for (int k = 0; k < icm.nodeCount; ++k) {
    // nodeLayer[k] indexes the structure's layer types, so each climate node takes the type of the
    // layer it lies in.
    icm.nodeLayerType[k] = structure.layerType[icm.nodeLayer[k]];
    // Asphalt nodes are counted before the last node is re-typed, so the renaming never changes
    // the count.
    if (icm.nodeLayerType[k] == Asphalt) ++setup.asphaltNodeCount;
    // Only the final node is re-typed, and only when it lies in subgrade. A last node in any other
    // layer keeps its type.
    if (k == icm.nodeCount - 1 && icm.nodeLayerType[k] == Subgrade) {
      icm.nodeLayerType[k] = SubgradeBottom;
    }
    // Later nodes overwrite earlier ones, so the highest concrete node index is kept. A slab at
    // node 0 alone leaves 0, the same value as no slab.
    if (icm.nodeLayerType[k] == ConcreteSlab) setup.lastConcreteNode = k;
  }
  return setup;
}

ClimateSetup ReadClimateInputs(ICM_Input& icm, const PavementStructure& structure, int tstFlag,
                               std::ostream* warnings) {
  // Short-circuiting means the .tst file is read only when the flag is 1, and the warning is
  // written only if that read fails and a stream was given.
  if (tstFlag == 1 && !icm.ReadTstFile() && warnings) {
    // The run goes on as before, but says what it leaves out.
    *warnings << "Velmo: warning: " << platform::PrintableText(platform::AbsolutePathName(icm.tstFileName()))
              << ": cannot be read, though the project file asks for it (the .tst flag of line "
                 "24 is 1); the run goes on without the hourly surface strains, so the asphalt "
                 "fatigue at the surface takes no thermal strain\n";
  }
  // The layer count is capped one below the slot count, so layerType[n] stays inside the array.
  const int n = std::min(structure.nInputLayers, kInputLayerSlots - 1);
  // A bedrock last layer is passed to the space reader as one layer to skip.
  const int skipLast = (n >= 1 && structure.layerType[n] == Bedrock) ? 1 : 0;
  icm.ReadSpaceFile(structure.unitWeightRatio, n, skipLast);
  // Node typing has to sit between the two reads, because the fatigue read needs the asphalt node
  // count it produces.
  const ClimateSetup setup = PrepareClimateNodes(icm, structure);
  icm.ReadFatigueFile(setup.asphaltNodeCount);
  return setup;
}

int MonthsBeforeStart(YearMonth secondDate, YearMonth thirdDate) {
  // Months from construction to the first analysis month. For example, 2010-06 to 2011-03 gives 12
  // - 6 + 3 = 9. An analysis that starts before construction is clamped to age 0.
  const int months = 12 * (thirdDate.year - secondDate.year) - secondDate.month + thirdDate.month;
  return months < 0 ? 0 : months;
}

int StartPeriod(YearMonth firstDate, YearMonth thirdDate) {
  // This value is not clamped. For example, climate from 2000-01 and analysis from 2000-03 gives
  // -1 + 3 = 2. A negative result is refused by CheckClimateCoversAnalysis.
  return 12 * (thirdDate.year - firstDate.year) - firstDate.month + thirdDate.month;
}

TrafficSetup SetUpTraffic(Traffic_Input& traffic, const ProjectSettings& project,
                          std::ostream& warnings) {
  TrafficSetup setup;
  // These defaults stand for mode 0, except analysisLength. Mode 1 replaces startMonth and
  // analysisLength with the values from its traffic file.
  setup.startMonth = project.thirdDate.month;
  setup.monthsBeforeStart = MonthsBeforeStart(project.secondDate, project.thirdDate);
  setup.analysisLength = project.analysisLength;

  switch (project.options.trafficMode) {
    case ProcessedTraffic: {
      // The aged asphalt modulus takes its loading frequency from the speed.
      if (!(project.options.vehicleSpeed > 0.0)) {
        std::ostringstream speed;
        speed << project.options.vehicleSpeed;
        platform::RefuseInput(project.projectPath, 0,
                              "vehicle speed " + speed.str() +
                                  " mph; it must be above 0 with processed traffic");
      }
      traffic.ReadProcessedTraffic();
      TrafficSummary s = traffic.summary;
      s.tireLoad = kReferenceTireLoad;
      // The contact area is load over pressure, and the radius is sqrt(area/π). For example, 4500
      // lbf at 100 psi gives 45 in² and a radius of about 3.785 in.
      s.contactArea = kReferenceTireLoad / s.tirePressure;
      s.contactRadius = std::sqrt(s.contactArea / kPi);
      setup.trafficSummary = s;
      setup.wheelLayout = WheelPositions(s);
      setup.evalPointSet = EvaluationPointOffsets(s);
      setup.pointsPerPosition = kProcessedTrafficPointsPerPosition;
      setup.highestAxleType = s.highestAxleType;
      setup.axleSpacing[0] = 0.0;
      setup.axleSpacing[1] = s.tandemSpacing;
      setup.axleSpacing[2] = s.tridemSpacing;
      setup.axleSpacing[3] = s.quadSpacing;
      // The single-axle tire count is halved with integer division. Mode 1 instead hands over the
      // full count of its tires.
      setup.wheelCount = s.tireCount[0] / 2;
      // ReadProcessedTraffic has already turned the design life into whole months, so this
      // replaces the project's length with the traffic file's length.
      setup.analysisLength = static_cast<float>(s.designLife);
      bool anyTraffic = false;
      // A project without any traffic is still analysed. It only warns.
      for (int t = 0; t < kAxleTypes; ++t) anyTraffic = anyTraffic || s.axlePresent[t] == 1;
      if (!anyTraffic) {
        warnings << "Velmo: warning: "
                 << platform::PrintableText(platform::AbsolutePathName(traffic.generalFileName()))
                 << ": no axle type carries any load; the run predicts no load damage\n";
      }
      break;
    }
    case LoadGroupTraffic: {
      if (!platform::IsRegularFile(project.trafficFileName)) {
        platform::RefuseInput(project.projectPath, project.trafficFileNameLine,
                              "traffic file \"" + project.trafficFileName +
                                  "\" cannot be opened (not a readable regular file; a relative "
                                  "name is taken from the current folder)");
      }
      traffic.ReadTrafficFile(project.trafficFileName);
      setup.trafficSummary = traffic.summary;
      // ReadTrafficFile sets nPoints to 13 × nPositions, so this division gives 13.
      setup.pointsPerPosition = traffic.evalPointSet.nPoints / traffic.evalPointSet.nPositions;
      // Mode 1 fills only slot 0, with the largest gap between its axle positions.
      setup.axleSpacing[0] = traffic.summary.largestAxleGap;
      setup.wheelLayout = traffic.wheelLayout;
      setup.startMonth = traffic.trafficStartMonth;
      setup.analysisLength = traffic.trafficMonths;
      // Mode 1 describes a single load group as axle type 0.
      setup.highestAxleType = 0;
      setup.evalPointSet = traffic.evalPointSet;
      setup.wheelCount = traffic.summary.tireCount[0];
      break;
    }
    // Any mode other than 0 or 1 stops here, so the wander line below runs only with a filled
    // set-up.
    default:
      platform::RefuseInput(project.projectPath, 0,
                            "traffic mode " + std::to_string(project.options.trafficMode) +
                                " is neither 0 (processed traffic) nor 1 (one load group)");
  }
  // A standard deviation of 0 means the wheels do not wander, so no wander steps are made.
  setup.wanderSteps = setup.trafficSummary.wanderStdDev > 0.0 ? kWanderSteps : 0;
  return setup;
}

void CheckClimateCoversAnalysis(const ICM_Input& icm, const ProjectSettings& project,
                                float analysisLength) {
  const int startPeriod = StartPeriod(project.firstDate, project.thirdDate);
  if (startPeriod < 0) {
    platform::RefuseInput(project.projectPath, 0,
                          "the first analysis month lies before the first climate month");
  }
  // A fractional length is truncated to whole months, and anything below 1 counts as 0 months.
  const int months = analysisLength >= 1.0f ? static_cast<int>(analysisLength) : 0;
  const int lastPeriod = startPeriod + months;
  // The last period must exist both in the climate file and in the fixed period slots. For
  // example, startPeriod 2 with 120 months needs 122 periods.
  if (lastPeriod > icm.periodCount || lastPeriod > kPeriodSlots - 1) {
    platform::RefuseInput(icm.spaceFileName(), icm.periodCountLine(),
                          "holds " + std::to_string(icm.periodCount) +
                              " climate periods; the analysis needs " + std::to_string(lastPeriod) +
                              " (" + std::to_string(startPeriod) + " before the first analysis month and " +
                              std::to_string(months) + " analysed)");
  }
}

ProjectSettings SettingsOf(const loadinput& input) {
  ProjectSettings p;
  p.projectPath = input.projectPath;
  p.structure = input.structure;
  p.options = input.existingBlock;
  p.firstDate = {input.firstDate.year, input.firstDate.month};
  p.secondDate = {input.secondDate.year, input.secondDate.month};
  p.thirdDate = {input.thirdDate.year, input.thirdDate.month};
  p.analysisLength = input.analysisLength;
  p.trafficFileName = input.trafficFileName;
  p.trafficFileNameLine = input.projectLines.trafficFileNameLine;
  return p;
}

StartupInputs ReadClimateAndTraffic(const loadinput& input, ICM_Input& icm, Traffic_Input& traffic,
                                    std::ostream& warnings) {
  // Converts the reader's fields and runs the same sequence.
  return ReadClimateAndTraffic(SettingsOf(input), icm, traffic, warnings);
}

StartupInputs ReadClimateAndTraffic(const ProjectSettings& project, ICM_Input& icm,
                                    Traffic_Input& traffic, std::ostream& warnings) {
  // Both readers take their file names from the project path before any file is opened.
  icm.SetFileNames(project.projectPath);
  traffic.SetFileNames(project.projectPath);
  StartupInputs inputs;
  inputs.climate = ReadClimateInputs(icm, project.structure, project.options.tstFlag, &warnings);
  inputs.traffic = SetUpTraffic(traffic, project, warnings);
  // This check runs after the traffic set-up, because mode 1 replaces the analysis length it
  // tests.
  CheckClimateCoversAnalysis(icm, project, inputs.traffic.analysisLength);
  return inputs;
}

}  // namespace velmo
