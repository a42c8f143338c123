// Whole runs at the limits of the evaluation depths and of the solver's
// layer room: a mid-depth of exactly the near-surface tolerance, more than
// ten fatigue evaluation depths, a deep subgrade column on the stiff bottom
// layer, and a column too deep for the solver, refused before the run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/project_generator.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

class DepthLimitsRun : public ::testing::Test, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // A copy of examples/flexible analysed for one month, its climate nodes
  // 10..13 (the subgrade) and 1..3 (the wearing course) as given.
  fs::path Flexible(const std::string& as, const std::vector<std::string>& nodeRows) {
    const fs::path folder = CopySample("flexible", as);
    ShortenTo(folder, "flexible", "0.09");
    for (const std::string& row : nodeRows) {
      const int node = std::stoi(row.substr(0, row.find(',')));
      EditLine(folder / "flexible_space.dat", 2 + node, [&](const std::string&) { return row; });
    }
    return folder;
  }
  RunOutcome Run(const fs::path& folder, const std::string& name) {
    return RunVelmo(folder, name + ".qrn", scratch_);
  }
};

TEST_F(DepthLimitsRun, AMidDepthOfExactlyThreeTenthsOfAnInchIsReadAtItsOwnSolverDepth) {
  // A 0.6 in top node: its mid-depth 0.3 in is no near-surface interpolation
  // (that is for shallower ones) but a solver depth of its own. At 400 psi
  // the depth lies beyond a tenth of the contact radius (1.89 in).
  const fs::path folder = Flexible("top", {"1,1,0.6", "2,1,0.5", "3,1,0.4"});
  EditCsvField(folder / "flexible_GeneralOutput.csv", 1, 6, "400");
  const RunOutcome r = Run(folder, "flexible");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProjectFacts f = ReadFacts(folder, "flexible");
  const RutFile rut = CheckRutLayout(f);
  ASSERT_FALSE(rut.perLayer.empty());
  EXPECT_GT(rut.perLayer[0].at(0).at(0), 0.0) << "the wearing course ruts";
}

TEST_F(DepthLimitsRun, AnOverlayOnExistingAsphaltWithElevenFatigueNodesRunsToTheEnd) {
  // 4 in of overlay and 7 in of existing asphalt in 1 in nodes: the surface,
  // the top node's bottom and ten more bottoms, twelve damage depths.
  population::ProjectSpec p = population::Draw(population::Design::OverlayOnAsphalt, 7, 1);
  p.name = "overlay";
  p.trafficMode = 0;
  p.tirePressure = 120.0;
  p.tireLoad = 4500.0;
  p.layers = {{population::Material::OverlayAsphalt, 4.0, false},
              {population::Material::ExistingAsphalt, 7.0, true},
              {population::Material::GranularBase, 6.0, true},
              {population::Material::Subgrade, 96.0, true}};
  p.nodes.clear();
  for (int k = 0; k < 4; ++k) p.nodes.push_back({1, 1.0});
  for (int k = 0; k < 7; ++k) p.nodes.push_back({2, 1.0});
  p.nodes.insert(p.nodes.end(), {{3, 3.0}, {3, 3.0}, {4, 12.0}, {4, 24.0}, {4, 60.0}});
  p.subgradeColumn = 96.0;
  p.stiffBottom = false;
  const fs::path folder = population::WriteProject(p, SOURCE_ROOT "/examples", scratch_);
  const RunOutcome r = Run(folder, p.name);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProjectFacts f = ReadFacts(folder, p.name);
  const FatFile fat = CheckFatLayout(f);
  EXPECT_EQ(fat.depths, 12);
  for (const auto& row : fat.rows)
    for (double d : row) EXPECT_GE(d, 0.0);
}

TEST_F(DepthLimitsRun, ASubgradeColumnOfThreeHundredInchesOnTheStiffBottomRunsToTheEnd) {
  // 6 + 12 + 300 + 20 in of subgrade over the appended stiff layer: near
  // the surface the solver cuts the column into more than 35 layers.
  const fs::path folder =
      Flexible("deep", {"10,4,6.0", "11,4,12.0", "12,4,300.0", "13,4,20.0"});
  const RunOutcome r = Run(folder, "flexible");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RutFile rut = CheckRutLayout(ReadFacts(folder, "flexible"));
  EXPECT_EQ(rut.codes.back(), 1) << "the stiff bottom layer is appended";
}

TEST_F(DepthLimitsRun, AColumnTooDeepForTheSolverIsRefusedBeforeTheRunNamingTheClimateNodes) {
  const fs::path folder =
      Flexible("too_deep", {"10,4,6.0", "11,4,12.0", "12,4,900.0", "13,4,20.0"});
  std::set<std::string> before;
  for (const auto& e : fs::directory_iterator(folder)) before.insert(e.path().filename().string());
  const RunOutcome r = Run(folder, "flexible");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(r.err.rfind("Velmo: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("flexible_space.dat"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("layered elastic solution"), std::string::npos) << r.err;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(before.count(name) || name == "flexibleVersionVelmo.txt") << name << " was written";
  }
}

}  // namespace
