// The step-by-step outputs of a whole run of the flexible sample, held to
// values: the layer modulus log against the climate records and the layer
// inputs it comes from, the strain tables against the modulus log and the
// analysis locations, and the first rows of each as this program computes
// them (the golden files hold neither).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "whole_run_support.h"

namespace {

using namespace whole_run;

// Quintile temperatures (deg F) and modulus factors of the climate nodes,
// by the label of a sub-period record ("09/2025 sub-period 1").
struct ClimateRecords {
  std::map<std::string, std::vector<std::vector<double>>> quintiles;  // per node: Q1..Q5
  std::map<std::string, std::vector<double>> factors;                 // per node
};

// "MM/YYYY sub-period s" of a record header line, or "" when the line is none.
std::string RecordLabel(const std::string& line) {
  const auto cut = line.find(" sub-period ");
  if (line.size() < 7 || line[2] != '/' || cut != 7) return "";
  const auto end = line.find(',', cut);
  return line.substr(0, end);
}

ClimateRecords ReadClimate(const ProjectFacts& f) {
  ClimateRecords c;
  const int nodes = f.climateNodes;
  const auto space = Lines(ReadText(f.file("_space.dat")));
  for (std::size_t i = 0; i < space.size(); ++i) {
    const std::string label = RecordLabel(space[i]);
    if (label.empty()) continue;
    auto& factors = c.factors[label];
    for (int n = 1; n <= nodes; ++n) factors.push_back(Number(Tokens(space.at(i + n), ",").at(1)));
  }
  const auto fatigue = Lines(ReadText(f.file("_fatigue.dat")));
  for (std::size_t i = 0; i < fatigue.size(); ++i) {
    const std::string label = RecordLabel(fatigue[i]);
    if (label.empty()) continue;
    auto& rows = c.quintiles[label];
    for (std::size_t j = i + 2; j < fatigue.size() && RecordLabel(fatigue[j]).empty(); ++j) {
      const auto t = Tokens(fatigue[j], ",");
      if (t.size() < 7) break;
      rows.push_back({Number(t[2]), Number(t[3]), Number(t[4]), Number(t[5]), Number(t[6])});
    }
  }
  return c;
}

// The climate record of an analysis step: the analysis month counted from
// the first analysis month of the project.
std::string StepLabel(const ProjectFacts& f, const ModulusLog::Step& step) {
  const int months = f.startYear * 12 + f.startMonth - 1 + step.month - 1;
  char label[40];
  std::snprintf(label, sizeof label, "%02d/%04d sub-period %d", months % 12 + 1, months / 12, step.subPeriod);
  return label;
}

class FlexibleStepLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = &SharedSampleRun("flexible");
    ASSERT_EQ(run_->run.exitCode, 0) << run_->run.err;
    log_ = ReadModulusLog(run_->facts.file("_modulus.tmp"));
    ASSERT_EQ(static_cast<int>(log_.steps.size()), run_->facts.steps);
  }
  const ProjectFacts& facts() const { return run_->facts; }

  const SharedRun* run_ = nullptr;
  ModulusLog log_;
};

