// Whole runs that reach the model paths the sample projects leave out, each
// on a variant of a sample made by editing a copy of it, and checked by what
// the path must do rather than by stored values:
// - a stabilized base that takes real damage softens month by month;
// - an existing stabilized base gets its damage back-calculated from the
//   measured cracking: grown forward, that damage gives the cracking again;
// - monthly unbound moduli follow the calendar month across December;
// - the rutting calibrations of the third to fifth asphalt layers;
// - traffic mode 1 over a stabilized base and over an existing asphalt
//   layer (its damage depths take the single-depth evaluation);
// - a granular last sublayer (two-point integration without a subgrade);
// - a top sublayer thinner than the near-surface tolerance of 0.3 in (its
//   damage depth and its mid-depth are read on the line through the surface),
//   under a light load group and under processed traffic, where the line
//   is extrapolated past its second depth;
// - a month without traffic (the decay rate of the two-point integration
//   has no value then);
// - a wander too small to move the wheels (the month's loads shared out over
//   the wander offsets, none lost or counted twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "whole_run_support.h"

namespace {

using namespace whole_run;

// The stabilized base of the samples: intact modulus E0 and fully cracked
// modulus Emin, psi.
constexpr double kBaseModulus = 1500000.0;
constexpr double kBaseMinModulus = 100000.0;

// The stabilized layer's damage D from its modulus E: the inverse of
// E = Emin + (E0 - Emin) / (1 + exp(14 D - 4)).
double StabilizedDamageOfModulus(double e) {
  return (std::log((kBaseModulus - e) / (e - kBaseMinModulus)) + 4.0) / 14.0;
}

// Index of the first sublayer of a layer type in the modulus log; -1 if none.
int FirstSublayerOfType(const ModulusLog& log, int type) {
  for (std::size_t k = 0; k < log.sublayers.size(); ++k) {
    if (log.sublayers[k].type == type) return static_cast<int>(k);
  }
  return -1;
}

// The modulus of sublayer k at every step.
std::vector<double> ModulusSeries(const ModulusLog& log, int k) {
  std::vector<double> out;
  for (const auto& step : log.steps) out.push_back(log.modulus(step, k));
  return out;
}

// A stabilized base damaged by the run: its modulus starts at `first` and
// never rises; it must fall by at least `leastFall` of it.
void ExpectBaseSoftens(const ProjectFacts& f, double first, double leastFall) {
  const ModulusLog log = ReadModulusLog(f.file("_modulus.tmp"));
  const int k = FirstSublayerOfType(log, 2);
  ASSERT_GE(k, 0) << "no stabilized sublayer in the modulus log";
  const auto series = ModulusSeries(log, k);
  ASSERT_FALSE(series.empty());
  EXPECT_NEAR(series.front(), first, kLogRelativeTolerance * first) << "the base modulus of the first step";
  for (std::size_t i = 1; i < series.size(); ++i) {
    ASSERT_LE(series[i], series[i - 1]) << "the base modulus rises at step " << i + 1;
  }
  EXPECT_LT(series.back(), (1.0 - leastFall) * series.front()) << "the base barely softens";
}

// The intact modulus of the damage sigmoid (D = 0): 1.8 % of the way from
// E0 down to Emin.
double IntactBaseModulus() { return kBaseMinModulus + (kBaseModulus - kBaseMinModulus) / (1.0 + std::exp(-4.0)); }

// ------------------------------------------------------ the ctb_base sample

TEST(StabilizedBaseSample, BaseSoftensMonthByMonthAsItsFatigueDamageGrows) {
  const SharedRun& run = SharedSampleRun("ctb_base");
  ASSERT_EQ(run.run.exitCode, 0) << run.run.err;
  // 36 months under a tensile stress near 40 % of the modulus of rupture
  // take a third off the base modulus (to about 1.0e6 psi).
  constexpr double kLeastFall = 0.2;
  ExpectBaseSoftens(run.facts, IntactBaseModulus(), kLeastFall);

  // The base modulus follows the largest damage reached at any analysis
  // location; the .fat file holds the damage averaged over the wheel wander,
  // which cannot be larger. The damage depth of the base is the last one.
  const ModulusLog log = ReadModulusLog(run.facts.file("_modulus.tmp"));
  const double impliedDamage =
      StabilizedDamageOfModulus(log.modulus(log.steps.back(), FirstSublayerOfType(log, 2)));
  const FatFile fat = ReadFat(run.facts);
  ASSERT_FALSE(fat.rows.empty());
  double largest = 0.0;
  for (int l = 0; l < fat.locations; ++l) largest = std::max(largest, fat.rows.back()[l * fat.depths + fat.depths - 1]);
  constexpr double kRealDamage = 0.05;  // the sample's base reaches 0.12; 5e-113 before it took damage
  EXPECT_GT(largest, kRealDamage) << "the base takes real damage";
  EXPECT_GE(impliedDamage, largest * (1.0 - kPrintedRelativeTolerance));
}

// ------------------------------------------------------ variants of samples

class VariantRun : public ::testing::Test, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // Replaces the one occurrence of `from` in a file of the copy.
  static void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadText(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file.filename() << ": \"" << from << "\" not found";
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << file.filename() << ": \"" << from << "\" twice";
    text.replace(at, from.size(), to);
    WriteText(file, text);
  }

