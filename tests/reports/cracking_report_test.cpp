/*
 * Tests the crack transfer functions, which turn damage into an average and a reliable cracking
 * estimate. It also tests PredictCracking, which reads a project's .fat file and writes one
 * monthly file per crack kind. Fixture builds a layer table of 4 in layers and writes a
 * two-location .fat file into a per-process scratch folder, which it deletes on destruction.
 * Inputs completes CrackingInputs for a new design with zeroed concrete data. The written files
 * are read back as lines and checked against the transfer functions called directly.
 */
#include "reports/cracking_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fourth coefficient acts as the cap: the tests below expect bottom-up cracking to approach
// 6000 and top-down cracking to approach 1000.
const velmo::CrackCoefficients kBottomUp{1.0, 1.0, 0.0, 6000.0};
const velmo::CrackCoefficients kTopDown{7.0, 3.5, 0.0, 1000.0};

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Returns the number after the first tab, which is the second column of a month row.
double Value(const std::string& line) { return std::stod(line.substr(line.find('\t') + 1)); }

// A project of `codes` layers (thickness 4 in each) with the sample's
// cracking calibration, and a .fat file of two locations in a scratch folder.
struct Fixture {
  fs::path dir;
  std::string base;
  velmo::ProjectLayerTable layers;
  Fixture(const std::vector<int>& codes, int designType,
          const std::vector<std::vector<double>>& monthlyDamage) {
    // The process id keeps parallel test processes apart. The folder is cleared first in case an
    // earlier run left files in it.
    dir = fs::temp_directory_path() / ("velmo_crack_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    base = (dir / "p").string();
    layers.designType = designType;
    layers.nLayers = static_cast<int>(codes.size());
    for (std::size_t j = 0; j < codes.size(); ++j) {
      // The table's layers start at index 1, so codes[0] goes to layer 1.
      layers.code[j + 1] = codes[j];
      layers.thickness[j + 1] = 4.0;
    }
    std::ofstream f(base + ".fat");
    // The depth count comes from the first month's row. An empty damage list writes 0 depths.
    const std::size_t nD = monthlyDamage.empty() ? 0 : monthlyDamage[0].size();
    f << nD << "\n";
    for (std::size_t d = 0; d < nD; ++d) f << d << "\t";
    // After the depth indices come the location count 2, two location lines "0 0" and "5 0", and
    // then the number of months.
    f << "\n2\n0\t0\n5\t0\n" << monthlyDamage.size() << "\n";
    for (const auto& month : monthlyDamage) {
      for (int l = 0; l < 2; ++l) {
        // Each month row lists every depth for location 0, then the same values halved for
        // location 1. Location 0 therefore always carries the larger damage.
        for (double v : month) f << v * (l == 0 ? 1.0 : 0.5) << "\t";
      }
      f << "\n";
    }
  }
  ~Fixture() { fs::remove_all(dir); }

  // The report's inputs for a new design without existing layers.
  velmo::CrackingInputs Inputs(double overlayThickness, const int* damageDepthSublayer,
                               const int* sublayerLayer) const {
    // These arrays are static so the pointers stored in the returned inputs stay valid after
    // Inputs returns.
    static const int pcc[12] = {};
    static const double zero[12] = {};
    velmo::CrackingInputs in;
    in.baseName = base;
    in.layers = layers;
    in.calibration.reflection = {1.0, 1.0, 1.0};
    in.calibration.topDown = kTopDown;
    in.calibration.bottomUp = kBottomUp;
    in.calibration.stabilized = {5.0, 1.0, 0.0, 100.0};
    in.overlayThickness = overlayThickness;
    in.damageDepthSublayer = damageDepthSublayer;
    in.sublayerLayer = sublayerLayer;
    in.pccType = pcc;
    in.pccFirstValue = zero;
    in.pccSecondValue = zero;
    return in;
  }
};

}  // namespace

TEST(CrackTransfer, RoundInputsAndLimits) {
  // Cracking of up to 6000 from one exp: a few roundings, far below 1e-9.
  constexpr double kSameFormula = 1e-9;
  // Damage 1e6 leaves the cap short by 6000 exp(-n log 1e8), below 1e-6 of it.
  constexpr double kNearTheCap = 1e-6;
  velmo::CrackEstimate e;
  // The arguments are damage, the result, reliability, coefficients and thickness. Damage 1 at
  // reliability 0.5 with 5 in gives 3000, which is half of the 6000 cap.
  velmo::FatigueCrackTransfer(1.0, e, 0.5, kBottomUp, 5.0);
  EXPECT_NEAR(e.average, 3000.0, kSameFormula);  // damage 1 gives half the cap
  // At reliability 0.5 the reliable value equals the average.
  EXPECT_EQ(e.reliable, e.average);
  velmo::FatigueCrackTransfer(0.0, e, 0.5, kBottomUp, 5.0);
  EXPECT_EQ(e.average, 0.0);
  velmo::FatigueCrackTransfer(1e6, e, 0.5, kBottomUp, 5.0);
  EXPECT_NEAR(e.average, 6000.0, 6000.0 * kNearTheCap);
  velmo::TopDownCrackTransfer(0.01, e, 0.5, kTopDown, 0.0);  // log10(1) = 0
  // With the log term at 0 the result reduces to 1000 / (1 + e^7), which is about 0.91.
  EXPECT_NEAR(e.average, 1000.0 / (1.0 + std::exp(7.0)), kSameFormula);
  velmo::CappedCrackTransfer(5.0, e, 0.5, {5.0, 1.0, 0.0, 100.0});
  const double capped = e.average;
  velmo::CappedCrackTransfer(2.0, e, 0.5, {5.0, 1.0, 0.0, 100.0});
  // Damage 2 and damage 5 give the same average, so within this range the capped transfer does not
  // depend on damage.
  EXPECT_EQ(capped, e.average);
}

