/*
 * Tests PredictDistressReliability, which reads a finished run's .fat and .rut files and writes,
 * for each cracking and rutting kind, monthly averages, variances and reliable values followed by
 * a pavement life. It also tests PredictCracking and PredictCrackingWeighted. FinishedRun builds
 * such a run by hand: it fills the accumulators, writes .fat and .rut with the run's own writers,
 * and supplies the layer table, criteria and calibration the report takes, all inside its own
 * scratch folder. Rows and Life parse the output back, and expected values are rebuilt by calling
 * the transfer functions and InverseNormalCdf directly. Bad input must raise InputRefused before
 * any output file exists.
 */
#include "reports/reliability_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "models/normal_distribution.h"
#include "platform/run_error.h"
#include "records/accumulators.h"
#include "reports/result_files.h"

namespace fs = std::filesystem;

namespace {

// Files are written with three digits after the point.
constexpr double kPrinted = 1e-3;

// The fourth coefficient of each set is the cap C4. The stabilized check below bounds its file by
// kStabilized.C4.
const velmo::CrackCoefficients kTopDown{7.0, 3.5, 0.0, 1000.0};
const velmo::CrackCoefficients kBottomUp{1.0, 1.0, 0.0, 6000.0};
const velmo::CrackCoefficients kStabilized{5.0, 1.0, 0.0, 100.0};

// One project layer: its material code (0 for asphalt in these runs), its thickness in inches and
// its number of analysis sublayers.
struct Layer {
  int code;
  double thickness;
  int sublayers;
};

// A distress limit and the reliability at which the report checks it.
struct Criterion {
  double limit;
  double reliability;
};

// A hand-made finished run: the project's layer list, distress criteria and
// cracking calibration as the readers hand them to the report, and the .fat
// and .rut files written by the run's own writers from the accumulators
// that `damage` and `rut` fill.
struct FinishedRun {
  std::vector<Layer> layers;
  int designType = 0;
  Criterion fatigue{25.0, 0.9};        // % (x 0.1 in the report)
  Criterion longitudinal{2000.0, 0.9}; // ft/mi (x 2.0)
  Criterion acRut{0.25, 0.9};          // in
  Criterion totalRut{0.75, 0.9};       // in
  int months = 24;
  int locations = 3;
  std::vector<double> damageDepths;      // depth of each damage depth, in
  std::vector<int> damageDepthSublayer;  // sublayer of each damage depth
  int appendedLayers = 0;  // stiff layers the analysis appended under the structure
  // make_unique puts the accumulator arrays on the heap instead of in the test's stack frame.
  std::unique_ptr<velmo::MonthlyAccumulators> acc = std::make_unique<velmo::MonthlyAccumulators>();

  fs::path dir;
  std::string base;