  // Runs the project `name` of a copy; its facts when it ended normally.
  ProjectFacts Run(const fs::path& folder, const std::string& name) {
    const fs::path logs = folder.string() + "_logs";
    fs::create_directories(logs);
    const RunOutcome r = RunVelmo(folder, name + ".qrn", logs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadFacts(folder, name);
  }

  // Traffic mode 1: one load group (the tandem dual-tire group of
  // flexible_mode1) from `first` to `last` (MM/DD/YYYY).
  void ToLoadGroupTraffic(const fs::path& folder, const std::string& name, const std::string& speedLine,
                          const std::string& first, const std::string& last) {
    std::string traffic = ReadText(fs::path(SOURCE_ROOT) / "examples/flexible_mode1/flexible_mode1_traffic.txt");
    const auto lines = Lines(traffic);
    traffic.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      traffic += (i == 3 ? first : i == 4 ? last : lines[i]) + "\n";
    }
    WriteText(folder / "load_group.txt", traffic);
    Replace(folder / (name + ".qrn"), "\n0\n" + speedLine + "\n", "\n1\nload_group.txt\n");
  }
};

// An existing stabilized base under existing, cracked asphalt: the
// rehab_overlay sample with its granular base made a cement-treated base
// whose condition is given by the measured cracking (15 % of the lane).
fs::path ExistingStabilizedBase(const fs::path& folder) {
  const fs::path qrn = folder / "rehab_overlay.qrn";
  std::string text = ReadText(qrn);
  const std::string granularRecord =
      "\n3\n1 0\n5 28000.0 38.0\n6.0 0.5 0.0 0.35\n1 0 1\n2.0 25.0 1\n0.075 6.0 1\n3.0 0.0 0\n5.0 10.0 0\n"
      "128.0 0.0\n100.0 100.0 100.0 95.0 80.0 70.0 55.0 45.0 35.0 20.0 12.0 6.0\n";
  const std::string stabilizedRecord =
      "\n3\n1\n5.0 0.0 0.0 0.0\n145.0 0.0\n1500000.0 0.0 0.0 0.0\n0.20 0.0\n100000.0 0.0\n150.0 0.0 0.0 0.0\n";
  const auto at = text.find(granularRecord);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return folder;
  text.replace(at, granularRecord.size(), stabilizedRecord);
  const std::string listEntry = "3  3  2  1.0  10.0  0.0";
  text.replace(text.find(listEntry), listEntry.size(), "3  2  4  1.0  10.0  0.0");
  WriteText(qrn, text);
  // Condition form 2 (measured cracking, the project's one value), no
  // overlay allowance.
  const fs::path rehab = folder / "rehab_overlay_Rehab_Info.dat";
  std::string info = ReadText(rehab);
  const std::string measured = "1 2 24500.0 0.90 26800.0 0.90 0.05";
  info.replace(info.find(measured), measured.size(), "2 0");
  WriteText(rehab, info);
  return folder;
}

// The bottom-up cracking of asphalt h in thick at damage D (C1 = C2 = 1,
// C4 = 6000), written out from the transfer function.
double BottomUpCracking(double D, double h) {
  const double c2 = -2.40874 - 39.748 * std::pow(1.0 + h, -2.856);
  return 6000.0 / (1.0 + std::exp(-2.0 * c2 + c2 * std::log10(100.0 * D)));
}

// Cracking that reached the surface after m months if the layer's damage
// grew evenly to D: the cracking added in month i reflects through the
// overlay of H in for the m - i months left, plus 0.001 a month.
double ReflectedCracking(double D, int m, double H, double h) {
  double sum = 0.0;
  double before = 0.0;
  for (int i = 1; i <= m; ++i) {
    const double now = BottomUpCracking(D * i / m, h);
    const double slope = -0.688584 - 3.373018 * std::pow(H, -0.915469);
    const double reflected = i == m ? 0.0 : 1.0 / (1.0 + std::exp(3.5 + 0.75 * H + slope * (m - i) / 12.0));
    sum += (now - before) * reflected + 0.001;
    before = now;
  }
  return sum;
}

// The existing damage of the base, read back from the first step's base
// modulus (which carries it twice: once as the layer's existing damage and
// once as the start of the largest damage of the run), grown forward, gives
// the measured cracking within the back-calculation's 1 %.
void ExpectExistingBaseDamageGrowsIntoTheMeasuredCracking(const ProjectFacts& f) {
  const ModulusLog log = ReadModulusLog(f.file("_modulus.tmp"));
  const int k = FirstSublayerOfType(log, 2);
  ASSERT_GE(k, 0);
  ASSERT_FALSE(log.steps.empty());
  const double existing = StabilizedDamageOfModulus(log.modulus(log.steps.front(), k)) / 2.0;
  ASSERT_GT(existing, 0.0);
  // 15 % measured cracking is 900 on the scale of 6000; the base is 215
  // months old under 2.0 in of new asphalt (the overlay) and 5.0 in of
  // existing asphalt (the cracked thickness).
  constexpr double kMeasured = 15.0 * 60.0;
  constexpr double kStoppingRule = 0.01;
  EXPECT_NEAR(ReflectedCracking(existing, 215, 2.0, 5.0), kMeasured, kStoppingRule * kMeasured)
      << "existing damage " << existing;
}

TEST_F(VariantRun, ExistingStabilizedBaseTakesTheDamageThatGrowsIntoItsMeasuredCracking) {
  const fs::path folder = ExistingStabilizedBase(CopySample("rehab_overlay", "existing_base"));
  ShortenTo(folder, "rehab_overlay", "1");
  const ProjectFacts f = Run(folder, "rehab_overlay");
  ExpectExistingBaseDamageGrowsIntoTheMeasuredCracking(f);
  ExpectLawfulResults(f);
}