// The sample's layers: 1 and 2 asphalt (layer 1 takes its Poisson ratio from
// its modulus with a = -1.63 and b = 3.845e-6, layer 2 has 0.35), 3 a
// granular base of 30,000 psi (Poisson 0.35) and 4 the subgrade of 12,000 psi
// (Poisson 0.40), both of input form 0: scaled by the node's modulus factor.
TEST_F(FlexibleStepLogs, ModulusLogFollowsTheClimateRecordsAndTheLayerInputs) {
  // The log prints the Poisson ratio to six digits (5e-7) and the modulus it
  // is computed from to six as well, which moves the ratio by up to 2e-6.
  constexpr double kPoissonTolerance = 5e-6;
  const ClimateRecords climate = ReadClimate(facts());
  int checkedSteps = 0;
  for (const auto& step : log_.steps) {
    const std::string label = StepLabel(facts(), step);
    const auto quintiles = climate.quintiles.find(label);
    const auto factors = climate.factors.find(label);
    ASSERT_NE(quintiles, climate.quintiles.end()) << label;
    ASSERT_NE(factors, climate.factors.end()) << label;
    for (std::size_t k = 0; k < log_.sublayers.size(); ++k) {
      const int layer = log_.sublayers[k].layer;
      const double E = log_.modulus(step, static_cast<int>(k));
      const double nu = log_.poisson(step, static_cast<int>(k));
      const std::string where = label + ", quintile " + std::to_string(step.quintile) + ", sublayer " +
                                std::to_string(k + 1);
      if (layer <= 2) {
        ASSERT_LT(k, quintiles->second.size());
        EXPECT_EQ(log_.temperature(step, static_cast<int>(k)), quintiles->second[k].at(step.quintile - 1)) << where;
        const double expectedPoisson = layer == 1 ? 0.15 + 0.35 / (1.0 + std::exp(-1.63 + 3.845e-6 * E)) : 0.35;
        EXPECT_NEAR(nu, expectedPoisson, kPoissonTolerance) << where;
      } else {
        const double input = layer == 3 ? 30000.0 : 12000.0;
        const double expected = input * factors->second.at(k);
        EXPECT_NEAR(E, expected, kLogRelativeTolerance * expected) << where;
        EXPECT_EQ(nu, layer == 3 ? 0.35 : 0.40) << where;
      }
    }
    ++checkedSteps;
  }
  EXPECT_EQ(checkedSteps, facts().steps);
}

// One row of a strain table.
struct StrainRow {
  int month = 0, subPeriod = 0, quintile = 0, axle = 0;
  double modulus = 0.0, loadLocation = 0.0, analysisLocation = 0.0, strain = 0.0;
};

std::vector<StrainRow> ReadStrainRows(const fs::path& path, bool withAnalysisLocation) {
  std::vector<StrainRow> rows;
  const auto lines = Lines(ReadText(path));
  for (std::size_t i = 2; i < lines.size() && lines[i] != "Notes:"; ++i) {
    const auto v = Numbers(lines[i]);
    const std::size_t expected = withAnalysisLocation ? 8 : 7;
    EXPECT_EQ(v.size(), expected) << path.filename() << " line " << i + 1;
    if (v.size() != expected) break;
    StrainRow r;
    r.month = static_cast<int>(v[0]);
    r.subPeriod = static_cast<int>(v[1]);
    r.quintile = static_cast<int>(v[2]);
    r.axle = static_cast<int>(v[3]);
    r.modulus = v[4];
    r.loadLocation = v[5];
    r.analysisLocation = withAnalysisLocation ? v[6] : 0.0;
    r.strain = v.back();
    rows.push_back(r);
  }
  return rows;
}