TEST(CrackTransfer, ReflectionGrowsWithAgeAndNeedsTimeThroughTheOverlay) {
  const velmo::ReflectionCoefficients on{1.0, 1.0, 1.0}, off{0.0, 1.0, 1.0};
  velmo::CrackEstimate e;
  // A first coefficient of 0 turns reflection off: the average is 0 whatever the age.
  velmo::ReflectiveCrackTransfer(5.0, 4.0, e, 0.5, off);
  EXPECT_EQ(e.average, 0.0);
  velmo::ReflectiveCrackTransfer(1.0, 4.0, e, 0.5, on);  // 4 * 0.5 - 1 >= 1
  EXPECT_EQ(e.average, 0.0);
  EXPECT_EQ(e.reliable, 100.0);
  double previous = 0.0;
  for (double age = 1.5; age < 40.0; age += 1.0) {
    velmo::ReflectiveCrackTransfer(age, 4.0, e, 0.5, on);
    // Ages 1.5 to 39.5 in one-year steps: the average never falls and never exceeds 100.
    EXPECT_GE(e.average, previous);
    EXPECT_LE(e.average, 100.0);
    previous = e.average;
  }
  velmo::ReflectiveCrackTransfer(2000.0, 4.0, e, 0.9, on);
  EXPECT_EQ(e.variance, 1600.0);
  velmo::ReflectiveCrackTransfer(0.0, 0.0, e, 0.5, on);  // no overlay: reflected at once
  EXPECT_EQ(e.average, 100.0);
}

TEST(CrackingReport, NewDesignWritesMonthlyRowsAndZeroAsphaltReflection) {
  // Three damage depths in a structure asphalt, asphalt, granular base.
  Fixture fx({0, 0, 3}, 0, {{0.0, 0.0, 0.001}, {0.002, 0.0, 0.01}, {0.004, 0.001, 0.1}});
  // Depths 0 and 1 lie in sublayer 0 and depth 2 in sublayer 2. sublayerLayer maps sublayers 0 to
  // 3 onto layers 1, 1, 2 and 3.
  const int damageDepthSublayer[3] = {0, 0, 2};
  const int sublayerLayer[4] = {1, 1, 2, 3};
  velmo::PredictCracking(fx.Inputs(8.0, damageDepthSublayer, sublayerLayer));
  const auto top = Lines(fx.base + "_Top_Down_Crack.out");
  const auto bottom = Lines(fx.base + "_Bottom_Up_Crack.out");
  const auto ac = Lines(fx.base + "_AC_Refl_Crack_Crack.out");
  // Two header lines plus one row for each of the three months.
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top[0], "Longitudinal Cracking");
  EXPECT_EQ(top[1], "Month\tLength (ft/500 ft)");
  EXPECT_EQ(bottom[0], "Fatigue Cracking");
  EXPECT_EQ(bottom[1], "Month\tArea (ft2/500ft)");
  EXPECT_EQ(ac[1], "Month\tArea (%)");
  // Month 1 has zero damage at depth 0, so its top-down value is printed as exactly zero in
  // exponent form.
  EXPECT_EQ(top[2], "1\t0.000e+00");
  for (int m = 3; m < 5; ++m) {
    EXPECT_GE(Value(top[m]), Value(top[m - 1]));
    EXPECT_GE(Value(bottom[m]), Value(bottom[m - 1]));
  }
  // Both asphalt layers are new, so the AC reflection file holds 0 every month.
  for (int m = 2; m < 5; ++m) EXPECT_EQ(Value(ac[m]), 0.0);
  velmo::CrackEstimate e;
  // This is month 3's damage at depth 2 for location 0, the larger location, taken with the 8 in
  // overlay thickness.
  velmo::FatigueCrackTransfer(0.1, e, 0.5, kBottomUp, 8.0);
  constexpr double kPrinted = 1e-3;  // the file prints four significant digits
  EXPECT_NEAR(Value(bottom[4]), e.average, e.average * kPrinted);
  // Without a stabilized base or a concrete slab, neither of these reflection files is written.
  EXPECT_FALSE(fs::exists(fx.base + "_CTB_Refl_Crack_Crack.out"));
  EXPECT_FALSE(fs::exists(fx.base + "_PCC_Refl_Crack_Crack.out"));
}

TEST(CrackingReport, StabilizedBaseGetsItsOwnReflectionFile) {
  // Cracks need a year to grow through 4 in of asphalt: run two years.
  std::vector<std::vector<double>> damage;
  // Damage at depth 2 rises by 0.05 each month, from 0.05 to 1.2.
  for (int m = 1; m <= 24; ++m) damage.push_back({0.0, 0.0, 0.05 * m});
  // Layer 2 has code 2, which makes it the stabilized base that gets the CTB file.
  Fixture fx({0, 2, 5}, 0, damage);
  const int damageDepthSublayer[3] = {0, 0, 1};
  const int sublayerLayer[3] = {1, 2, 3};
  velmo::PredictCracking(fx.Inputs(4.0, damageDepthSublayer, sublayerLayer));
  const auto ctb = Lines(fx.base + "_CTB_Refl_Crack_Crack.out");
  // Two header lines plus 24 monthly rows.
  ASSERT_EQ(ctb.size(), 26u);
  EXPECT_EQ(ctb[0], "CTB Reflective Cracking");
  EXPECT_EQ(Value(ctb[2]), 0.0);
  // Cracking that reflects through the overlay never shrinks from one month to the next.
  for (int m = 3; m < 26; ++m) EXPECT_GE(Value(ctb[m]), Value(ctb[m - 1]));
  EXPECT_GT(Value(ctb[25]), 0.0);
}