TEST_F(VariantRun, ExistingStabilizedBaseOneMonthOlderThanTheAsphaltAboveIsNotTakenAsDestroyed) {
  // The set-up counts an existing layer's age from the layer above it: a base
  // 216 months old under asphalt of 215 has one month of its own, and the
  // cracking of its last month has not reflected through anything yet. The
  // measured cracking (900 on the scale of 6000) is then the base's own: the
  // damage of the inverse transfer function for the 5.0 in of cracked
  // asphalt, not the 1000 of a layer destroyed.
  const fs::path folder = ExistingStabilizedBase(CopySample("rehab_overlay", "older_base"));
  Replace(folder / "rehab_overlay_Rehab_Info.dat", "3 215.0", "3 216.0");
  ShortenTo(folder, "rehab_overlay", "1");
  const ProjectFacts f = Run(folder, "rehab_overlay");
  const ModulusLog log = ReadModulusLog(f.file("_modulus.tmp"));
  const int k = FirstSublayerOfType(log, 2);
  ASSERT_GE(k, 0);
  ASSERT_FALSE(log.steps.empty());
  const double first = log.modulus(log.steps.front(), k);
  EXPECT_GT(first, 2.0 * kBaseMinModulus) << "the base starts near its fully cracked modulus";
  const double c2 = -2.40874 - 39.748 * std::pow(1.0 + 5.0, -2.856);
  const double direct = std::pow(10.0, (std::log(6000.0 / 900.0 - 1.0) + 2.0 * c2) / c2) / 100.0;
  // The damage read back through the modulus sigmoid from a six-digit log.
  constexpr double kReadBack = 1e-4;
  EXPECT_NEAR(StabilizedDamageOfModulus(first) / 2.0, direct, kReadBack);
  ExpectLawfulResults(f);
}

TEST_F(VariantRun, LoadGroupOverExistingAsphaltAndAnExistingStabilizedBase) {
  // Traffic mode 1: the damage depths in the existing layers take the
  // single-depth evaluation of their own mode.
  const fs::path folder = ExistingStabilizedBase(CopySample("rehab_overlay", "load_group"));
  ToLoadGroupTraffic(folder, "rehab_overlay", "55.0       operational speed, mph", "06/01/2026", "05/01/2027");
  const ProjectFacts f = Run(folder, "rehab_overlay");
  ASSERT_EQ(f.trafficMode, 1);
  ASSERT_EQ(f.months, 12);
  ExpectExistingBaseDamageGrowsIntoTheMeasuredCracking(f);
  ExpectLawfulResults(f);
  // The damage of the existing asphalt's depths, as any depth's, comes from
  // the step's responses: non-zero under the load group.
  const FatFile fat = ReadFat(f);
  ASSERT_FALSE(fat.rows.empty());
  double largest = 0.0;
  for (double v : fat.rows.back()) largest = std::max(largest, v);
  EXPECT_GT(largest, 0.0);
}

TEST_F(VariantRun, LoadGroupOverANewStabilizedBaseSoftensIt) {
  const fs::path folder = CopySample("ctb_base", "load_group");
  ToLoadGroupTraffic(folder, "ctb_base", "45.0       operational speed, mph", "09/01/2025", "08/01/2026");
  const ProjectFacts f = Run(folder, "ctb_base");
  ASSERT_EQ(f.trafficMode, 1);
  // One load group of 2600 passes a month takes 0.6 % off the base modulus
  // in the year; an undamaged base would keep it.
  constexpr double kLeastFall = 0.003;
  ExpectBaseSoftens(f, IntactBaseModulus(), kLeastFall);
  ExpectLawfulResults(f);
}

TEST_F(VariantRun, StabilizedBaseFailedByItsFirstLoadsCarriesTheLargestDamageToTheCrackingReport) {
  // A modulus of rupture of 1 psi: under the wheels the base's fatigue life
  // is too short to represent and its damage is the largest double, beside
  // finite damages further out. The wander average between them, the sums
  // and the printed .fat must keep it a number the cracking report reads.
  const fs::path folder = CopySample("ctb_base", "rupture");
  Replace(folder / "ctb_base.qrn", "\n150.0 0.0 0.0 0.0\n", "\n1.0 0.0 0.0 0.0\n");
  ShortenTo(folder, "ctb_base", "1");
  const ProjectFacts f = Run(folder, "ctb_base");
  ASSERT_EQ(f.months, 12);
  ExpectNoNonFiniteText(folder, WrittenFiles(folder, "ctb_base"));
  const FatFile fat = CheckFatLayout(f);
  ASSERT_EQ(fat.rows.size(), 12u);
  // The base's depth is the last; location 0 lies under the wheels.
  for (const auto& month : fat.rows) EXPECT_EQ(month.at(fat.depths - 1), 1.797e308);
  // The cracking report read it back and wrote its outputs (in the first
  // year no crack of the base has reflected through the 4 in of asphalt).
  EXPECT_EQ(CheckCrackLayout(f, kCtbReflective).size(), 12u);
  ExpectLawfulResults(f);
}

TEST_F(VariantRun, AgedAsphaltAtACoolSiteIsNeverStifferInAWarmerQuintile) {
  // The flexible sample at a site of mean annual air temperature 49.6 F, a
  // binder of A 11.0774 and VTS -3.6571 and a first asphalt node split into
  // 0.25 + 0.25 in, for two years. The surface aging law softens this binder
  // and the depth law took the aged viscosity of the top sublayer (0.125 in)
  // to a small positive value in some quintiles and below zero (replaced by
  // the unaged one) in warmer ones: 227 ksi at 66.8 F and 1,802 ksi at
  // 72.5 F in the same sub-period. Aged binder is never softer than the
  // original; the run says once that it kept the unaged one.
  const fs::path folder = CopySample("flexible", "cool_site");
  ShortenTo(folder, "flexible", "2");
  Replace(folder / "flexible_fatigue.dat", "\n51.6,Mean annual air temperature (F)", "\n49.6,Mean annual air temperature (F)");
  for (const char* layer : {"2.85 3.80 -1.15 0.52 1.255882 1.0 0.0 ", "2.90 3.75 -1.10 0.50 1.255882 1.0 0.0 "}) {
    Replace(folder / "flexible.qrn", std::string(layer) + "10.9800 -3.6800", std::string(layer) + "11.0774 -3.6571");
  }
  Replace(folder / "flexible_space.dat", "1,1,0.5\n2,1,0.5\n3,1,0.5\n", "1,1,0.25\n2,1,0.25\n3,1,1.0\n");
  const fs::path logs = scratch_ / "cool_site_logs";
  fs::create_directories(logs);
  const RunOutcome r = RunVelmo(folder, "flexible.qrn", logs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "Velmo: warning: the field aging law gives a binder softer than the unaged one (mean annual air "
            "temperature 49.6 F); the unaged viscosity is used there\n");
  const ProjectFacts f = ReadFacts(folder, "flexible");
  ASSERT_EQ(f.months, 24);
  ExpectLawfulResults(f);
}