  FinishedRun() {
    // The counter gives each FinishedRun its own folder within one process, because a single test
    // can build several runs. The pid keeps processes apart.
    static int counter = 0;
    dir = fs::temp_directory_path() /
          ("velmo_reliability_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    base = (dir / "p").string();
  }
  // Every file of the run is deleted with its folder when the run goes out of scope.
  ~FinishedRun() { fs::remove_all(dir); }
  // Copying is deleted: a copy would own the same folder and delete it from its own destructor.
  FinishedRun(const FinishedRun&) = delete;
  FinishedRun& operator=(const FinishedRun&) = delete;

  // Damage at depth d for location s in month m. Months count from 1, as every loop here does.
  double& damage(int d, int s, int m) { return acc->fatigueDamageHistory[d][s][m]; }
  // Rut at sublayer k, counting sublayers in order across all layers. FlexiblePavement's comments
  // show which layer each k belongs to.
  double& rut(int k, int s, int m) { return acc->rutDepthHistory[k][s][m]; }

  // Gives each sublayer the 1-based number of its layer. FlexiblePavement's counts 1, 2, 1, 2 give
  // {1, 2, 2, 3, 3, 4, 4} minus one entry, that is {1, 2, 2, 3, 4, 4}.
  std::vector<int> SublayerLayer() const {
    std::vector<int> owner;
    for (std::size_t j = 0; j < layers.size(); ++j) {
      for (int k = 0; k < layers[j].sublayers; ++k) owner.push_back(static_cast<int>(j) + 1);
    }
    return owner;
  }

  // The table's layers start at index 1, matching the numbers SublayerLayer hands out.
  velmo::ProjectLayerTable LayerTable() const {
    velmo::ProjectLayerTable t;
    t.designType = designType;
    t.nLayers = static_cast<int>(layers.size());
    for (std::size_t j = 0; j < layers.size(); ++j) {
      t.code[j + 1] = layers[j].code;
      t.thickness[j + 1] = layers[j].thickness;
    }
    return t;
  }

  // Lines 24 to 30 of a project file, as the project reader reads them.
  velmo::DistressCriteria Criteria() const {
    velmo::DistressCriteria c;
    c.file = base + ".qrn";
    // There are seven criteria, each a flag, a limit and a reliability. Indices 1, 2, 4 and 5 take
    // this run's fatigue, longitudinal, AC rut and total rut criteria, and the other three are
    // fixed.
    c.criterion = {{{1, 172.0, 0.90},
                    {1, fatigue.limit, fatigue.reliability},
                    {1, longitudinal.limit, longitudinal.reliability},
                    {0, 1000.0, 0.90},
                    {1, acRut.limit, acRut.reliability},
                    {1, totalRut.limit, totalRut.reliability},
                    {0, 25.0, 0.90}}};
    return c;
  }

  static velmo::CrackCalibration Calibration() {
    velmo::CrackCalibration k;
    k.reflection = {1.0, 1.0, 1.0};
    k.topDown = kTopDown;
    k.bottomUp = kBottomUp;
    k.stabilized = kStabilized;
    return k;
  }

  void WriteResults() {
    velmo::DepthSet depths;
    depths.nDamageDepths = static_cast<int>(damageDepths.size());
    // The depth set starts at index 0, unlike the layer table.
    for (std::size_t d = 0; d < damageDepths.size(); ++d) depths.damageDepths[d] = damageDepths[d];
    velmo::EvalPointSet points;
    // The locations lie 6 apart along x.
    for (int s = 0; s < locations; ++s) points.x[s] = 6.0 * s;
    // The .fat file comes from the run's own writer, so the report reads exactly the layout a real
    // run produces.
    velmo::WriteMonthlyResults(base + ".fat", locations, depths, points, months, *acc);
    velmo::PavementStructure structure;
    // The structure written to .rut counts the appended stiff layers too. Each has type 1 and one
    // sublayer, so the file carries one extra block per appended layer.
    structure.nInputLayers = static_cast<int>(layers.size()) + appendedLayers;
    for (std::size_t j = 0; j < layers.size(); ++j) {
      structure.layerType[j + 1] = layers[j].code;
      structure.layerSublayerCount[j + 1] = layers[j].sublayers;
      structure.nSublayers += layers[j].sublayers;
    }
    for (int a = 1; a <= appendedLayers; ++a) {
      structure.layerType[layers.size() + a] = 1;
      structure.layerSublayerCount[layers.size() + a] = 1;
      structure.nSublayers += 1;
    }
    for (int s = 0; s < locations; ++s) {
      for (int m = 1; m <= months; ++m) {
        double total = 0.0;
        // The total for each location and month sums every sublayer, appended ones included. The
        // stiff-layer test relies on that sum.
        for (int k = 0; k < structure.nSublayers; ++k) total += acc->rutDepthHistory[k][s][m];
        acc->totalRutHistory[s][m] = total;
      }
    }
    velmo::WritePermanentDeformation(base + ".rut", structure, 1, points, months, locations, *acc);
  }

  // This is the single entry the tests call once the accumulators are filled and the layers set.
  void WriteAll() { WriteResults(); }

  velmo::DistressReliabilityInputs Inputs(int reliabilityColumns = 1) const {
    velmo::DistressReliabilityInputs in;
    in.baseName = base;
    in.layers = LayerTable();
    in.criteria = Criteria();
    in.calibration = Calibration();
    // 1 asks for the average, variance and reliable columns with life lines. 0 asks for the
    // two-column form, as OtherColumnChoice checks.
    in.reliabilityColumns = reliabilityColumns;
    in.damageDepthSublayer = damageDepthSublayer;
    in.sublayerLayer = SublayerLayer();
    double asphalt = 0.0;
    // Every damage depth gets the same asphalt thickness, the sum of all code 0 layers. For
    // FlexiblePavement that is 1.5 + 4.0 = 5.5 in.
    for (const Layer& l : layers) asphalt += l.code == 0 ? l.thickness : 0.0;
    in.depthAcThickness.assign(damageDepths.size(), asphalt);
    // The per-layer tables get 11 entries, more than any layer list here. The refusal test shows
    // that cutting existingAge to 3 entries is rejected.
    in.overlayAllowanceFlag.assign(11, 0);
    in.existingAge.assign(11, 0.0);
    in.pccType.assign(11, 0);
    in.pccFirstValue.assign(11, 0.0);
    in.pccSecondValue.assign(11, 0.0);
    return in;
  }

  std::vector<std::string> Lines(const std::string& suffix) const {
    std::ifstream in(base + suffix);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool Exists(const std::string& suffix) const { return fs::exists(base + suffix); }
};

std::vector<double> Fields(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  // Splits on tabs only. stod reads each field and ignores any leading spaces.
  for (std::string word; std::getline(in, word, '\t');) values.push_back(std::stod(word));
  return values;
}

// The rows of a report file: after the two header lines, up to the life
// label when there is one.
std::vector<std::vector<double>> Rows(const std::vector<std::string>& lines) {
  std::vector<std::vector<double>> rows;
  // Stops at the first line that starts with "Pavement_Life". A file without that label gives
  // every line after the two headers.
  for (std::size_t i = 2; i < lines.size() && lines[i].rfind("Pavement_Life", 0) != 0; ++i) {
    rows.push_back(Fields(lines[i]));
  }
  return rows;
}

// The life in years printed after the label, or -1 without a life line.
double Life(const std::vector<std::string>& lines, const std::string& label) {
  // The label must be the second-to-last line, and the life is read from the last line.
  if (lines.size() < 2 || lines[lines.size() - 2] != label) return -1.0;
  return std::stod(lines.back());
}

// The cracking report's inputs of a finished run.
struct CrackingCase {
  velmo::DistressReliabilityInputs in;
  // The concrete arrays start zeroed and live inside the case, so the pointers placed in inputs
  // last as long as the case does.
  int pcc[12] = {};
  double first[12] = {}, second[12] = {};
  velmo::CrackingInputs inputs;

  CrackingCase(const FinishedRun& run, double overlayThickness, int firstExistingLayer = 0)
      : in(run.Inputs(1)) {
    inputs.baseName = run.base;
    inputs.layers = in.layers;
    inputs.calibration = in.calibration;
    inputs.overlayThickness = overlayThickness;
    inputs.firstExistingLayer = firstExistingLayer;
    inputs.damageDepthSublayer = in.damageDepthSublayer.data();
    inputs.sublayerLayer = in.sublayerLayer.data();
    inputs.pccType = pcc;
    inputs.pccFirstValue = first;
    inputs.pccSecondValue = second;
  }
  // Lets a CrackingCase be passed straight to PredictCracking and PredictCrackingWeighted.
  operator const velmo::CrackingInputs&() const { return inputs; }
};

// New flexible pavement: asphalt 1.5 + 4.0 in, granular base, subgrade;
// damage depths at the surface, in both asphalt layers and in the base.
void FlexiblePavement(FinishedRun& run) {
  // The sublayer counts 1 + 2 + 1 + 2 give six sublayers, which rut indexes 0 to 5.
  run.layers = {{0, 1.5, 1}, {0, 4.0, 2}, {3, 8.0, 1}, {5, 96.0, 2}};
  // Depths lie at the surface and at the bottoms of the first three layers: 1.5, then 1.5 + 4 =
  // 5.5, then 5.5 + 8 = 13.5.
  run.damageDepths = {0.0, 1.5, 5.5, 13.5};
  // The depths at 0 and 1.5 fall in sublayer 0, 5.5 in sublayer 2 (the second asphalt layer's
  // lower one) and 13.5 in sublayer 3, the base.
  run.damageDepthSublayer = {0, 0, 2, 3};
  for (int m = 1; m <= run.months; ++m) {
    for (int s = 0; s < run.locations; ++s) {
      // scale is 1.0, 0.8 and 0.6 for the three locations. Location 0 therefore holds the largest
      // values everywhere, which the tests use when they compare against it.
      const double scale = 1.0 - 0.2 * s;
      // No damage in the first three months.
      const double grow = m <= 3 ? 0.0 : (m - 3) * scale;
      run.damage(0, s, m) = 0.002 * grow;
      run.damage(1, s, m) = 0.001 * grow;
      run.damage(2, s, m) = 0.004 * grow;
      run.damage(3, s, m) = 0.0;
      run.rut(0, s, m) = 0.004 * m * scale;  // asphalt layer 1
      run.rut(1, s, m) = 0.003 * m * scale;  // asphalt layer 2
      run.rut(2, s, m) = 0.002 * m * scale;  // asphalt layer 2
      run.rut(3, s, m) = 0.002 * m * scale;  // granular base
      run.rut(4, s, m) = 0.005 * m * scale;  // subgrade
      run.rut(5, s, m) = 0.001 * m * scale;
    }
  }
}

// New design, 4 in of asphalt on a cement-treated base over the subgrade,
// three years; the base's damage grows every month or stays at 0.5.
void StabilizedBasePavement(FinishedRun& run, bool growing) {
  run.months = 36;
  // One sublayer per layer, so the base is sublayer 1 and the subgrade sublayer 2.
  run.layers = {{0, 4.0, 1}, {2, 6.0, 1}, {5, 96.0, 1}};
  run.damageDepths = {0.0, 4.0, 10.0};
  run.damageDepthSublayer = {0, 0, 1};
  for (int m = 1; m <= run.months; ++m) {
    // Depth 2, at 10 in, lies in the base. Growing damage runs from 0.05 in month 1 to 1.8 in
    // month 36.
    for (int s = 0; s < run.locations; ++s) run.damage(2, s, m) = growing ? 0.05 * m : 0.5;
  }
  run.WriteAll();
}

void ExpectAllFinite(const std::vector<std::vector<double>>& rows) {
  for (const auto& row : rows) {
    for (double v : row) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace

TEST(DistressReliability, NewDesignWritesEveryFileWithExactHeadersAndOneRowPerMonth) {
  FinishedRun run;
  FlexiblePavement(run);
  run.WriteAll();
  velmo::PredictDistressReliability(run.Inputs(1));

  struct Expected {
    const char* suffix;
    const char* title;
    const char* columns;
  };
  const Expected files[] = {
      {"_Top_Down_Crack.out", "Longitudinal Cracking",
       "Month\tAverage (ft/500 ft)\tVariance\tLong. Cracking for Reliability (%)"},
      {"_Bottom_Up_Crack.out", "Fatigue Cracking",
       "Month\tAverage (%WP)\tVariance\tCracking for Reliability (%)"},
      {"_AC_Refl_Crack_Crack.out", "AC Reflective Cracking",
       "Month\tAverage (%)\tVariance\tPCC Refl Cracking for Reliability (%)"},
      {"_Total_Rut.out", "Total Rut", "Month\tAverage (in)\tVariance\tRutting for Reliability (%)"},
      {"_AC_Rut.out", "AC Total Rut", "Month\tAverage (in)\tVariance\tAC Rutting for Reliability (%)"},
  };
  for (const Expected& f : files) {
    SCOPED_TRACE(f.suffix);
    const auto lines = run.Lines(f.suffix);
    // Both header lines must be there before the rows can be read.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], f.title);
    EXPECT_EQ(lines[1], f.columns);
    const auto rows = Rows(lines);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(run.months));
    // The first column counts the months from 1, with no gap.
    for (int m = 1; m <= run.months; ++m) EXPECT_EQ(rows[m - 1][0], m);
    ExpectAllFinite(rows);
  }
  EXPECT_FALSE(run.Exists("_CTB_Refl_Crack_Crack.out"));
  EXPECT_FALSE(run.Exists("_PCC_Refl_Crack_Crack.out"));

  // Both asphalt layers are new and lie on one another: their depths crack
  // bottom-up, nothing reflects.
  for (const auto& row : Rows(run.Lines("_AC_Refl_Crack_Crack.out"))) EXPECT_EQ(row[1], 0.0);
  const auto top = Rows(run.Lines("_Top_Down_Crack.out"));
  const auto bottom = Rows(run.Lines("_Bottom_Up_Crack.out"));
  velmo::CrackEstimate e;
  for (int m = 1; m <= run.months; ++m) {
    SCOPED_TRACE(m);
    // The report is matched at location 0, the largest, with surface damage, reliability 0.9 and
    // the 5.5 in asphalt thickness.
    velmo::TopDownCrackTransfer(run.damage(0, 0, m), e, 0.9, kTopDown, 5.5);
    // Months without damage must print 0, not whatever the transfer gives for zero damage.
    const double topExpected = m <= 3 ? 0.0 : e.average;
    EXPECT_NEAR(top[m - 1][1], topExpected, kPrinted * topExpected);
    // Bottom-up cracking comes from depth 2 at 5.5 in, the bottom of the asphalt.
    velmo::FatigueCrackTransfer(run.damage(2, 0, m), e, 0.9, kBottomUp, 5.5);
    EXPECT_NEAR(bottom[m - 1][1], e.average, kPrinted * e.average);
    if (m > 1) {
      EXPECT_GE(top[m - 1][1], top[m - 2][1]);
      EXPECT_GE(bottom[m - 1][1], bottom[m - 2][1]);
    }
  }
}

TEST(DistressReliability, ReliableValuesAreAtLeastTheAveragesAboveHalfReliability) {
  FinishedRun run;
  FlexiblePavement(run);
  run.WriteAll();
  velmo::PredictDistressReliability(run.Inputs(1));
  for (const char* suffix : {"_Top_Down_Crack.out", "_Bottom_Up_Crack.out", "_Total_Rut.out",
                             "_AC_Rut.out"}) {
    SCOPED_TRACE(suffix);
    for (const auto& row : Rows(run.Lines(suffix))) {
      ASSERT_EQ(row.size(), 4u);
      // The reliable value is never below the average, apart from one printed digit of rounding.
      EXPECT_GE(row[3], row[1] * (1.0 - kPrinted));
      EXPECT_GE(row[2], 0.0);
    }
  }
  // Rutting with rut growing every month: strictly above the average.
  const auto total = Rows(run.Lines("_Total_Rut.out"));
  const auto ac = Rows(run.Lines("_AC_Rut.out"));
  for (int m = 1; m <= run.months; ++m) {
    EXPECT_GT(total[m - 1][3], total[m - 1][1]);
    EXPECT_GT(ac[m - 1][3], ac[m - 1][1]);
    // Largest total over the locations: location 0 (its sublayers sum).
    double sum = 0.0;
    // Location 0's total rut is the sum of its six sublayers.
    for (int k = 0; k < 6; ++k) sum += run.rut(k, 0, m);
    EXPECT_NEAR(total[m - 1][1], sum, kPrinted * sum);
    // Here the variance of the total rut equals (0.15 × average)², so its standard deviation is 15
    // % of the average.
    EXPECT_NEAR(total[m - 1][2], std::pow(0.15 * total[m - 1][1], 2), kPrinted * total[m - 1][2]);
    // The asphalt rut at 90 % is 1 + 0.15 z times its average.
    const double factor = 1.0 + 0.15 * velmo::InverseNormalCdf(0.9);
    EXPECT_NEAR(ac[m - 1][3], ac[m - 1][1] * factor, 2 * kPrinted * ac[m - 1][3]);
    // The AC rut is the sum of sublayers 0 to 2, which belong to the two asphalt layers.
    EXPECT_NEAR(ac[m - 1][1], run.rut(0, 0, m) + run.rut(1, 0, m) + run.rut(2, 0, m),
                kPrinted * ac[m - 1][1]);
  }
}

TEST(DistressReliability, PavementLifeIsTheFirstMonthWhoseReliableValueReachesTheLimit) {
  FinishedRun run;
  FlexiblePavement(run);
  run.totalRut = {0.3, 0.9};   // reached within the run
  run.acRut = {50.0, 0.9};     // never reached
  run.longitudinal = {10.0, 0.9};
  run.fatigue = {2.0, 0.9};
  run.WriteAll();
  velmo::PredictDistressReliability(run.Inputs(1));

  struct Case {
    const char* suffix;
    const char* label;
    double limit;  // in the unit of the reliability column
  };
  const Case cases[] = {
      {"_Total_Rut.out", "Pavement_Life (years) for Total Rut", 0.3},
      {"_AC_Rut.out", "Pavement_Life (years) for AC Rut", 50.0},
      {"_Top_Down_Crack.out", "Pavement_Life (years) for Longitudinal Cracking", 10.0 * 2.0},
      {"_Bottom_Up_Crack.out", "Pavement_Life (years) for Fatigue Cracking", 2.0 * 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    const auto lines = run.Lines(c.suffix);
    const auto rows = Rows(lines);
    // If no month reaches the limit, the life is the whole run, months / 12.
    int expected = run.months;
    for (const auto& row : rows) {
      if (row[3] >= c.limit) {
        expected = static_cast<int>(row[0]);
        break;
      }
    }
    // For example, a first reaching month of 18 gives a life of 1.5 years.
    EXPECT_NEAR(Life(lines, c.label), expected / 12.0, kPrinted * expected / 12.0);
  }
  // The limits above are all met or missed clearly: total rut within the
  // run, asphalt rut never, and the damage-free first months end no life.
  EXPECT_LT(Life(run.Lines("_Total_Rut.out"), cases[0].label), run.months / 12.0);
  // The AC rut limit is never reached, so the life is the full 24 / 12 = 2 years.
  EXPECT_NEAR(Life(run.Lines("_AC_Rut.out"), cases[1].label), 2.0, kPrinted);
  EXPECT_GT(Life(run.Lines("_Top_Down_Crack.out"), cases[2].label), 3.0 / 12.0 + kPrinted);
  EXPECT_GT(Life(run.Lines("_Bottom_Up_Crack.out"), cases[3].label), 3.0 / 12.0 + kPrinted);
  // The file ends with the life, no line end after it.
  std::ifstream in(run.base + "_Total_Rut.out", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Binary mode keeps any final line end as it is, so the check sees the file's real last byte.
  EXPECT_NE(text.back(), '\n');
}

TEST(DistressReliability, MonthWithoutDamageReportsZeroAndEndsNoLife) {
  FinishedRun run;
  FlexiblePavement(run);
  run.longitudinal = {1.0, 0.9};  // 2 ft/500 ft: reached once damage starts
  run.WriteAll();
  velmo::PredictDistressReliability(run.Inputs(1));
  const auto lines = run.Lines("_Top_Down_Crack.out");
  const auto rows = Rows(lines);
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(rows[m - 1][1], 0.0);
    EXPECT_EQ(rows[m - 1][3], 0.0);
  }
  // Months 1 to 3 print zero cracking, so the life cannot end before month 4.
  EXPECT_GE(Life(lines, "Pavement_Life (years) for Longitudinal Cracking"), 4.0 / 12.0 - kPrinted);
}

TEST(DistressReliability, OtherColumnChoiceWritesTwoColumnsAndNoLifeLines) {
  FinishedRun run;
  FlexiblePavement(run);
  run.WriteAll();
  // With column choice 0 only the average column is written, with no variance, reliable value or
  // life line.
  velmo::PredictDistressReliability(run.Inputs(0));
  const std::pair<const char*, const char*> files[] = {
      {"_Top_Down_Crack.out", "Month\tLength (ft/500 ft)"},
      {"_Bottom_Up_Crack.out", "Month\tArea (%WP)"},
      {"_AC_Refl_Crack_Crack.out", "Month\tArea (%)"},
      {"_Total_Rut.out", "Month\tAverage (in)"},
      {"_AC_Rut.out", "Month\tAverage (in)"},
  };
  for (const auto& [suffix, columns] : files) {
    SCOPED_TRACE(suffix);
    const auto lines = run.Lines(suffix);
    // Exactly two header lines and one row per month, with no life label after them.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(run.months) + 2);
    EXPECT_EQ(lines[1], columns);
    for (const auto& row : Rows(lines)) EXPECT_EQ(row.size(), 2u);
  }
}

TEST(DistressReliability, CriterionReliabilityOutsideHalfToOneCountsAsHalf) {
  // At reliability 0.5 the deviate is 0: the reliable rut equals the average.
  for (double reliability : {0.3, 1.2, 0.5}) {
    SCOPED_TRACE(reliability);
    FinishedRun run;
    FlexiblePavement(run);
    run.totalRut = {0.75, reliability};
    run.acRut = {0.25, reliability};
    run.WriteAll();
    velmo::PredictDistressReliability(run.Inputs(1));
    for (const char* suffix : {"_Total_Rut.out", "_AC_Rut.out"}) {
      // The reliable rut must equal the average exactly: 0.3 and 1.2 are treated the same as 0.5.
      for (const auto& row : Rows(run.Lines(suffix))) EXPECT_EQ(row[3], row[1]);
    }
  }
}

TEST(DistressReliability, HeaveOfTheSubgradeAddsNoSpreadAndStaysFinite) {
  // A subgrade that swells (negative deformation) has no power-law spread.
  FinishedRun run;
  FlexiblePavement(run);
  for (int s = 0; s < run.locations; ++s) {
    for (int m = 1; m <= run.months; ++m) {
      // The subgrade's sublayer 4 swells by 0.01 in per month, and sublayer 5 is zeroed.
      run.rut(4, s, m) = -0.01 * m;
      run.rut(5, s, m) = 0.0;
    }
  }
  run.WriteAll();
  velmo::PredictDistressReliability(run.Inputs(1));
  const auto rows = Rows(run.Lines("_Total_Rut.out"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(run.months));
  ExpectAllFinite(rows);
  // Even with the heave, the reliable total rut stays at or above its average.
  for (const auto& row : rows) EXPECT_GE(row[3], row[1]);
}

TEST(DistressReliability, StiffBottomLayerBlockOfTheRutFileLeavesRuttingUnchanged) {
  // The .rut file carries one block more than the project has layers (the
  // stiff layer the analysis appends). Its values raise the totals but must
  // not enter the spread of the total rut.
  std::vector<double> reference;
  for (double stiff : {0.0, 5.0}) {
    SCOPED_TRACE(stiff);
    FinishedRun run;
    FlexiblePavement(run);
    // One stiff layer is appended, so .rut carries a layer block the project table does not list.
    run.appendedLayers = 1;
    for (int s = 0; s < run.locations; ++s) {
      // Sublayer 6 is the appended layer's only sublayer. It is given the same value for every
      // location and month.
      for (int m = 1; m <= run.months; ++m) run.rut(6, s, m) = stiff;
    }
    run.WriteAll();
    velmo::PredictDistressReliability(run.Inputs(1));
    const auto rows = Rows(run.Lines("_Total_Rut.out"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(run.months));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double spread = rows[i][3] - rows[i][1];
      // The first pass (stiff 0) records the spread for each month, and the second pass compares
      // against it.
      if (reference.size() < rows.size()) {
        reference.push_back(spread);
      } else {
        // Printed to four digits: the spread is known to the larger value's last digit.
        EXPECT_NEAR(spread, reference[i], 2 * kPrinted * rows[i][3]);
      }
    }
  }
}

TEST(DistressReliability, ExistingAsphaltUnderAnOverlayReflectsAndTheAllowanceSlowsIt) {
  // 2 in overlay on 6 in of existing asphalt on a granular base.
  auto reflected = [](bool allowance) {
    FinishedRun run;
    run.designType = 1;
    run.months = 60;
    // Layer 1 is the 2 in overlay and layer 2 is the 6 in existing asphalt. designType 1 is the
    // overlay design.
    run.layers = {{0, 2.0, 1}, {0, 6.0, 1}, {3, 8.0, 1}, {5, 96.0, 1}};
    run.damageDepths = {0.0, 2.0, 8.0};
    run.damageDepthSublayer = {0, 0, 1};
    for (int m = 1; m <= run.months; ++m) {
      for (int s = 0; s < run.locations; ++s) run.damage(2, s, m) = 0.01 * m;
    }
    run.WriteAll();
    auto in = run.Inputs(1);
    // existingAge is indexed by layer number, so the existing asphalt, layer 2, is 15 years old.
    in.existingAge[2] = 15.0;
    // The allowance flag is set on layer 3, the granular base under the existing asphalt.
    if (allowance) in.overlayAllowanceFlag[3] = 1;
    velmo::PredictDistressReliability(in);
    const auto ac = Rows(run.Lines("_AC_Refl_Crack_Crack.out"));
    // The overlay depth has none of its own: no bottom-up cracking.
    for (const auto& row : Rows(run.Lines("_Bottom_Up_Crack.out"))) EXPECT_EQ(row[1], 0.0);
    EXPECT_EQ(ac.size(), 60u);
    std::vector<double> values;
    for (const auto& row : ac) values.push_back(row[1]);
    return values;
  };
  const auto plain = reflected(false);
  const auto allowed = reflected(true);
  velmo::CrackEstimate cracking;
  // Damage reaches 0.01 × 60 = 0.6 by the last month. Its bottom-up cracking over 8 in bounds what
  // can reflect.
  velmo::FatigueCrackTransfer(0.6, cracking, 0.9, kBottomUp, 8.0);
  for (std::size_t i = 1; i < plain.size(); ++i) {
    // Reflected cracking never falls from month to month, and the allowance never raises it beyond
    // rounding.
    EXPECT_GE(plain[i], plain[i - 1]);
    EXPECT_LE(allowed[i], plain[i] * (1.0 + kPrinted));
  }
  // Never more than all of the layer's own cracking reflects.
  EXPECT_LE(plain.back(), cracking.average / 60.0 * (1.0 + kPrinted));
  EXPECT_GT(plain.back(), 0.0);
  EXPECT_LT(allowed.back(), plain.back());
}

TEST(DistressReliability, StabilizedBaseGetsItsReflectionFile) {
  FinishedRun run;
  StabilizedBasePavement(run, true);
  velmo::PredictDistressReliability(run.Inputs(1));
  const auto lines = run.Lines("_CTB_Refl_Crack_Crack.out");
  EXPECT_EQ(lines[0], "CTB Reflective Cracking");
  EXPECT_EQ(lines[1], "Month\tAverage (%)\tVariance\tPCC Refl Cracking for Reliability (%)");
  const auto rows = Rows(lines);
  ASSERT_EQ(rows.size(), 36u);
  ExpectAllFinite(rows);
  EXPECT_EQ(rows[0][1], 0.0);  // 4 in of overlay hold the cracks for a year
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i][1], rows[i - 1][1]);
  EXPECT_GT(rows.back()[1], 0.0);
  // The cap C4 = 100 divided by 60 bounds the CTB reflection, about 1.67.
  EXPECT_LE(rows.back()[1], kStabilized.C4 / 60.0);
}

TEST(DistressReliability, ConcreteSlabCrackingNeedsItsInputAndAPositiveSecondValue) {
  auto concreteRun = [](FinishedRun& run) {
    run.designType = 1;
    run.months = 12;
    // Layer 2, with code 4, is the concrete slab under 4 in of asphalt.
    run.layers = {{0, 4.0, 1}, {4, 9.0, 1}, {5, 96.0, 1}};
    run.damageDepths = {0.0, 4.0};
    run.damageDepthSublayer = {0, 0};
    run.WriteAll();
  };
  {
    FinishedRun run;
    concreteRun(run);
    auto in = run.Inputs(1);
    // Concrete type 1 at layer 2 with a positive second value needs slab cracking. No
    // concreteCracking has been given yet, so the call must be refused.
    in.pccType[2] = 1;
    in.pccFirstValue[2] = 10.0;
    in.pccSecondValue[2] = 15.0;
    try {
      velmo::PredictDistressReliability(in);
      ADD_FAILURE() << "a concrete slab without its slab cracking was accepted";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused);
    }
    // The refusal comes before any output file is written.
    EXPECT_FALSE(run.Exists("_Top_Down_Crack.out"));
    // The csv name is appended to base with no separator, so it sits in the scratch folder as
    // "pJPCP_Cracking.csv".
    std::ofstream csv(run.base + "JPCP_Cracking.csv");
    csv << "heading\n";
    for (int m = 1; m <= 12; ++m) {
      csv << m;
      // Fields 2 to 16 are zeros. The 17th field, written next, holds the cracking, 2 × month.
      for (int f = 2; f <= 16; ++f) csv << ",0";
      csv << "," << 2.0 * m << "\n";
    }
    csv.close();
    in.concreteCracking = velmo::ReadConcreteCracking(run.base + "JPCP_Cracking.csv", 12);
    velmo::PredictDistressReliability(in);
    const auto rows = Rows(run.Lines("_PCC_Refl_Crack_Crack.out"));
    ASSERT_EQ(rows.size(), 12u);
    ExpectAllFinite(rows);
    EXPECT_GT(rows.back()[1], 0.0);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i][1], rows[i - 1][1]);
    // With a second value of 0 the report writes zero concrete reflection and puts a warning
    // through the Warnings passed in.
    in.pccSecondValue[2] = 0.0;
    std::ostringstream warningText;
    platform::Warnings warnings(warningText);
    velmo::PredictDistressReliability(in, warnings);
    for (const auto& row : Rows(run.Lines("_PCC_Refl_Crack_Crack.out"))) EXPECT_EQ(row[1], 0.0);
    EXPECT_NE(warningText.str().find("warning"), std::string::npos);
  }
  {
    // Another concrete type: the file holds 0 and the csv is not needed.
    FinishedRun run;
    concreteRun(run);
    auto in = run.Inputs(1);
    // For type 3 no concreteCracking is set, and the call still succeeds.
    in.pccType[2] = 3;
    velmo::PredictDistressReliability(in);
    for (const auto& row : Rows(run.Lines("_PCC_Refl_Crack_Crack.out"))) EXPECT_EQ(row[1], 0.0);
  }
}

TEST(DistressReliability, RefusesMissingShortOrUnusableInputBeforeWritingAnything) {
  struct Case {
    const char* what;
    void (*spoil)(FinishedRun&, velmo::DistressReliabilityInputs&);
  };
  const Case cases[] = {
      {"no .rut", [](FinishedRun& r, velmo::DistressReliabilityInputs&) { fs::remove(r.base + ".rut"); }},
      {".fat short of its months",
       [](FinishedRun& r, velmo::DistressReliabilityInputs&) {
         std::ifstream in(r.base + ".fat");
         std::stringstream s;
         s << in.rdbuf();
         std::string text = s.str();
         in.close();
         // The months line now promises 30 while the data holds 24, so reading runs out.
         text.replace(text.find("\n24\n"), 4, "\n30\n");  // promises 30 months, holds 24
         std::ofstream(r.base + ".fat") << text;
       }},
      {".rut cut in its totals",
       [](FinishedRun& r, velmo::DistressReliabilityInputs&) {
         std::ifstream in(r.base + ".rut");
         std::stringstream s;
         s << in.rdbuf();
         const std::string text = s.str();
         in.close();
         // Dropping the last 60 characters cuts the total rut values that end the file.
         std::ofstream(r.base + ".rut") << text.substr(0, text.size() - 60);
       }},
      {"criteria the project reader could not read",
       [](FinishedRun& r, velmo::DistressReliabilityInputs& in) {
         // A set line and problem mark criteria the reader failed on. The report refuses them
         // instead of using the values.
         in.criteria.line = 29;
         in.criteria.problem = "a distress criterion (flag, limit, reliability) was expected";
         (void)r;
       }},
      {"rutting reliability 1.0",
       [](FinishedRun&, velmo::DistressReliabilityInputs& in) { in.criteria.criterion[5].reliability = 1.0; }},
      {"depth table shorter than the .fat depths",
       [](FinishedRun&, velmo::DistressReliabilityInputs& in) { in.depthAcThickness.resize(2); }},
      {"layer table shorter than the layers",
       [](FinishedRun&, velmo::DistressReliabilityInputs& in) { in.existingAge.resize(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FinishedRun run;
    FlexiblePavement(run);
    run.WriteAll();
    auto in = run.Inputs(1);
    c.spoil(run, in);
    try {
      velmo::PredictDistressReliability(in);
      ADD_FAILURE() << "accepted";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused);
    }
    // None of the five files may exist after a refusal.
    for (const char* suffix : {"_Top_Down_Crack.out", "_Bottom_Up_Crack.out",
                               "_AC_Refl_Crack_Crack.out", "_Total_Rut.out", "_AC_Rut.out"}) {
      EXPECT_FALSE(run.Exists(suffix)) << suffix;
    }
  }
}

TEST(CrackingWeighted, MatchesTheCrackingReportWhereNothingReflects) {
  FinishedRun run;
  FlexiblePavement(run);
  run.WriteAll();
  // An overlay of 5.5 in is the whole new asphalt, so nothing reflects and the two reports should
  // agree.
  const CrackingCase crack(run, 5.5);
  velmo::PredictCracking(crack);
  const auto top = run.Lines("_Top_Down_Crack.out");
  const auto bottom = run.Lines("_Bottom_Up_Crack.out");
  const auto ac = run.Lines("_AC_Refl_Crack_Crack.out");
  velmo::PredictCrackingWeighted(crack);
  // The files must be identical line for line, not just close in value.
  EXPECT_EQ(run.Lines("_Top_Down_Crack.out"), top);
  EXPECT_EQ(run.Lines("_Bottom_Up_Crack.out"), bottom);
  EXPECT_EQ(run.Lines("_AC_Refl_Crack_Crack.out"), ac);
  EXPECT_EQ(top.size(), static_cast<std::size_t>(run.months) + 2);
}

TEST(CrackingWeighted, NewStabilizedBaseReflectsOnlyItsFirstMonth) {
  // Damage that stays at its first month's value: both reports agree; damage
  // that keeps growing: the weighted form keeps the first month's cracking.
  for (bool growing : {false, true}) {
    SCOPED_TRACE(growing);
    FinishedRun run;
    StabilizedBasePavement(run, growing);
    const CrackingCase crack(run, 4.0);
    velmo::PredictCracking(crack);
    const auto plain = Rows(run.Lines("_CTB_Refl_Crack_Crack.out"));
    velmo::PredictCrackingWeighted(crack);
    const auto weighted = Rows(run.Lines("_CTB_Refl_Crack_Crack.out"));
    ASSERT_EQ(weighted.size(), 36u);
    velmo::CrackEstimate first, share;
    // The first month's damage at location 0 goes through the capped transfer at reliability 0.5.
    velmo::CappedCrackTransfer(run.damage(2, 0, 1), first, 0.5, kStabilized);
    for (int m = 1; m <= 36; ++m) {
      // Age here is (m − 1) / 12, so month 1 counts as age 0.
      velmo::ReflectiveCrackTransfer((m - 1) / 12.0, 4.0, share, 0.5, {1.0, 1.0, 1.0});
      // Expected = first-month cracking × reflected share in percent ÷ 100, then ÷ 60 as in the
      // other reflection checks.
      const double expected = first.average * share.average / 100.0 / 60.0;
      EXPECT_NEAR(weighted[m - 1][1], expected, kPrinted * expected);
      if (!growing) {
        // With constant damage both forms print exactly the same text value.
        EXPECT_EQ(weighted[m - 1][1], plain[m - 1][1]);
      }
    }
    if (growing) {
      EXPECT_LT(weighted.back()[1], plain.back()[1]);
    }
  }
}

TEST(CrackingWeighted, ConcreteCrackingIsScaledByItsReflectionThroughTheOverlay) {
  FinishedRun run;
  run.designType = 1;
  run.months = 48;
  run.layers = {{0, 4.0, 1}, {4, 9.0, 1}, {5, 96.0, 1}};
  run.damageDepths = {0.0, 4.0};
  run.damageDepthSublayer = {0, 0};
  run.WriteAll();
  std::ofstream csv(run.base + "JPCP_Cracking.csv");
  csv << "heading\n";
  for (int m = 1; m <= run.months; ++m) {
    csv << m;
    for (int f = 2; f <= 16; ++f) csv << ",0";
    csv << "," << 1.0 * m << "\n";
  }
  csv.close();
  // An overlay of 4 in with layer 2, the concrete slab, as the first existing layer.
  CrackingCase crack(run, 4.0, 2);
  // Concrete type 2 at layer 2 with values 10 and 15.
  crack.pcc[2] = 2;
  crack.first[2] = 10.0;
  crack.second[2] = 15.0;
  crack.inputs.concreteCracking = velmo::ReadConcreteCracking(run.base + "JPCP_Cracking.csv", run.months);
  velmo::PredictCracking(crack);
  const auto plain = Rows(run.Lines("_PCC_Refl_Crack_Crack.out"));
  velmo::PredictCrackingWeighted(crack);
  const auto weighted = Rows(run.Lines("_PCC_Refl_Crack_Crack.out"));
  ASSERT_EQ(weighted.size(), 48u);
  velmo::CrackEstimate share;
  for (int m = 1; m <= 48; ++m) {
    // Age here is m / 12, so month 12 counts as a full year.
    velmo::ReflectiveCrackTransfer(m / 12.0, 4.0, share, 0.5, {1.0, 1.0, 1.0});
    // Weighted = plain cracking × reflected share in percent ÷ 100. The tolerance is tied to the
    // plain value because the share can make the expected value small.
    const double expected = plain[m - 1][1] * share.average / 100.0;
    EXPECT_NEAR(weighted[m - 1][1], expected, 2 * kPrinted * plain[m - 1][1]);
  }
  EXPECT_EQ(weighted[0][1], 0.0);  // within the first year nothing has grown through 4 in
  EXPECT_GT(weighted.back()[1], 0.0);
}
