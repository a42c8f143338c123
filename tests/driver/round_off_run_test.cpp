// Whole runs of projects whose layered elastic solution meets round-off
// grown across a deep subgrade column: a last climate node thicker than
// 24 in (no stiff layer goes under it) that does not merge with the column
// above it, so the semi-infinite bottom layer starts some 250 in down, and
// a subgrade of two thick layers, the upper slipping on the lower, on the
// stiff bottom layer. Each runs to the end with finite, lawful results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/project_generator.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;
using population::Material;

class RoundOffRun : public ::testing::Test, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // One asphalt layer in nodes of `asphalt` in on a subgrade layer in
  // nodes of `subgrade` in, graded as a climate model grades them; one
  // month of processed traffic at `pressure` psi.
  static population::ProjectSpec Project(const std::string& name, double pressure,
                                         const std::vector<double>& asphalt,
                                         const std::vector<double>& subgrade) {
    population::ProjectSpec p = population::Draw(population::Design::FullDepthAsphalt, 1, 1);
    p.name = name;
    p.trafficMode = 0;
    p.tirePressure = pressure;
    p.tireLoad = 4500.0;
    p.months = 1;
    p.strainOutputs = false;
    p.layers = {{Material::SurfaceAsphalt, 0.0, false}, {Material::Subgrade, 0.0, false}};
    p.nodes.clear();
    for (double node : asphalt) {
      p.nodes.push_back({1, node});
      p.layers[0].thickness += node;
    }
    for (double node : subgrade) {
      p.nodes.push_back({2, node});
      p.layers[1].thickness += node;
    }
    p.subgradeColumn = p.layers[1].thickness;
    p.stiffBottom = subgrade.back() <= 24.0;
    return p;
  }

  fs::path Write(const population::ProjectSpec& p) {
    return population::WriteProject(p, SOURCE_ROOT "/examples", scratch_ / "projects");
  }

  // Runs the project and checks the run ended well with lawful results.
  void ExpectRunsToTheEnd(const fs::path& folder, const std::string& name) {
    const RunOutcome r = RunVelmo(folder, name + ".qrn", scratch_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ProjectFacts f = ReadFacts(folder, name);
    CheckFatLayout(f);
    CheckRutLayout(f);
    ExpectLawfulResults(f);
  }
};

// The subgrade record's resilient modulus line (code 5, psi, a third value).
constexpr const char* kSubgradeModulusLine = "5 12000.0 8.0";

void WriteLinesTo(const fs::path& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteText(file, text);
}

// Replaces the `nth` (1-based) line equal to `from` in the file.
void ReplaceLine(const fs::path& file, const std::string& from, const std::string& to, int nth) {
  std::vector<std::string> lines = Lines(ReadText(file));
  int seen = 0;
  for (std::string& line : lines)
    if (line == from && ++seen == nth) line = to;
  ASSERT_GE(seen, nth) << from << " occurs " << seen << " times in " << file;
  WriteLinesTo(file, lines);
}

// 8 in of asphalt on 240 in of subgrade, in nodes from 6 to 54 in.
const std::vector<double> kAsphalt = {2.0, 6.0};
const std::vector<double> kColumn = {6.0, 12.0, 24.0, 48.0, 48.0, 48.0, 54.0};

TEST_F(RoundOffRun, ASecondSubgradeLayerOfOneDeepNodeUnderADeepColumnRunsToTheEnd) {
  // Then a second subgrade layer of one 36 in node at 15,000 psi: the
  // bottom layer starts 248 in down. The run stopped in its first step.
  population::ProjectSpec p = Project("second_layer", 120.0, kAsphalt, kColumn);
  p.layers.push_back({Material::Subgrade, 36.0, false});
  p.nodes.push_back({3, 36.0});
  p.subgradeColumn += 36.0;
  const fs::path folder = Write(p);
  ReplaceLine(folder / (p.name + ".qrn"), kSubgradeModulusLine, "5 15000.0 8.0", 2);
  ExpectRunsToTheEnd(folder, p.name);
}

TEST_F(RoundOffRun, AStifferLastNodeOfOneSubgradeLayerUnderADeepColumnRunsToTheEnd) {
  // One subgrade layer of 276 in whose last node, 36 in, has a modulus
  // factor 15 % above the nodes over it in every sub-period: it does not
  // merge with them, and the run stopped in its first step.
  std::vector<double> column = kColumn;
  column.push_back(36.0);
  const population::ProjectSpec p = Project("stiffer_node", 120.0, kAsphalt, column);
  const fs::path folder = Write(p);
  const int last = static_cast<int>(p.nodes.size());
  const fs::path space = folder / (p.name + "_space.dat");
  std::vector<std::string> lines = Lines(ReadText(space));
  // Past the node list, the lines "node,factor,moisture" of the last node.
  const std::string prefix = std::to_string(last) + ",";
  int raised = 0;
  for (std::size_t k = 2 + last; k < lines.size(); ++k) {
    const std::vector<std::string> f = Tokens(lines[k], ",");
    if (lines[k].rfind(prefix, 0) != 0 || f.size() != 3) continue;
    lines[k] = f[0] + "," + std::to_string(1.15 * Number(f[1])) + "," + f[2];
    ++raised;
  }
  ASSERT_GT(raised, 0);
  WriteLinesTo(space, lines);
  ExpectRunsToTheEnd(folder, p.name);
}

TEST_F(RoundOffRun, TwoThickSubgradeLayersTheUpperSlippingOnTheStiffBottomRunToTheEnd) {
  // 2.65 in of asphalt, 148 in of subgrade slipping on 148 in of a stiffer
  // one, whose last node of 12 in puts the stiff bottom layer under the
  // column; 66 psi tires (4.66 in contact radius). The subgrade rut at the
  // top of the lower layer came out three times too large with no word.
  population::ProjectSpec p = Project("slipping", 66.0, {2.65}, {6.0, 12.0, 24.0, 48.0, 58.0});
  p.layers.push_back({Material::Subgrade, 148.0, false});
  for (double node : {48.0, 48.0, 40.0, 12.0}) p.nodes.push_back({3, node});
  p.subgradeColumn += 148.0;
  p.stiffBottom = true;
  const fs::path folder = Write(p);
  const fs::path qrn = folder / (p.name + ".qrn");
  ReplaceLine(qrn, kSubgradeModulusLine, "5 21000.0 8.0", 2);
  // The interface under the upper subgrade layer carries no shear.
  std::vector<std::string> lines = Lines(ReadText(qrn));
  bool slipping = false;
  for (std::string& line : lines) {
    const std::vector<std::string> w = Tokens(line);
    if (w.size() == 6 && w[0] == "2" && w[4] == "148.00") {
      line = "2  " + w[1] + "  " + w[2] + "  0.0  " + w[4] + "  " + w[5];
      slipping = true;
    }
  }
  ASSERT_TRUE(slipping);
  WriteLinesTo(qrn, lines);
  ExpectRunsToTheEnd(folder, p.name);
}

}  // namespace