TEST_F(VariantRun, MonthlyUnboundModuliFollowTheCalendarMonthAcrossDecember) {
  // The subgrade of the flexible sample with one modulus per calendar month
  // (input form 1): 8000 psi in January, 500 psi more each month.
  const fs::path folder = CopySample("flexible", "monthly");
  ShortenTo(folder, "flexible", "1");
  std::string monthly = "\n4\n1 1\n0\n0.0 0.0 0.0\n";
  for (int month = 1; month <= 12; ++month) {
    monthly += std::to_string(month) + " " + std::to_string(7500 + 500 * month) + ".0 18.0\n";
  }
  monthly +=
      "0.5 0.0 0.40\n1 1 1\n15.0 12.0 1\n0.075 35.0 1\n20.0 0.0 0\n2.5 40.0 0\n110.0 0.0\n"
      "100.0 100.0 100.0 100.0 99.0 98.0 97.0 95.0 92.0 85.0 75.0 60.0\n";
  Replace(folder / "flexible.qrn",
          "\n4\n1 0\n5 12000.0 8.0\n18.0 0.5 0.0 0.40\n1 1 1\n15.0 12.0 1\n0.075 35.0 1\n20.0 0.0 0\n2.5 40.0 0\n"
          "110.0 0.0\n100.0 100.0 100.0 100.0 99.0 98.0 97.0 95.0 92.0 85.0 75.0 60.0\n0.0 0.0 0.0 0.0 0.0\n",
          monthly);
  const ProjectFacts f = Run(folder, "flexible");
  ASSERT_EQ(f.months, 12);
  ASSERT_EQ(f.startMonth, 9) << "the year runs from September across December";
  const ModulusLog log = ReadModulusLog(f.file("_modulus.tmp"));
  ASSERT_EQ(static_cast<int>(log.steps.size()), f.steps);
  int subgradeSublayers = 0;
  for (std::size_t k = 0; k < log.sublayers.size(); ++k) {
    if (log.sublayers[k].layer != 4) continue;
    ++subgradeSublayers;
    for (const auto& step : log.steps) {
      const int calendarMonth = (f.startMonth - 1 + step.month - 1) % 12 + 1;
      EXPECT_EQ(log.modulus(step, static_cast<int>(k)), 7500.0 + 500.0 * calendarMonth)
          << "analysis month " << step.month << " (calendar month " << calendarMonth << "), sublayer " << k + 1;
    }
  }
  EXPECT_GT(subgradeSublayers, 1);
  ExpectLawfulResults(f);
}

// The flexible sample with its 4.0 in binder course split into four 1.0 in
// asphalt layers (one per climate node), so that the structure holds five
// asphalt layers; `multilayer` replaces its rutting calibration file.
fs::path FiveAsphaltLayers(const fs::path& folder, const std::string& multilayer) {
  const fs::path qrn = folder / "flexible.qrn";
  std::string text = ReadText(qrn);
  auto replace = [&text](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  replace("1 4\n1  0  1  1.0   1.5  0.0\n2  0  1  1.0   4.0  0.0\n3  3  2  1.0   8.0  0.0\n4  5  3  1.0  96.0  0.0\n",
          "1 7\n1  0  1  1.0   1.5  0.0\n2  0  1  1.0   1.0  0.0\n3  0  1  1.0   1.0  0.0\n4  0  1  1.0   1.0  0.0\n"
          "5  0  1  1.0   1.0  0.0\n6  3  2  1.0   8.0  0.0\n7  5  3  1.0  96.0  0.0\n");
  const std::string binder =
      "2.90 3.75 -1.10 0.50 1.255882 1.0 0.0 10.9800 -3.6800 0.0 70.0\n1 0.35\n1 7.0 11.8 148.0\n"
      "0.0 5.0 28.0 52.0 5.2\n0.0 0.0 0.0 0.0 0.0 0.0 10.8 0.0\n";
  std::string binders;
  for (int layer = 2; layer <= 5; ++layer) binders += std::to_string(layer) + "\n" + binder;
  replace("2\n" + binder, binders);
  replace("\n3\n1 0\n5 30000.0", "\n6\n1 0\n5 30000.0");
  replace("\n4\n1 0\n5 12000.0", "\n7\n1 0\n5 12000.0");
  WriteText(qrn, text);

  std::string pf = ReadText(folder / "flexible.pf");
  for (int layer = 3; layer <= 5; ++layer) {
    pf += "**    Asphalt layer " + std::to_string(layer) + ": binder course\n";
    pf += "Master curve source (1 = HMA" + std::to_string(layer) + "Input_MC.csv, 0 = binder-based equation)\n1\n";
    fs::copy_file(folder / "flexibleHMA2Input_MC.csv", folder / ("flexibleHMA" + std::to_string(layer) + "Input_MC.csv"));
  }
  WriteText(folder / "flexible.pf", pf);

  // Climate nodes 4 to 7 (1.0 in each) become layers 2 to 5; the base and
  // the subgrade are layers 6 and 7.
  std::string space = ReadText(folder / "flexible_space.dat");
  const std::string nodes = "4,2,1.0\n5,2,1.0\n6,2,1.0\n7,2,1.0\n8,3,4.0\n9,3,4.0\n10,4,6.0\n11,4,12.0\n12,4,24.0\n13,4,54.0\n";
  const auto at = space.find(nodes);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) {
    space.replace(at, nodes.size(),
                  "4,2,1.0\n5,3,1.0\n6,4,1.0\n7,5,1.0\n8,6,4.0\n9,6,4.0\n10,7,6.0\n11,7,12.0\n12,7,24.0\n13,7,54.0\n");
  }
  WriteText(folder / "flexible_space.dat", space);
  WriteText(folder / "flexiblemultilayerCalibration.txt", multilayer);
  return folder;
}

