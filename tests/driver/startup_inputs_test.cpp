/*
 * Tests the startup step that turns project settings plus the sample's climate and traffic files
 * into a TrafficSetup and StartupInputs. FlexibleProject builds by hand settings that match the
 * flexible sample, and each test alters them before calling SetUpTraffic (for either traffic mode)
 * or ReadClimateAndTraffic, which reads climate and then traffic. Warnings go to a stream the
 * tests inspect, and refused values arrive as a platform::RunError of kind InputRefused.
 */
#include "driver/startup_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "input_files_fixture.h"
#include "platform/run_error.h"

using namespace velmo;
using input_files::FreshDir;
using input_files::SampleDir;
using input_files::WriteFile;

namespace {

// Layers are indexed 1 to 4 here; the analysis length of 232 set below is not what SetUpTraffic
// returns, as the tests expect 240 for processed traffic and 24 for load-group traffic.
ProjectSettings FlexibleProject(int trafficMode) {
  ProjectSettings p;
  p.projectPath = SampleDir("flexible") + "flexible.qrn";
  p.structure.nInputLayers = 4;
  p.structure.layerType[1] = Asphalt;
  p.structure.layerType[2] = Asphalt;
  p.structure.layerType[3] = GranularBase;
  p.structure.layerType[4] = Subgrade;
  for (int i = 1; i <= 4; ++i) p.structure.unitWeightRatio[i] = 2.0;
  p.options.trafficMode = trafficMode;
  p.options.vehicleSpeed = 60.0;
  p.firstDate = {2025, 5};
  p.secondDate = {2025, 8};
  p.thirdDate = {2025, 9};
  p.analysisLength = 232.0f;
  p.trafficFileName = SampleDir("flexible_mode1") + "flexible_mode1_traffic.txt";
  return p;
}

}  // namespace

TEST(StartupInputs, ProcessedTrafficTakesTheReferenceTireAndTheDesignLife) {
  auto traffic = std::make_unique<Traffic_Input>();
  const ProjectSettings p = FlexibleProject(ProcessedTraffic);
  // The processed-traffic reader finds its files through the project path; the load-group test
  // skips this call because it reads trafficFileName instead.
  traffic->SetFileNames(p.projectPath);
  std::ostringstream warnings;
  const TrafficSetup t = SetUpTraffic(*traffic, p, warnings);

  EXPECT_EQ(t.trafficSummary.tireLoad, 4500.0);
  // Contact area is tire load over tire pressure: 4500 / 120 = 37.5 square inches.
  EXPECT_EQ(t.trafficSummary.contactArea, 4500.0 / 120.0);
  // pi a^2 = 4500 / 120: a circle of 37.5 square inches.
  constexpr double kSameFormula = 1e-10;  // sqrt(P / (pi p)) computed twice, about 3.5 in
  EXPECT_NEAR(t.trafficSummary.contactRadius, std::sqrt(37.5 / M_PI), kSameFormula);
  // The reader's own summary stays as read.
  EXPECT_EQ(traffic->summary.tireLoad, 0.0);
  EXPECT_EQ(t.pointsPerPosition, 10);
  // The geometry of the completed summary: the single axle's dual set at
  // -s/2 and +s/2, and all seven positions since quads are present.
  EXPECT_EQ(t.wheelLayout.block[0].x[0], -6.0);
  EXPECT_EQ(t.wheelLayout.block[0].x[1], 6.0);
  // 70 evaluation points are seven positions of ten points each.
  EXPECT_EQ(t.evalPointSet.nPoints, 70);
  EXPECT_EQ(t.highestAxleType, 3);
  EXPECT_EQ(t.wheelCount, 2);
  EXPECT_EQ(t.axleSpacing[0], 0.0);
  EXPECT_EQ(t.axleSpacing[1], 51.6);
  EXPECT_EQ(t.axleSpacing[2], 49.2);
  EXPECT_EQ(t.axleSpacing[3], 49.2);
  EXPECT_EQ(t.analysisLength, 240.0f);
  EXPECT_EQ(t.startMonth, 9);
  EXPECT_EQ(t.monthsBeforeStart, 1);
  EXPECT_EQ(t.wanderSteps, 20);
  EXPECT_TRUE(warnings.str().empty());
}

TEST(StartupInputs, LoadGroupTrafficTakesLayoutPointsAndDatesFromItsFile) {
  auto traffic = std::make_unique<Traffic_Input>();
  const ProjectSettings p = FlexibleProject(LoadGroupTraffic);
  std::ostringstream warnings;
  const TrafficSetup t = SetUpTraffic(*traffic, p, warnings);

  EXPECT_EQ(t.pointsPerPosition, 13);
  EXPECT_EQ(t.highestAxleType, 0);
  EXPECT_EQ(t.wheelCount, 4);
  EXPECT_EQ(t.axleSpacing[0], 51.6);
  EXPECT_EQ(t.startMonth, 9);
  EXPECT_EQ(t.analysisLength, 24.0f);
  EXPECT_EQ(t.trafficSummary.tireLoad, 4500.0);
  // Here the exact value 3.455 is the one given in the load-group file, while the processed case
  // computes about 3.455 from the load and pressure.
  EXPECT_EQ(t.trafficSummary.contactRadius, 3.455);
  EXPECT_EQ(t.wheelLayout.block[0].y[3], 51.6);
  // 26 points are two positions of the 13 points per position above.
  EXPECT_EQ(t.evalPointSet.nPoints, 26);
  EXPECT_EQ(t.wanderSteps, 20);
}