TEST_F(FlexibleStepLogs, StrainTableRowsMatchTheModulusLogAndTheAnalysisLocations) {
  const ProjectFacts& f = facts();
  ASSERT_TRUE(f.strainFiles);
  const auto tensile = ReadStrainRows(f.file("_TensStrain.txt"), true);
  const auto vertical = ReadStrainRows(f.file("_VertStrain.txt"), false);
  const std::size_t perStep = static_cast<std::size_t>(f.axleTypes) * f.loadLocations;
  ASSERT_EQ(tensile.size(), log_.steps.size() * perStep);
  ASSERT_EQ(vertical.size(), tensile.size());

  // The vertical strain is taken at the mid-depth of the sublayer that holds
  // the middle of the first layer (1.5 in thick: the second climate node).
  constexpr int kVerticalStrainSublayer = 1;
  // The analysis locations, as the .fat file lists them (x of each).
  std::vector<double> analysisX;
  const auto fat = Lines(ReadText(f.file(".fat")));
  for (int l = 0; l < f.locations(); ++l) analysisX.push_back(Number(Tokens(fat.at(3 + l)).at(0)));
  // Locations have one decimal in the table and four significant digits in
  // the .fat file (0.005 at most up to 99.99 in).
  constexpr double kLocationPrint = 0.05 + 0.005;

  for (std::size_t i = 0; i < tensile.size(); ++i) {
    const auto& step = log_.steps[i / perStep];
    const StrainRow& t = tensile[i];
    const StrainRow& v = vertical[i];
    const std::string where = "row " + std::to_string(i + 1);
    ASSERT_EQ(t.month, step.month) << where;
    ASSERT_EQ(t.subPeriod, step.subPeriod) << where;
    ASSERT_EQ(t.quintile, step.quintile) << where;
    ASSERT_EQ(t.axle, static_cast<int>(i % perStep) / f.loadLocations + 1) << where;
    ASSERT_EQ(v.month, t.month);
    ASSERT_EQ(v.axle, t.axle);
    const double top = log_.modulus(step, 0);
    EXPECT_NEAR(t.modulus, top, kPrintedRelativeTolerance * top) << where << ": the top sublayer's modulus";
    const double mid = log_.modulus(step, kVerticalStrainSublayer);
    EXPECT_NEAR(v.modulus, mid, kPrintedRelativeTolerance * mid) << where;
    EXPECT_EQ(v.loadLocation, t.loadLocation) << where;
    // The same 21 load locations in every block: the wheel path, then
    // offsets to either side in pairs.
    const std::size_t w = i % f.loadLocations;
    EXPECT_EQ(t.loadLocation, tensile[w].loadLocation) << where;
    if (w == 0) {
      EXPECT_EQ(t.loadLocation, 0.0);
    } else if (w % 2 == 0) {
      EXPECT_EQ(t.loadLocation, -tensile[i - 1].loadLocation) << where;
    }
    bool known = false;
    for (double x : analysisX) known = known || std::fabs(t.analysisLocation - x) <= kLocationPrint;
    EXPECT_TRUE(known) << where << ": analysis location " << t.analysisLocation;
  }
}

TEST_F(FlexibleStepLogs, FirstStepRowsKeepTheirValues) {
  // Month 1, sub-period 1, the coldest quintile: the first rows of the
  // tables and the modulus log as this program computes them.
  const auto tensile = Lines(ReadText(facts().file("_TensStrain.txt")));
  const auto vertical = Lines(ReadText(facts().file("_VertStrain.txt")));
  const auto modulus = Lines(ReadText(facts().file("_modulus.tmp")));
  ASSERT_GT(tensile.size(), 4u);
  ASSERT_GT(vertical.size(), 4u);
  ASSERT_GT(modulus.size(), 15u);
  EXPECT_EQ(tensile[2], "       1\t       1\t       1\t       1\t 2.477e+06\t   0.0      \t  33.5      \t-1.143e-05\t");
  EXPECT_EQ(tensile[3], "       1\t       1\t       1\t       1\t 2.477e+06\t -19.8      \t  13.5      \t-1.140e-05\t");
  EXPECT_EQ(vertical[2], "       1\t       1\t       1\t       1\t 2.222e+06\t   0.0      \t-1.612e-05\t");
  EXPECT_EQ(modulus[14],
            "1\t1\t1\t2.47735e+06\t0.15013\t107.05\t62.9\t2.22188e+06\t0.150348\t67.3912\t63\t2.0816e+06\t0.150596\t"
            "49.5586\t63\t1.82307e+06\t0.35\t35.8791\t63.1\t1.69726e+06\t0.35\t26.4142\t63.3\t1.60472e+06\t0.35\t"
            "20.993\t63.5\t1.51509e+06\t0.35\t16.8759\t63.8\t30000\t0.35\t30000\t0.35\t12000\t0.4\t12000\t0.4\t12000\t"
            "0.4\t12000\t0.4\t");
}

}  // namespace