// Rut depths of input layer j (1-based) at location 0 in the last month.
double LastRut(const RutFile& rut, int j) { return rut.perLayer.at(j - 1).back().at(0); }

TEST_F(VariantRun, EachAsphaltLayerUpToTheFourthRutsWithItsOwnCalibration) {
  // Record r of the rutting calibration scales k1 of asphalt layer r; the
  // plastic strain is proportional to k1 along the whole history (the
  // equivalent repetitions of a strain scaled with k1 stay the same), and the
  // deformation of one layer changes no response of the structure.
  const std::string common = "1 -3.35412 1.5606 0.4791 1.0 1.0 1.0\n2 -3.35412 1.5606 0.4791 0.85 1.0 1.0\n";
  const fs::path plain = FiveAsphaltLayers(
      CopySample("flexible", "plain"),
      "5 asphalt_layers\n" + common + "3 -3.35412 1.5606 0.4791 1.0 1.0 1.0\n4 -3.35412 1.5606 0.4791 1.0 1.0 1.0\n"
                                      "5 -3.35412 1.5606 0.4791 1.0 1.0 1.0\n");
  const fs::path scaled = FiveAsphaltLayers(
      CopySample("flexible", "scaled"),
      "5 asphalt_layers\n" + common + "3 -3.35412 1.5606 0.4791 2.0 1.0 1.0\n4 -3.35412 1.5606 0.4791 3.0 1.0 1.0\n"
                                      "5 -3.35412 1.5606 0.4791 5.0 1.0 1.0\n");
  ShortenTo(plain, "flexible", "1");
  ShortenTo(scaled, "flexible", "1");
  const ProjectFacts a = Run(plain, "flexible");
  const ProjectFacts b = Run(scaled, "flexible");
  ExpectLawfulResults(a);
  const RutFile ra = ReadRut(a);
  const RutFile rb = ReadRut(b);
  ASSERT_GE(ra.perLayer.size(), 7u);
  ASSERT_GE(rb.perLayer.size(), 7u);
  for (int j = 1; j <= 4; ++j) EXPECT_GT(LastRut(ra, j), 0.0) << "asphalt layer " << j;
  // A fifth asphalt layer has no rutting calibration and takes none.
  for (const auto& month : ra.perLayer[4]) EXPECT_EQ(month.at(0), 0.0);
  for (const auto& month : rb.perLayer[4]) EXPECT_EQ(month.at(0), 0.0);
  const double expectedRatio[] = {1.0, 1.0, 2.0, 3.0, 1.0, 1.0, 1.0};
  for (int j = 1; j <= 7; ++j) {
    const double before = LastRut(ra, j);
    if (before == 0.0) continue;
    EXPECT_NEAR(LastRut(rb, j) / before, expectedRatio[j - 1], 2.0 * kPrintedRelativeTolerance * expectedRatio[j - 1])
        << "layer " << j;
  }
}

TEST_F(VariantRun, GranularLastSublayerIsIntegratedOverItsThicknessWithADecayingStrain) {
  // The flexible sample without a subgrade: its subgrade becomes a second,
  // thick granular layer, so the last sublayer (no bottom layer appended
  // under it) is granular base. Its deformation is integrated over its
  // thickness h from the plastic strains at two points near its top, with a
  // strain decaying as exp(-K z): r + E (1 - exp(-K h)), r the sublayers
  // above. The layered solution takes the last sublayer as semi-infinite, so
  // for last sublayers of 27, 54 and 108 in (q = exp(-27 K)) the layer's rut
  // depths differ by E q (1 - q) and E q^2 (1 - q^2): their ratio q (1 + q)
  // is below 2, which it would reach only if the strain did not decay.
  std::vector<double> ruts;
  for (const char* last : {"27.0", "54.0", "108.0"}) {
    const fs::path folder = CopySample("flexible", std::string("granular_") + last);
    ShortenTo(folder, "flexible", "1");
    const double layer = 42.0 + std::atof(last);
    std::ostringstream list;
    list << "4  3  3  1.0  " << layer << "  0.0";
    Replace(folder / "flexible.qrn", "4  5  3  1.0  96.0  0.0", list.str());
    Replace(folder / "flexible_space.dat", "13,4,54.0\n", std::string("13,4,") + last + "\n");
    const ProjectFacts f = Run(folder, "flexible");
    ExpectLawfulResults(f);
    const ModulusLog log = ReadModulusLog(f.file("_modulus.tmp"));
    ASSERT_FALSE(log.sublayers.empty());
    EXPECT_EQ(log.sublayers.back().type, 3) << "the last sublayer is granular base";
    const RutFile rut = ReadRut(f);
    ASSERT_EQ(rut.perLayer.size(), 4u);
    // The total is the sum of the layers (to print precision).
    double sum = 0.0;
    for (int j = 1; j <= 4; ++j) sum += LastRut(rut, j);
    EXPECT_NEAR(rut.total.back().at(0), sum, kPrintedRelativeTolerance * sum);
    ruts.push_back(LastRut(rut, 4));
  }
  const double first = ruts[1] - ruts[0];
  const double second = ruts[2] - ruts[1];
  ASSERT_GT(first, 0.0) << "a thicker granular layer deforms more";
  // A strain that does not decay would double the step; the printed ruts
  // (four digits) leave that ratio good to about 1 %.
  constexpr double kNoDecay = 2.0;
  constexpr double kPrintedRatio = 0.02;
  EXPECT_GT(second, 0.0);
  EXPECT_LT(second / first, kNoDecay - kPrintedRatio);
}

