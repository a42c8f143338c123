// Start-up after the project file is read: the climate reads (.tst when the
// project asks for it, _space.dat, _fatigue.dat), the climate-node types
// between them, the analysis start month and the traffic set-up of the two
// traffic modes with the lateral wander steps.
//
// Every refusal is a platform::RunError InputRefused naming file and line,
// thrown before any result file exists. Warnings (a project without any
// axle load) go to the stream the caller gives.
#pragma once

#include <iosfwd>
#include <string>

#include "driver/climate_input.h"
#include "driver/traffic_input.h"
#include "records/pavement_records.h"
#include "records/traffic_records.h"

namespace velmo {

class loadinput;

struct YearMonth {
  int year = 0;
  int month = 0;  // 1..12
};

// What these steps take from the project file.
struct ProjectSettings {
  std::string projectPath;  // names the project file in messages
  PavementStructure structure;
  ExistingPavementBlock options;  // trafficMode, vehicleSpeed, tstFlag
  YearMonth firstDate;   // first climate period
  YearMonth secondDate;  // construction: the asphalt ages from here
  YearMonth thirdDate;   // first analysis month
  float analysisLength = 0.0f;  // months, as the project file gives it
  std::string trafficFileName;  // traffic mode 1
  int trafficFileNameLine = 0;  // where the project file gives it
};

// The settings of a project as the project reader holds them.
ProjectSettings SettingsOf(const loadinput& input);

struct ClimateSetup {
  int asphaltNodeCount = 0;
  // Last node of a concrete slab; 0 means no concrete layer (a slab whose
  // only node is node 0 counts as none).
  int lastConcreteNode = 0;
};

// Node types from the nodes' input layers: the last node of a subgrade
// becomes SubgradeBottom; counts the asphalt nodes and finds the last
// concrete node.
ClimateSetup PrepareClimateNodes(ICM_Input& icm, const PavementStructure& structure);

// .tst (when tstFlag is 1), _space.dat, the node types, _fatigue.dat. A
// .tst that the project asks for but that cannot be read leaves the
// statistics zero, with a one-line warning to `warnings` (when given).
ClimateSetup ReadClimateInputs(ICM_Input& icm, const PavementStructure& structure, int tstFlag,
                               std::ostream* warnings = nullptr);

struct TrafficSetup {
  TrafficSummary trafficSummary;
  WheelLayout wheelLayout;
  EvalPointSet evalPointSet;
  int pointsPerPosition = 0;  // analysis locations: 10 (mode 0), 13 (mode 1)
  int highestAxleType = 0;
  int wheelCount = 0;         // wheels handed to the solver
  double axleSpacing[4] = {}; // by axle type; mode 1 only [0], the largest axle gap
  int startMonth = 0;         // calendar month of the first analysis month
  int monthsBeforeStart = 0;  // asphalt age at the first analysis month
  float analysisLength = 0.0f;  // months
  int wanderSteps = 0;        // 20 with lateral wander, else 0
};

// Months from the second project date to the third, 0 when negative.
int MonthsBeforeStart(YearMonth secondDate, YearMonth thirdDate);

// Climate period of the month before the first analysis month.
int StartPeriod(YearMonth firstDate, YearMonth thirdDate);

// Reads the traffic of the project's mode and completes the summary:
// mode 0 takes the contact area and radius from a 4500 lbf tire load, mode 1
// takes the tire layout and evaluation points of its file. Refuses another
// traffic mode, and in mode 0 a vehicle speed not above 0 mph.
TrafficSetup SetUpTraffic(Traffic_Input& traffic, const ProjectSettings& project,
                          std::ostream& warnings);

// Refuses a climate file whose periods do not reach the last analysis month.
void CheckClimateCoversAnalysis(const ICM_Input& icm, const ProjectSettings& project,
                                float analysisLength);

struct StartupInputs {
  ClimateSetup climate;
  TrafficSetup traffic;
};

// The whole of these steps, in order: names the climate and traffic files
// from the project path, reads the climate into icm and the traffic into
// traffic; the evaluation points of the run are those of the traffic set-up.
StartupInputs ReadClimateAndTraffic(const ProjectSettings& project, ICM_Input& icm,
                                    Traffic_Input& traffic, std::ostream& warnings);
StartupInputs ReadClimateAndTraffic(const loadinput& input, ICM_Input& icm,
                                    Traffic_Input& traffic, std::ostream& warnings);

}  // namespace velmo