TEST(StartupInputs, MonthsBeforeStartAndStartPeriod) {
  EXPECT_EQ(MonthsBeforeStart({2010, 6}, {2010, 9}), 3);
  // The month count crosses a year end: November to February is 3.
  EXPECT_EQ(MonthsBeforeStart({2009, 11}, {2010, 2}), 3);
  EXPECT_EQ(MonthsBeforeStart({2010, 9}, {2010, 6}), 0);  // raised to 0
  // Two years and six months between the dates: 2 * 12 + 6 = 30.
  EXPECT_EQ(StartPeriod({2010, 1}, {2012, 7}), 30);
  EXPECT_EQ(StartPeriod({2010, 8}, {2010, 8}), 0);
}

TEST(StartupInputs, NoLoadAnywhereWarnsAndWanderZeroTakesNoSteps) {
  const auto dir = FreshDir("startup_noload");
  // Each axle file below gets 12 rows of a row number, a month 1 to 12 and 39 zero counts, so no
  // axle type carries any load.
  WriteFile(dir / "road_GeneralOutput.csv", "1,1,0,0,0,100,12,50,50,50\n0,0,0,0,0\n");
  std::string rows;
  for (int j = 0; j < 12; ++j) {
    rows += std::to_string(j + 1) + "," + std::to_string(j % 12 + 1);
    for (int b = 0; b < 39; ++b) rows += ",0";
    rows += "\n";
  }
  for (const char* s : {"_SingleAxleOutput.csv", "_TandemAxleOutput.csv", "_TridemAxleOutput.csv",
                        "_QuadAxleOutput.csv"}) {
    WriteFile(dir / ("road" + std::string(s)), rows);
  }
  ProjectSettings p = FlexibleProject(ProcessedTraffic);
  p.projectPath = (dir / "road.qrn").string();
  auto traffic = std::make_unique<Traffic_Input>();
  traffic->SetFileNames(p.projectPath);
  std::ostringstream warnings;
  const TrafficSetup t = SetUpTraffic(*traffic, p, warnings);
  EXPECT_EQ(t.highestAxleType, 0);
  EXPECT_EQ(t.wanderSteps, 0);
  // The warning names the general output file as the source of the all-zero traffic.
  EXPECT_NE(warnings.str().find("warning"), std::string::npos);
  EXPECT_NE(warnings.str().find("road_GeneralOutput.csv"), std::string::npos);
}

TEST(StartupInputs, WholeSampleProjectReadsClimateAndTrafficInOrder) {
  auto icm = std::make_unique<ICM_Input>();
  auto traffic = std::make_unique<Traffic_Input>();
  ProjectSettings p = FlexibleProject(ProcessedTraffic);
  // With this flag set the temperature statistics of the .tst file are read as well, which the
  // TstStatistics check below relies on.
  p.options.tstFlag = 1;
  std::ostringstream warnings;
  const StartupInputs in = ReadClimateAndTraffic(p, *icm, *traffic, warnings);
  EXPECT_EQ(in.climate.asphaltNodeCount, 7);
  EXPECT_EQ(icm->nodeLayerType[12], SubgradeBottom);
  // The sample climate holds 252 periods; the "climate too short" case below asks for 256 of them.
  EXPECT_EQ(icm->periodCount, 252);
  EXPECT_LT(icm->TstStatistics[0][0][0][0], 0.0);
  EXPECT_EQ(in.traffic.analysisLength, 240.0f);
}

TEST(StartupInputs, ProjectValuesThatCannotBeAnalysedAreRefused) {
  struct Case {
    const char* name;
    void (*change)(ProjectSettings&);
    const char* message;
  };
  const Case cases[] = {
      {"vehicle speed 0", [](ProjectSettings& p) { p.options.vehicleSpeed = 0.0; }, "vehicle speed"},
      {"negative vehicle speed", [](ProjectSettings& p) { p.options.vehicleSpeed = -5.0; },
       "vehicle speed"},
      {"traffic mode 2", [](ProjectSettings& p) { p.options.trafficMode = 2; }, "traffic mode 2"},
      {"analysis before the climate", [](ProjectSettings& p) { p.firstDate = {2025, 10}; },
       "before the first climate month"},
      {"climate too short", [](ProjectSettings& p) { p.thirdDate = {2026, 9}; },
       "the analysis needs 256"},
      {"missing traffic file", [](ProjectSettings& p) {
         // In traffic mode 1 the traffic is read from trafficFileName, so a name that does not
         // exist is refused when the file cannot be opened.
         p.options.trafficMode = 1;
         p.trafficFileName = "no_such_traffic.txt";
       }, "cannot be opened"},
  };
  for (const Case& c : cases) {
    auto icm = std::make_unique<ICM_Input>();
    auto traffic = std::make_unique<Traffic_Input>();
    ProjectSettings p = FlexibleProject(ProcessedTraffic);
    c.change(p);
    std::ostringstream warnings;
    // A call that returns is a failure; a RunError is checked for its kind and message, and any
    // other exception escapes and fails the test.
    try {
      ReadClimateAndTraffic(p, *icm, *traffic, warnings);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}