TEST_F(VariantRun, ThickLastSubgradeNodeNeverLosesRutAtAnyLocation) {
  // flexible_mode1 on a 4 in base, its subgrade three thin nodes over one of
  // 200 in: the last sublayer starts 6.25 in under the asphalt and its rut is
  // the integral of a strain decaying from the two points near its top. At
  // the outer locations of the load group the upper point's strain grows
  // faster in some months, the decay steepens and the integral fell (by 7 %
  // 48 in from the centre in the tenth month), while the total was held at
  // the month before. Each layer keeps the deepest rut it reached, and the
  // total is their sum.
  const fs::path folder = CopySample("flexible_mode1", "deep_node");
  Replace(folder / "flexible_mode1.qrn", "3  3  2  1.0   8.0  0.0", "3  3  2  1.0   4.0  0.0");
  Replace(folder / "flexible_mode1_space.dat", "8,3,4.0\n9,3,4.0\n10,4,6.0\n11,4,12.0\n12,4,24.0\n13,4,54.0\n",
          "8,3,2.0\n9,3,2.0\n10,4,0.25\n11,4,0.25\n12,4,0.25\n13,4,200.0\n");
  const ProjectFacts f = Run(folder, "flexible_mode1");
  ExpectLawfulResults(f);
  const RutFile rut = ReadRut(f);
  ASSERT_EQ(rut.perLayer.size(), 4u);
  ASSERT_EQ(rut.total.size(), 24u);
  for (std::size_t m = 0; m < rut.total.size(); ++m) {
    for (std::size_t l = 0; l < rut.total[m].size(); ++l) {
      double sum = 0.0;
      for (const MonthTable& layer : rut.perLayer) sum += layer.at(m).at(l);
      EXPECT_NEAR(rut.total[m][l], sum, 2.0 * kPrintedRelativeTolerance * sum)
          << "month " << m + 1 << ", location " << l;
    }
  }
}

TEST_F(VariantRun, MonthWithoutTrafficAddsNoRutAndNothingUndefined) {
  // No axle of any type in the first month: both points of the thick last
  // sublayer keep a plastic strain of 0, and their decay rate 0 / 0 falls
  // back to the default without reaching the results.
  const fs::path folder = CopySample("flexible", "quiet_month");
  ShortenTo(folder, "flexible", "1");
  for (const char* axle : {"Single", "Tandem", "Tridem", "Quad"}) {
    const fs::path path = folder / (std::string("flexible_") + axle + "AxleOutput.csv");
    EditLine(path, 1, [](const std::string& line) {
      auto fields = Tokens(line, ",");
      for (std::size_t k = 2; k < fields.size(); ++k) fields[k] = "0";
      std::string row;
      for (std::size_t k = 0; k < fields.size(); ++k) row += (k ? "," : "") + fields[k];
      return row;
    });
  }
  const ProjectFacts f = Run(folder, "flexible");
  ExpectNoNonFiniteText(folder, WrittenFiles(folder, "flexible"));
  ExpectLawfulResults(f);
  const RutFile rut = ReadRut(f);
  ASSERT_FALSE(rut.total.empty());
  EXPECT_EQ(rut.total.front().at(0), 0.0) << "no traffic, no rut";
  EXPECT_GT(rut.total.back().at(0), 0.0);
}

// Sets every load count of month row `row` (1-based line) of the four axle
// files of the flexible sample to 0.
void WithoutTrafficInMonth(const fs::path& folder, int row) {
  for (const char* axle : {"Single", "Tandem", "Tridem", "Quad"}) {
    EditLine(folder / (std::string("flexible_") + axle + "AxleOutput.csv"), row, [](const std::string& line) {
      auto fields = Tokens(line, ",");
      std::string out;
      for (std::size_t k = 0; k < fields.size(); ++k) out += (k ? "," : "") + (k >= 2 ? "0" : fields[k]);
      return out;
    });
  }
}

TEST_F(VariantRun, AMonthWithoutTrafficAddsNoFatigueDamageAndNoRutWhileItsNeighboursDo) {
  // The third month of the flexible sample carries no axle: every damage
  // depth and location, and every layer, ends it as it ended the second.
  // The months around it carry their own traffic and damage the pavement.
  const fs::path folder = CopySample("flexible", "quiet_third_month");
  ShortenTo(folder, "flexible", "1");
  WithoutTrafficInMonth(folder, 3);
  const ProjectFacts f = Run(folder, "flexible");
  ExpectLawfulResults(f);
  const FatFile fat = ReadFat(f);
  ASSERT_GE(fat.rows.size(), 4u);
  EXPECT_EQ(fat.rows[2], fat.rows[1]) << "fatigue damage of the month without traffic";
  // The surface damage under the outer tire edge grows in months 2 and 4.
  const std::size_t surfaceAtTireEdge = 4 * fat.depths;
  EXPECT_GT(fat.rows[1][surfaceAtTireEdge], fat.rows[0][surfaceAtTireEdge]);
  EXPECT_GT(fat.rows[3][surfaceAtTireEdge], fat.rows[2][surfaceAtTireEdge]);
  const RutFile rut = ReadRut(f);
  ASSERT_GE(rut.total.size(), 4u);
  for (std::size_t j = 0; j < rut.perLayer.size(); ++j)
    EXPECT_EQ(rut.perLayer[j][2], rut.perLayer[j][1]) << "rut of layer " << j + 1;
  EXPECT_EQ(rut.total[2], rut.total[1]);
  EXPECT_GT(rut.total[1].at(0), rut.total[0].at(0));
  EXPECT_GT(rut.total[3].at(0), rut.total[2].at(0));
}

TEST_F(VariantRun, AWanderTooSmallToMoveTheWheelsSharesEachMonthsLoadsWithoutLosingAny) {
  // The load-group sample (one load, so one bin per step) over one year,
  // with no wander (each month's passes in one evaluation per quintile) and
  // with a wander deviation of 1e-12 in (the passes shared out over the
  // centre and 10 offsets to either side, all within a hair of the centre).
  // At one strain the plastic strain hardens with the repetitions it has
  // taken however they are split, and the wander average of the fatigue
  // damage is that of 21 equal values: both runs print the same damage and
  // ruts. A share that dropped the centre step (5 S W evaluations for
  // 5 S (W + 1)) gives the wandering run a twentieth more of every load.
  // The outermost locations are left out: half the offsets fall outside
  // the locations there and count as nothing.
  std::vector<ProjectFacts> runs;
  for (const char* deviation : {"0.0", "1e-12"}) {
    const fs::path folder = CopySample("flexible_mode1", std::string("wander_") + deviation);
    const fs::path traffic = folder / "flexible_mode1_traffic.txt";
    Replace(traffic, "08/01/2027", "08/01/2026");
    Replace(traffic, "10.0     Standard deviation", std::string(deviation) + "     Standard deviation");
    runs.push_back(Run(folder, "flexible_mode1"));
    ExpectLawfulResults(runs.back());
  }
  ASSERT_EQ(runs[0].loadLocations, 1) << "no wander: one evaluation per quintile";
  ASSERT_EQ(runs[1].loadLocations, 21) << "a positive deviation: the wander offsets";
  // Read 1e-12 in off a location, a value moves by that distance times its
  // gradient: below 1e-12 of the largest value of the month, as the
  // locations stand 3 in or more apart.
  constexpr double kOffTheLocation = 1e-12;
  // Compares the columns of two month tables whose location is not an
  // outermost one (column c holds location c / perLocation).
  auto expectSameTable = [&](const MonthTable& still, const MonthTable& wandering, std::size_t perLocation,
                             const std::string& what) {
    ASSERT_EQ(still.size(), 12u) << what;
    ASSERT_EQ(wandering.size(), still.size()) << what;
    for (std::size_t m = 0; m < still.size(); ++m) {
      ASSERT_EQ(still[m].size(), wandering[m].size()) << what;
      const std::size_t locations = still[m].size() / perLocation;
      double largest = 0.0;
      for (double v : still[m]) largest = std::max(largest, std::fabs(v));
      for (std::size_t c = perLocation; c < (locations - 1) * perLocation; ++c)
        EXPECT_NEAR(wandering[m][c], still[m][c],
                    kPrintedRelativeTolerance * std::fabs(still[m][c]) + kOffTheLocation * largest)
            << what << ", month " << m + 1 << ", location " << c / perLocation;
    }
  };
  const FatFile stillFat = ReadFat(runs[0]);
  expectSameTable(stillFat.rows, ReadFat(runs[1]).rows, stillFat.depths, "fatigue damage");
  const RutFile still = ReadRut(runs[0]), wandering = ReadRut(runs[1]);
  ASSERT_EQ(still.perLayer.size(), wandering.perLayer.size());
  for (std::size_t j = 0; j < still.perLayer.size(); ++j)
    expectSameTable(still.perLayer[j], wandering.perLayer[j], 1, "rut of layer " + std::to_string(j + 1));
  expectSameTable(still.total, wandering.total, 1, "total rut");
  EXPECT_GT(still.total.back().at(1), 0.0);
}

TEST_F(VariantRun, ThickLastSubgradeNodeRutsByTheClosedFormOfItsDecayingStrain) {
  // The flexible sample with its subgrade reduced to the last node alone (the
  // nodes above it join the granular base), h in thick: that input layer's
  // rut is the last sublayer's, (1 - exp(-K h)) (e1 - e0) / K from the
  // plastic strains of its two points near the top. The layered solution
  // takes the last layer as semi-infinite, so e1, e2 and K do not depend on
  // h: with x = exp(-30 K), r(60) / r(30) = 1 + x and
  // r(90) / r(30) = 1 + x + x^2, in every month where none of the three kept
  // the rut of a month before (each rose).
  std::vector<MonthTable> ruts;
  for (const char* h : {"30.0", "60.0", "90.0"}) {
    const fs::path folder = CopySample("flexible", std::string("last_node_") + h);
    ShortenTo(folder, "flexible", "1");
    Replace(folder / "flexible.qrn", "3  3  2  1.0   8.0  0.0", "3  3  2  1.0  50.0  0.0");
    Replace(folder / "flexible.qrn", "4  5  3  1.0  96.0  0.0", std::string("4  5  3  1.0  ") + h + "  0.0");
    Replace(folder / "flexible_space.dat", "10,4,6.0\n11,4,12.0\n12,4,24.0\n13,4,54.0\n",
            std::string("10,3,6.0\n11,3,12.0\n12,3,24.0\n13,4,") + h + "\n");
    const ProjectFacts f = Run(folder, "flexible");
    ExpectLawfulResults(f);
    const RutFile rut = ReadRut(f);
    ASSERT_EQ(rut.perLayer.size(), 4u);
    ruts.push_back(rut.perLayer[3]);
  }
  int fresh = 0;
  for (std::size_t m = 0; m < ruts[0].size(); ++m) {
    bool rose = true;
    for (const MonthTable& r : ruts) rose = rose && r[m].at(0) > (m == 0 ? 0.0 : r[m - 1].at(0));
    if (!rose) continue;
    ++fresh;
    const double r1 = ruts[0][m].at(0), r2 = ruts[1][m].at(0), r3 = ruts[2][m].at(0);
    const double x = r2 / r1 - 1.0;
    EXPECT_GT(x, 0.0) << "month " << m + 1;
    EXPECT_LT(x, 1.0) << "month " << m + 1 << ": the strain decays with depth";
    // Three printed values of four digits: x to about 1e-3, the law to 4e-3.
    constexpr double kThreePrintedValues = 4.0 * kPrintedRelativeTolerance;
    EXPECT_NEAR(r3 / r1, 1.0 + x + x * x, kThreePrintedValues) << "month " << m + 1;
  }
  EXPECT_GT(fresh, 0) << "no month in which all three ruts rose";
}

TEST_F(VariantRun, ThinTopSublayerIsReadNearTheSurfaceUnderALightLoadGroup) {
  // flexible_mode1 with a first climate node of 0.28 in: its damage depth
  // (0.279999 in) and its mid-depth (0.14 in) lie within 0.3 in of the
  // surface. A 2000 lbf tire at 120 psi (contact radius 2.303 in) keeps
  // every solver depth deeper than a tenth of the radius, where the layered
  // solution is accurate under so thin a top layer.
  const fs::path folder = CopySample("flexible_mode1", "thin_top");
  Replace(folder / "flexible_mode1_space.dat", "1,1,0.5\n2,1,0.5\n", "1,1,0.28\n2,1,0.72\n");
  Replace(folder / "flexible_mode1_traffic.txt", "4500.0   Load per tire (lbf)", "2000.0   Load per tire (lbf)");
  Replace(folder / "flexible_mode1_traffic.txt", "3.455    Contact radius (in)", "2.303    Contact radius (in)");
  Replace(folder / "flexible_mode1_traffic.txt", "08/01/2027", "08/01/2026");
  const ProjectFacts f = Run(folder, "flexible_mode1");
  ExpectLawfulResults(f);
  const FatFile fat = ReadFat(f);
  ASSERT_GE(fat.depthValues.size(), 2u);
  EXPECT_EQ(fat.depthValues[1], 0.28) << "the damage depth of the top sublayer, as printed";
  ASSERT_FALSE(fat.rows.empty());
  EXPECT_GT(fat.rows.back()[1], 0.0) << "top-down damage at the near-surface depth";
  const RutFile rut = ReadRut(f);
  ASSERT_FALSE(rut.perLayer.empty());
  EXPECT_GT(LastRut(rut, 1), 0.0) << "the top layer deforms, its first mid-depth read near the surface";
}

TEST_F(VariantRun, ThinTopSublayerUnderProcessedTrafficReadsItsDamageDepthOnTheNearSurfaceLine) {
  // A damage depth shallower than 0.3 in takes its horizontal strains on the
  // line through the surface and the second solver depth. With a first
  // climate node of 0.15 in that second depth is 0.1 in (the node's
  // mid-depth is shallower), so the strains at 0.149999 in are the line
  // extended half its length again. With a first node of 0.10 in the same
  // line is read at its end (0.099999 in); with 0.20 in the second solver
  // depth is the damage depth 0.199999 in itself. The second node keeps the
  // two at 0.5 in, and the second node's mid-depth (0.3 in or more, within
  // 0.1 a of the surface below the thin first node when the two do not
  // merge) is solved at the depth. The horizontal strains change smoothly
  // with depth this near the surface, so month by month, at every analysis
  // location, the damage at 0.15 in lies between those at 0.10 and 0.20 in:
  // reading either end of the line wrongly, or the wrong depth, moves it out.
  //
  // The flexible sample with its first two climate nodes (0.5 in each) made
  // `first` and 0.5 - first in, analysed for a year of its processed traffic
  // (4500 lbf tires at 120 psi): the damage at the top sublayer's damage
  // depth, per month and location.
  auto topSublayerDamage = [this](const std::string& first, const std::string& second) {
    const fs::path folder = CopySample("flexible", "first_" + first);
    ShortenTo(folder, "flexible", "1");
    Replace(folder / "flexible_space.dat", "1,1,0.5\n2,1,0.5\n", "1,1," + first + "\n2,1," + second + "\n");
    const ProjectFacts f = Run(folder, "flexible");
    ExpectLawfulResults(f);
    const FatFile fat = ReadFat(f);
    std::vector<std::vector<double>> damage;
    if (fat.depthValues.size() < 2) {
      ADD_FAILURE() << "no damage depth below the surface";
      return damage;
    }
    EXPECT_NEAR(fat.depthValues[1], std::atof(first.c_str()), kPrintedRelativeTolerance);
    for (const auto& row : fat.rows) {
      std::vector<double>& month = damage.emplace_back();
      for (int l = 0; l < fat.locations; ++l) month.push_back(row.at(l * fat.depths + 1));
    }
    return damage;
  };
  const auto at010 = topSublayerDamage("0.10", "0.40");
  const auto at015 = topSublayerDamage("0.15", "0.35");
  const auto at020 = topSublayerDamage("0.20", "0.30");
  ASSERT_EQ(at015.size(), 12u);
  ASSERT_EQ(at010.size(), at015.size());
  ASSERT_EQ(at020.size(), at015.size());
  for (std::size_t m = 0; m < at015.size(); ++m)
    for (std::size_t l = 0; l < at015[m].size(); ++l) {
      const double low = std::min(at010[m][l], at020[m][l]);
      const double high = std::max(at010[m][l], at020[m][l]);
      EXPECT_GE(at015[m][l], low * (1.0 - kPrintedRelativeTolerance)) << "month " << m + 1 << ", location " << l;
      EXPECT_LE(at015[m][l], high * (1.0 + kPrintedRelativeTolerance)) << "month " << m + 1 << ", location " << l;
    }
  ASSERT_FALSE(at015.empty());
  EXPECT_GT(at015.back().front(), 0.0) << "top-down damage at 0.15 in";
}

}  // namespace
