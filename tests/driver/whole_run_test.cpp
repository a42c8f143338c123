// Whole runs of Velmo on the sample projects of examples/, each on a copy in
// a fresh scratch folder, checked without any reference program:
// - the run: exit code 0, the console (the path, then one remaining-time line
//   per analysis step, the last "00h 00min 00sec") and progress.tmp;
// - the layouts of every result file (header lines and row counts worked out
//   from the inputs), no "nan" or "inf" anywhere;
// - physical laws: damage, rut depths and cracking never fall from one month
//   to the next, stay non-negative and within the cap of their transfer
//   function; the reflective files exist only for the layers that cause them;
// - metamorphic relations on shortened copies (doubled traffic, unit system,
//   repeated runs, another working folder);
// - golden results: .fat, .rut and the cracking outputs as kept under
//   tests/golden/<sample>/. After a deliberate change of results, rewrite them
//   with VELMO_UPDATE_GOLDEN=1 and commit them with the reason;
// - refused input: broken copies of the flexible sample end with exit code 2,
//   one line on stderr naming the file, and no result file.
//
// Every run goes through `timeout 300`, so a hang fails the test instead of
// stalling CI.
//
// Sanitizer check of the refused-input table (AddressSanitizer and
// UndefinedBehaviorSanitizer in Velmo itself):
//   cmake -S . -B build-asan -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF &&
//   cmake --build build-asan -j3 --target Velmo driver_tests &&
//   ctest --test-dir build-asan -R 'BrokenFlexibleProject' --output-on-failure
// A sanitizer report fails these tests: it is a second line on stderr (or,
// for AddressSanitizer, an exit code other than 2).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Results are printed with four significant digits (scientific, precision 3):
// a printed value is off its true value by at most half a unit of the fourth
// digit, so a relation between two printed values holds to 1e-3 relative.
constexpr double kPrintedRelativeTolerance = 1.5e-3;
// Golden comparison: the files are text of the same program, so only a
// genuine change of results may differ; 1e-9 leaves room for nothing else.
constexpr double kGoldenRelativeTolerance = 1e-9;
// Monthly histories are cumulative: a fall smaller than this (relative to the
// larger value) would be print rounding, which the monthly values do not have.
constexpr double kMonotoneSlack = 1e-12;

const char* const kSamples[] = {"flexible", "flexible_mode1", "rehab_overlay", "ctb_base", "ac_over_pcc"};

// ---------------------------------------------------------------- text files

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Tokens(const std::string& line, const std::string& separators = " \t") {
  std::vector<std::string> out;
  std::string current;
  for (char c : line) {
    if (separators.find(c) != std::string::npos) {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

bool ParseNumber(const std::string& token, double& value) {
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end != token.c_str() && *end == '\0';
}

double Number(const std::string& token) {
  double value = 0.0;
  EXPECT_TRUE(ParseNumber(token, value)) << "not a number: \"" << token << "\"";
  return value;
}

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> out;
  for (const auto& t : Tokens(line)) out.push_back(Number(t));
  return out;
}

// Edits line n (1-based) of a file.
void EditLine(const fs::path& path, int n, const std::function<std::string(const std::string&)>& edit) {
  auto lines = Lines(ReadText(path));
  ASSERT_LE(n, static_cast<int>(lines.size())) << path;
  lines[n - 1] = edit(lines[n - 1]);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteText(path, text);
}

// Replaces comma field k (1-based) of line n.
void EditCsvField(const fs::path& path, int n, int k, const std::string& value) {
  EditLine(path, n, [&](const std::string& line) {
    auto fields = Tokens(line, ",");
    fields.at(k - 1) = value;
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out;
  });
}

// ------------------------------------------------------ facts of the inputs

int MonthOfDate(const std::string& line) { return std::atoi(Tokens(line, "/").at(0).c_str()); }
int YearOfDate(const std::string& line) { return std::atoi(Tokens(line, "/").at(2).c_str()); }

// What a project's inputs say its run must produce, read here from the files
// in the standard layout of the samples (each header value first on its line).
struct ProjectFacts {
  std::string name;
  fs::path folder;
  int designType = 0;
  int trafficMode = 0;
  int unitSystem = 1;
  std::vector<int> layerCodes;  // input layers 1..N, by list position
  int months = 0;                // analysis months
  int steps = 0;                 // analysis steps: 5 per walked sub-period
  bool strainFiles = false;      // Response.txt present
  int climateNodes = 0;          // node rows of _space.dat
  int axleTypes = 1;             // strain rows per load location: axle types 0 .. highest present
  int loadLocations = 1;         // 21 wander offsets with a positive wander deviation, else 1
  double capTopDown = 0.0, capBottomUp = 0.0, capStabilized = 0.0;
  // Concrete reflective cracking inputs.
  double laneWidth = 0.0, jointSpacing = 0.0;
  std::vector<double> slabsCracked;  // field 17 of JPCP_Cracking.csv, per month

  fs::path base() const { return folder / name; }
  int locations() const { return trafficMode == 0 ? 10 : 13; }
  bool has(int code) const { return std::count(layerCodes.begin(), layerCodes.end(), code) > 0; }
};

ProjectFacts ReadFacts(const fs::path& folder, const std::string& name) {
  ProjectFacts f;
  f.name = name;
  f.folder = folder;
  const auto qrn = Lines(ReadText(folder / (name + ".qrn")));
  f.unitSystem = std::atoi(qrn.at(12).c_str());
  f.designType = std::atoi(qrn.at(16).c_str());
  f.trafficMode = std::atoi(qrn.at(33).c_str());
  const int n = std::atoi(Tokens(qrn.at(39)).at(1).c_str());
  for (int i = 0; i < n; ++i) f.layerCodes.push_back(std::atoi(Tokens(qrn.at(40 + i)).at(1).c_str()));

  // First climate period of the run: the dates of the project (the second
  // date stands for the first in a rehabilitation).
  const std::string& first = qrn.at(f.designType == 1 ? 19 : 18);
  const std::string& third = qrn.at(20);
  const int startPeriod = 12 * (YearOfDate(third) - YearOfDate(first)) - MonthOfDate(first) + MonthOfDate(third);

  if (f.trafficMode == 0) {
    const auto generalLines = Lines(ReadText(folder / (name + "_GeneralOutput.csv")));
    const auto general = Tokens(generalLines.at(0), ",");
    f.months = static_cast<int>(std::trunc(Number(general.at(1)) * 12.0));
    if (Number(Tokens(generalLines.at(1), ",").at(4)) > 0.0) f.loadLocations = 21;
    const char* const axleFiles[] = {"_SingleAxleOutput.csv", "_TandemAxleOutput.csv", "_TridemAxleOutput.csv",
                                     "_QuadAxleOutput.csv"};
    for (int t = 0; t < 4; ++t) {
      const auto rows = Lines(ReadText(folder / (name + axleFiles[t])));
      for (int j = 0; j < f.months && j < static_cast<int>(rows.size()); ++j) {
        const auto fields = Tokens(rows[j], ",");
        for (std::size_t b = 2; b < fields.size(); ++b) {
          if (Number(fields[b]) > 0.0) f.axleTypes = t + 1;
        }
      }
    }
  } else {
    const auto traffic = Lines(ReadText(folder / Tokens(qrn.at(34)).at(0)));
    const std::string& d1 = traffic.at(3);
    const std::string& d2 = traffic.at(4);
    f.months = 12 * (YearOfDate(d2) - YearOfDate(d1)) + (MonthOfDate(d2) - MonthOfDate(d1)) + 1;
    if (Number(Tokens(traffic.at(2)).at(0)) > 0.0) f.loadLocations = 21;
  }

  // Sub-periods per climate period from _space.dat.
  const auto space = Lines(ReadText(folder / (name + "_space.dat")));
  const int nodes = std::atoi(space.at(0).c_str()) - 1;
  f.climateNodes = nodes;
  std::size_t at = 2 + nodes;
  const int periods = std::atoi(space.at(at++).c_str());
  std::vector<int> subPeriods(periods + 1, 0);
  for (int p = 1; p <= periods; ++p) {
    subPeriods[p] = std::atoi(space.at(at++).c_str()) + 1;
    for (int s = 1; s <= subPeriods[p]; ++s) at += (s == 2 ? 1 : 0) + 1 + nodes + 1;
  }
  for (int p = startPeriod + 1; p <= startPeriod + f.months && p <= periods; ++p) f.steps += 5 * subPeriods[p];

  f.strainFiles = fs::exists(folder / (name + "Response.txt"));

  const auto calibration = Lines(ReadText(folder / (name + "CalibrationFactor.dat")));
  f.capTopDown = Number(Tokens(calibration.at(23)).at(6));
  f.capBottomUp = Number(Tokens(calibration.at(24)).at(6));
  f.capStabilized = Number(Tokens(calibration.at(25)).at(6));

  if (f.has(4) && fs::exists(folder / (name + "_Rehab_Info.dat"))) {
    // The slab's record in the samples: one line "type X S m ..." with the
    // slab type 1 or 2, then lane width X and joint spacing S written with a
    // decimal point (the other records start with a condition form and a
    // whole count, or are the two-value age lines).
    const auto rehab = Lines(ReadText(folder / (name + "_Rehab_Info.dat")));
    for (const auto& line : rehab) {
      const auto t = Tokens(line);
      if (t.size() >= 3 && (t[0] == "1" || t[0] == "2") && t[1].find('.') != std::string::npos &&
          !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && t.size() >= 6) {
        f.laneWidth = Number(t[1]);
        f.jointSpacing = Number(t[2]);
        break;
      }
    }
    const auto jpcp = Lines(ReadText(folder / (name + "JPCP_Cracking.csv")));
    for (std::size_t i = 1; i < jpcp.size(); ++i) f.slabsCracked.push_back(Number(Tokens(jpcp[i], ",").at(16)));
  }
  return f;
}

// ------------------------------------------------------------------- runs

struct RunOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs Velmo in `workingFolder` on `projectArgument`; stdout and stderr go to
// files beside (not inside) the project folder.
RunOutcome RunVelmo(const fs::path& workingFolder, const std::string& projectArgument, const fs::path& logFolder) {
  const fs::path out = logFolder / "stdout.txt";
  const fs::path err = logFolder / "stderr.txt";
  const std::string command = "cd '" + workingFolder.string() + "' && timeout 300 '" VELMO_EXE "' '" +
                              projectArgument + "' >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  const int status = std::system(command.c_str());
  RunOutcome r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

std::string SafeName(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

// A scratch folder per test, removed afterwards.
class ScratchTest {
 protected:
  void MakeScratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch_ = fs::temp_directory_path() /
               SafeName(std::string("velmo_run_") + info->test_suite_name() + "_" + info->name() + "_" +
                        std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void RemoveScratch() {
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }
  // Copies examples/<sample> into the scratch folder under `as`.
  fs::path CopySample(const std::string& sample, const std::string& as) const {
    const fs::path to = scratch_ / as;
    fs::copy(fs::path(SOURCE_ROOT) / "examples" / sample, to, fs::copy_options::recursive);
    return to;
  }
  fs::path scratch_;
};

// The analysis length of a processed-traffic project becomes `years`.
void ShortenTo(const fs::path& folder, const std::string& name, const std::string& years) {
  EditCsvField(folder / (name + "_GeneralOutput.csv"), 1, 2, years);
}

// Files a run writes into the project folder: every file that the sample
// copy did not hold.
std::set<std::string> WrittenFiles(const fs::path& folder, const std::string& sample) {
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(fs::path(SOURCE_ROOT) / "examples" / sample)) {
    inputs.insert(e.path().filename().string());
  }
  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (!inputs.count(n)) written.insert(n);
  }
  return written;
}

// ------------------------------------------------------------ output layouts

// A month table: rows of values, one row per month.
using MonthTable = std::vector<std::vector<double>>;

struct FatFile {
  int depths = 0, locations = 0, months = 0;
  MonthTable rows;  // per month: location-major, depth-minor
};

FatFile CheckFatLayout(const ProjectFacts& f) {
  FatFile fat;
  const std::string text = ReadText(f.base().string() + ".fat");
  const auto lines = Lines(text);
  EXPECT_GE(lines.size(), 5u);
  if (lines.size() < 5) return fat;
  fat.depths = std::atoi(lines[0].c_str());
  EXPECT_EQ(lines[0], std::to_string(fat.depths));
  EXPECT_GE(fat.depths, 1);
  const auto depthValues = Numbers(lines[1]);
  EXPECT_EQ(static_cast<int>(depthValues.size()), fat.depths);
  EXPECT_TRUE(!lines[1].empty() && lines[1].back() == '\t') << "each depth is followed by a tab";
  if (!depthValues.empty()) {
    EXPECT_EQ(depthValues[0], 0.0) << "the first damage depth is the surface";
  }
  EXPECT_TRUE(std::is_sorted(depthValues.begin(), depthValues.end()));
  fat.locations = std::atoi(lines[2].c_str());
  EXPECT_EQ(fat.locations, f.locations());
  const std::size_t monthLine = 3 + fat.locations;
  EXPECT_GT(lines.size(), monthLine);
  if (lines.size() <= monthLine) return fat;
  for (int s = 0; s < fat.locations; ++s) {
    EXPECT_EQ(Tokens(lines[3 + s]).size(), 2u) << "location line " << s << ": x, a tab, y";
  }
  fat.months = std::atoi(lines[monthLine].c_str());
  EXPECT_EQ(fat.months, f.months);
  EXPECT_EQ(lines.size(), monthLine + 1 + fat.months) << ".fat line count";
  for (std::size_t i = monthLine + 1; i < lines.size(); ++i) {
    auto row = Numbers(lines[i]);
    EXPECT_EQ(static_cast<int>(row.size()), fat.locations * fat.depths) << ".fat month line " << i - monthLine;
    EXPECT_TRUE(!lines[i].empty() && lines[i].back() == '\t');
    fat.rows.push_back(std::move(row));
  }
  return fat;
}

struct RutFile {
  int layers = 0, sublayers = 0;
  std::vector<int> codes;
  std::vector<MonthTable> perLayer;
  MonthTable total;
};

RutFile CheckRutLayout(const ProjectFacts& f) {
  RutFile rut;
  const auto lines = Lines(ReadText(f.base().string() + ".rut"));
  EXPECT_GE(lines.size(), 3u);
  if (lines.size() < 3) return rut;
  const auto counts = Tokens(lines[0]);
  EXPECT_EQ(counts.size(), 2u);
  if (counts.size() != 2) return rut;
  rut.layers = std::atoi(counts[0].c_str());
  rut.sublayers = std::atoi(counts[1].c_str());
  // The analysis may append a stiff bottom layer under the input layers.
  EXPECT_TRUE(rut.layers == static_cast<int>(f.layerCodes.size()) ||
              rut.layers == static_cast<int>(f.layerCodes.size()) + 1)
      << rut.layers;
  std::size_t at = 1;
  int sublayerSum = 0;
  for (int j = 1; j <= rut.layers && at < lines.size(); ++j, ++at) {
    const auto t = Tokens(lines[at]);
    EXPECT_EQ(t.size(), 3u);
    if (t.size() != 3) return rut;
    EXPECT_EQ(std::atoi(t[0].c_str()), j);
    const int code = std::atoi(t[1].c_str());
    rut.codes.push_back(code);
    if (j <= static_cast<int>(f.layerCodes.size())) {
      EXPECT_EQ(code, f.layerCodes[j - 1]) << "layer " << j;
    } else {
      EXPECT_EQ(code, 1) << "the appended bottom layer is bedrock";
    }
    sublayerSum += std::atoi(t[2].c_str());
  }
  EXPECT_EQ(sublayerSum, rut.sublayers) << "the sublayers of the layers add up to the count";
  const int locations = std::atoi(lines.at(at).c_str());
  EXPECT_EQ(locations, f.locations());
  at += 1 + locations;
  EXPECT_EQ(std::atoi(lines.at(at).c_str()), f.months);
  ++at;
  const std::size_t expected = at + rut.layers * (1 + f.months) + 1 + f.months;
  EXPECT_EQ(lines.size(), expected) << ".rut line count";
  if (lines.size() != expected) return rut;
  for (int j = 1; j <= rut.layers; ++j) {
    EXPECT_EQ(lines[at], std::to_string(j));
    ++at;
    MonthTable table;
    for (int m = 0; m < f.months; ++m, ++at) {
      table.push_back(Numbers(lines[at]));
      EXPECT_EQ(static_cast<int>(table.back().size()), locations);
    }
    rut.perLayer.push_back(std::move(table));
  }
  EXPECT_EQ(lines[at], "Total Permanent Deformation");
  for (++at; at < lines.size(); ++at) {
    rut.total.push_back(Numbers(lines[at]));
    EXPECT_EQ(static_cast<int>(rut.total.back().size()), locations);
  }
  return rut;
}

struct CrackFile {
  const char* suffix;
  const char* title;
  const char* unit;
};

const CrackFile kTopDown{"_Top_Down_Crack.out", "Longitudinal Cracking", "Length (ft/500 ft)"};
const CrackFile kBottomUp{"_Bottom_Up_Crack.out", "Fatigue Cracking", "Area (ft2/500ft)"};
const CrackFile kPccReflective{"_PCC_Refl_Crack_Crack.out", "PCC Reflective Cracking", "Area (%)"};
const CrackFile kCtbReflective{"_CTB_Refl_Crack_Crack.out", "CTB Reflective Cracking", "Area (%)"};
const CrackFile kAcReflective{"_AC_Refl_Crack_Crack.out", "AC Reflective Cracking", "Area (%)"};

// The monthly values of a cracking output, after checking its layout.
std::vector<double> CheckCrackLayout(const ProjectFacts& f, const CrackFile& file) {
  std::vector<double> values;
  const auto lines = Lines(ReadText(f.base().string() + file.suffix));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(2 + f.months)) << file.suffix;
  if (lines.size() < 2) return values;
  EXPECT_EQ(lines[0], file.title) << file.suffix;
  EXPECT_EQ(lines[1], std::string("Month\t") + file.unit) << file.suffix;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto t = Tokens(lines[i], "\t");
    EXPECT_EQ(t.size(), 2u) << file.suffix << " line " << i + 1;
    if (t.size() != 2) continue;
    EXPECT_EQ(t[0], std::to_string(i - 1)) << file.suffix;
    values.push_back(Number(t[1]));
  }
  return values;
}

// Every result file of the project folder: no "nan" or "inf" token.
void ExpectNoNonFiniteText(const fs::path& folder, const std::set<std::string>& written) {
  for (const auto& name : written) {
    const std::string text = ReadText(folder / name);
    for (const auto& token : Tokens(text, " \t\r\n,")) {
      std::string t;
      for (char c : token) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
      const bool nonFinite = t == "nan" || t == "inf" || t == "infinity" || t.rfind("nan(", 0) == 0;
      EXPECT_FALSE(nonFinite) << name << " holds \"" << token << "\"";
    }
  }
}

void ExpectNonDecreasing(const std::vector<double>& series, const std::string& what) {
  for (std::size_t m = 1; m < series.size(); ++m) {
    const double slack = kMonotoneSlack * std::max(std::fabs(series[m]), std::fabs(series[m - 1]));
    EXPECT_GE(series[m], series[m - 1] - slack) << what << ": falls in month " << m + 1;
  }
}

// Column c of a month table as a series over the months.
std::vector<double> Column(const MonthTable& table, std::size_t c) {
  std::vector<double> out;
  for (const auto& row : table) out.push_back(c < row.size() ? row[c] : 0.0);
  return out;
}

// ------------------------------------------------------------ golden files

std::vector<std::string> GoldenNames(const ProjectFacts& f) {
  std::vector<std::string> names = {f.name + ".fat", f.name + ".rut", f.name + kTopDown.suffix,
                                    f.name + kBottomUp.suffix, f.name + kAcReflective.suffix};
  if (f.has(2)) names.push_back(f.name + kCtbReflective.suffix);
  if (f.has(4)) names.push_back(f.name + kPccReflective.suffix);
  return names;
}

// Token by token: numbers within the golden tolerance, other text equal.
void ExpectMatchesGolden(const fs::path& actualPath, const fs::path& goldenPath) {
  ASSERT_TRUE(fs::exists(goldenPath)) << goldenPath
                                      << " is missing: run the test once with VELMO_UPDATE_GOLDEN=1 and commit it";
  const auto actual = Lines(ReadText(actualPath));
  const auto golden = Lines(ReadText(goldenPath));
  ASSERT_EQ(actual.size(), golden.size()) << actualPath.filename();
  int reported = 0;
  for (std::size_t i = 0; i < golden.size() && reported < 5; ++i) {
    const auto a = Tokens(actual[i]);
    const auto g = Tokens(golden[i]);
    if (a.size() != g.size()) {
      ADD_FAILURE() << actualPath.filename() << " line " << i + 1 << ": " << a.size() << " values, golden " << g.size();
      ++reported;
      continue;
    }
    for (std::size_t k = 0; k < g.size(); ++k) {
      double x = 0.0, y = 0.0;
      const bool numeric = ParseNumber(a[k], x) && ParseNumber(g[k], y);
      const bool same = numeric ? std::fabs(x - y) <= kGoldenRelativeTolerance * std::max(std::fabs(x), std::fabs(y))
                                : a[k] == g[k];
      if (!same) {
        ADD_FAILURE() << actualPath.filename() << " line " << i + 1 << " value " << k + 1 << ": " << a[k]
                      << ", golden " << g[k];
        if (++reported >= 5) break;
      }
    }
  }
}

// =========================================================== sample runs

class SampleRun : public ::testing::TestWithParam<const char*>, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

// One run per sample (the longest sample runs 20 years), all checks on it.
// "HHh MMmin SSsec": two or more hour digits, two for minutes and seconds.
bool IsRemainingTime(const std::string& line) {
  const auto h = line.find("h ");
  if (h == std::string::npos || h < 2 || line.size() != h + 13) return false;
  const std::string rest = line.substr(h);
  auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(line.substr(0, h)) && digits(rest.substr(2, 2)) && rest.substr(4, 4) == "min " &&
         digits(rest.substr(8, 2)) && rest.substr(10, 3) == "sec";
}

TEST_P(SampleRun, RunsToTheEndWithExactLayoutsLawfulResultsAndGoldenValues) {
  const std::string sample = GetParam();
  if (!fs::exists(fs::path(SOURCE_ROOT) / "examples" / sample / (sample + ".qrn"))) {
    GTEST_SKIP() << "examples/" << sample << " has no project file yet";
  }
  const fs::path folder = CopySample(sample, sample);
  const ProjectFacts f = ReadFacts(folder, sample);
  ASSERT_GT(f.months, 0);
  ASSERT_GT(f.steps, 0);

  const RunOutcome run = RunVelmo(folder, sample + ".qrn", scratch_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  {
    SCOPED_TRACE("console and progress.tmp");
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + f.steps)) << "the path, then one line per analysis step";
    EXPECT_EQ(lines[0], sample + ".qrn");
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_TRUE(IsRemainingTime(lines[i])) << "line " << i + 1 << ": " << lines[i];
    }
    EXPECT_EQ(lines.back(), "00h 00min 00sec");
    EXPECT_EQ(ReadText(f.base().string() + "progress.tmp"), "00h 00min 00sec") << "the last estimate, no line end";
  }

  const std::set<std::string> written = WrittenFiles(folder, sample);
  {
    SCOPED_TRACE("the result files of the project");
    std::set<std::string> expected = {sample + ".fat",
                                      sample + ".rut",
                                      sample + "_IRI_Fat_Info.txt",
                                      sample + "_modulus.tmp",
                                      sample + "progress.tmp",
                                      sample + "VersionVelmo.txt",
                                      sample + kTopDown.suffix,
                                      sample + kBottomUp.suffix,
                                      sample + kAcReflective.suffix};
    if (f.has(2)) expected.insert(sample + kCtbReflective.suffix);
    if (f.has(4)) expected.insert(sample + kPccReflective.suffix);
    if (f.strainFiles) {
      expected.insert(sample + "_TensStrain.txt");
      expected.insert(sample + "_VertStrain.txt");
    }
    for (const auto& name : expected) EXPECT_TRUE(written.count(name)) << name << " not written";
    // The stabilized and concrete files exist only where those layers do.
    EXPECT_EQ(written.count(sample + kCtbReflective.suffix), f.has(2) ? 1u : 0u);
    EXPECT_EQ(written.count(sample + kPccReflective.suffix), f.has(4) ? 1u : 0u);
    EXPECT_EQ(written.count(sample + "_TensStrain.txt"), f.strainFiles ? 1u : 0u);
    ExpectNoNonFiniteText(folder, written);
  }

  if (f.strainFiles) {
    SCOPED_TRACE("strain files: title line, header row, one row per axle type and load location and step, notes");
    // Notes: "Notes:", then for the tensile file "1.", six load-location
    // lines, "2.", a heading and the analysis-location lines (ten and two
    // definitions with processed traffic, thirteen with a load group).
    const std::size_t tensileNotes = 1 + 1 + 6 + 2 + (f.trafficMode == 0 ? 12 : 13);
    const std::size_t verticalNotes = 1 + 6;
    const std::size_t rows = static_cast<std::size_t>(f.steps) * f.axleTypes * f.loadLocations;
    struct StrainFile {
      const char* suffix;
      const char* title;
      std::size_t notes;
    };
    for (const StrainFile& file : {StrainFile{"_TensStrain.txt", "Tensile Strain Response", tensileNotes},
                                   StrainFile{"_VertStrain.txt", "Vertical Strain Response", verticalNotes}}) {
      const auto lines = Lines(ReadText(f.base().string() + file.suffix));
      ASSERT_EQ(lines.size(), 2 + rows + file.notes) << file.suffix;
      EXPECT_EQ(lines[0], file.title);
      EXPECT_EQ(lines[2 + rows], "Notes:") << file.suffix;
    }
  }

  const FatFile fat = CheckFatLayout(f);
  {
    SCOPED_TRACE("fatigue damage: non-negative, never falls");
    for (std::size_t c = 0; !fat.rows.empty() && c < fat.rows[0].size(); ++c) {
      const auto series = Column(fat.rows, c);
      for (double v : series) EXPECT_GE(v, 0.0) << "column " << c;
      ExpectNonDecreasing(series, ".fat column " + std::to_string(c));
    }
  }
  {
    SCOPED_TRACE("_IRI_Fat_Info.txt: each damage depth with its layer and code");
    const auto lines = Lines(ReadText(f.base().string() + "_IRI_Fat_Info.txt"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + fat.depths));
    EXPECT_EQ(lines[0], std::to_string(fat.depths));
    for (int d = 1; d <= fat.depths; ++d) {
      const auto t = Tokens(lines[d], "\t");
      ASSERT_EQ(t.size(), 2u) << lines[d];
      const int layer = std::atoi(t[0].c_str());
      ASSERT_GE(layer, 1);
      if (layer <= static_cast<int>(f.layerCodes.size())) {
        EXPECT_EQ(std::atoi(t[1].c_str()), f.layerCodes[layer - 1]);
      }
    }
  }
  {
    SCOPED_TRACE("_modulus.tmp: sublayer table, then one line per step");
    const auto lines = Lines(ReadText(f.base().string() + "_modulus.tmp"));
    ASSERT_FALSE(lines.empty());
    const int n = std::atoi(lines[0].c_str());
    // The climate nodes, plus the stiff bottom layer when the last node is thin.
    EXPECT_TRUE(n == f.climateNodes || n == f.climateNodes + 1) << n << " sublayers, " << f.climateNodes << " nodes";
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(1 + n + f.steps));
    for (int k = 1; k <= n && k < static_cast<int>(lines.size()); ++k) {
      EXPECT_EQ(Tokens(lines[k]).size(), 3u) << "sublayer line " << k << ": number, layer, code";
    }
    for (std::size_t i = 1 + n; i < lines.size(); ++i) {
      // Month, sub-period, quintile, then modulus and Poisson ratio of every
      // sublayer and the frequency and temperature of each asphalt one.
      ASSERT_GE(Tokens(lines[i]).size(), static_cast<std::size_t>(3 + 2 * n)) << "step line " << i - n;
    }
  }

  const RutFile rut = CheckRutLayout(f);
  {
    SCOPED_TRACE("rut depths: non-negative, never fall");
    for (std::size_t j = 0; j < rut.perLayer.size(); ++j) {
      for (std::size_t c = 0; !rut.perLayer[j].empty() && c < rut.perLayer[j][0].size(); ++c) {
        const auto series = Column(rut.perLayer[j], c);
        for (double v : series) EXPECT_GE(v, 0.0) << "layer " << j + 1 << " location " << c;
        ExpectNonDecreasing(series, "layer " + std::to_string(j + 1) + " location " + std::to_string(c));
      }
    }
    for (std::size_t c = 0; !rut.total.empty() && c < rut.total[0].size(); ++c) {
      const auto series = Column(rut.total, c);
      for (double v : series) EXPECT_GE(v, 0.0) << "total, location " << c;
      ExpectNonDecreasing(series, "total rut, location " + std::to_string(c));
    }
  }

  {
    SCOPED_TRACE("cracking: layouts, never falls, within the cap of its transfer function");
    struct Law {
      const CrackFile& file;
      bool present;
      double cap;
    };
    const Law laws[] = {{kTopDown, true, f.capTopDown},
                        {kBottomUp, true, f.capBottomUp},
                        {kAcReflective, true, f.capBottomUp / 60.0},
                        {kCtbReflective, f.has(2), f.capStabilized / 60.0},
                        {kPccReflective, f.has(4), 0.0}};
    for (const Law& law : laws) {
      if (!law.present) continue;
      const auto values = CheckCrackLayout(f, law.file);
      for (double v : values) {
        EXPECT_GE(v, 0.0) << law.file.suffix;
        if (law.cap > 0.0) {
          EXPECT_LE(v, law.cap * (1.0 + kPrintedRelativeTolerance)) << law.file.suffix;
        }
      }
      ExpectNonDecreasing(values, law.file.suffix);
      if (law.file.suffix == kAcReflective.suffix && (f.designType == 0 || f.has(4))) {
        for (double v : values) EXPECT_EQ(v, 0.0) << "no asphalt reflective cracking in a new design or over concrete";
      }
      if (law.file.suffix == kPccReflective.suffix && f.jointSpacing > 0.0) {
        // (500 / S) (J / 100) X + 12 x 500 / S joint and crack length per
        // 500 ft, times 10.56: S joint spacing, X lane width, J slabs cracked.
        ASSERT_GE(f.slabsCracked.size(), values.size());
        for (std::size_t m = 0; m < values.size(); ++m) {
          const double expected = 10.56 * ((500.0 / f.jointSpacing) * (f.slabsCracked[m] / 100.0) * f.laneWidth +
                                           12.0 * 500.0 / f.jointSpacing);
          EXPECT_NEAR(values[m], expected, kPrintedRelativeTolerance * expected) << "month " << m + 1;
        }
      }
    }
  }

  {
    SCOPED_TRACE("golden results");
    const fs::path goldenFolder = fs::path(SOURCE_ROOT) / "tests/golden" / sample;
    if (std::getenv("VELMO_UPDATE_GOLDEN") != nullptr) {
      fs::create_directories(goldenFolder);
      for (const auto& name : GoldenNames(f)) {
        fs::copy_file(folder / name, goldenFolder / name, fs::copy_options::overwrite_existing);
      }
    }
    for (const auto& name : GoldenNames(f)) ExpectMatchesGolden(folder / name, goldenFolder / name);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleRun, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ====================================================== metamorphic runs

class ShortenedFlexibleRun : public ::testing::Test, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // A one-year copy of the flexible sample, after `edit`; runs it and returns
  // the folder.
  fs::path RunCopy(const std::string& as, const std::function<void(const fs::path&)>& edit = {}) {
    const fs::path folder = CopySample("flexible", as);
    ShortenTo(folder, "flexible", "1");
    if (edit) edit(folder);
    fs::create_directories(scratch_ / (as + "_logs"));
    const RunOutcome r = RunVelmo(folder, "flexible.qrn", scratch_ / (as + "_logs"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return folder;
  }

  static std::vector<double> AllNumbers(const fs::path& path) {
    std::vector<double> out;
    for (const auto& t : Tokens(ReadText(path), " \t\r\n")) out.push_back(Number(t));
    return out;
  }
};

// Result files of a run that must not depend on when or where it ran.
const char* const kResultSuffixes[] = {".fat",
                                       ".rut",
                                       "_IRI_Fat_Info.txt",
                                       "_modulus.tmp",
                                       "_Top_Down_Crack.out",
                                       "_Bottom_Up_Crack.out",
                                       "_AC_Refl_Crack_Crack.out",
                                       "_TensStrain.txt",
                                       "_VertStrain.txt"};

void ExpectSameResults(const fs::path& a, const fs::path& b, const std::string& name) {
  for (const char* suffix : kResultSuffixes) {
    const fs::path pa = a / (name + suffix);
    const fs::path pb = b / (name + suffix);
    EXPECT_EQ(fs::exists(pa), fs::exists(pb)) << suffix;
    if (fs::exists(pa)) {
      EXPECT_TRUE(ReadText(pa) == ReadText(pb)) << name + suffix << " differs";
    }
  }
}

TEST_F(ShortenedFlexibleRun, DoubledTrafficDoublesEveryFatigueDamage) {
  const fs::path once = RunCopy("once");
  const fs::path twice = RunCopy("twice", [](const fs::path& folder) {
    for (const char* axle : {"Single", "Tandem", "Tridem", "Quad"}) {
      const fs::path path = folder / (std::string("flexible_") + axle + "AxleOutput.csv");
      std::string text;
      for (const auto& line : Lines(ReadText(path))) {
        auto fields = Tokens(line, ",");
        for (std::size_t k = 2; k < fields.size(); ++k) {
          std::ostringstream doubled;
          doubled.precision(17);
          doubled << 2.0 * Number(fields[k]);
          fields[k] = doubled.str();
        }
        std::string row;
        for (std::size_t k = 0; k < fields.size(); ++k) row += (k ? "," : "") + fields[k];
        text += row + "\n";
      }
      WriteText(path, text);
    }
  });
  const auto a = Lines(ReadText(once / "flexible.fat"));
  const auto b = Lines(ReadText(twice / "flexible.fat"));
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 14u);
  // The header (depths, locations, month count) stays; every monthly damage doubles.
  const std::size_t firstMonth = 3 + std::atoi(a[2].c_str()) + 1;
  for (std::size_t i = 0; i < firstMonth; ++i) EXPECT_EQ(a[i], b[i]);
  bool anyDamage = false;
  for (std::size_t i = firstMonth; i < a.size(); ++i) {
    const auto x = Numbers(a[i]);
    const auto y = Numbers(b[i]);
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
      anyDamage = anyDamage || x[k] > 0.0;
      EXPECT_NEAR(y[k], 2.0 * x[k], kPrintedRelativeTolerance * y[k]) << "month " << i - firstMonth + 1 << " value " << k;
    }
  }
  EXPECT_TRUE(anyDamage) << "the relation says nothing when no damage is computed";
}

TEST_F(ShortenedFlexibleRun, UnitSystemOnlyChangesPrintedNotesNotFatigueOrRut) {
  const fs::path inches = RunCopy("inches");
  const fs::path metric = RunCopy("metric", [](const fs::path& folder) {
    EditLine(folder / "flexible.qrn", 13, [](const std::string& line) { return "0" + line.substr(1); });
  });
  ASSERT_EQ(ReadFacts(metric, "flexible").unitSystem, 0);
  EXPECT_TRUE(ReadText(inches / "flexible.fat") == ReadText(metric / "flexible.fat"));
  EXPECT_TRUE(ReadText(inches / "flexible.rut") == ReadText(metric / "flexible.rut"));
}

TEST_F(ShortenedFlexibleRun, RepeatedRunsAndARunFromAnotherFolderWriteIdenticalFiles) {
  const fs::path first = RunCopy("first");
  const fs::path second = RunCopy("second");
  ExpectSameResults(first, second, "flexible");

  // Same project started from an unrelated working folder by absolute path.
  const fs::path elsewhere = CopySample("flexible", "elsewhere");
  ShortenTo(elsewhere, "flexible", "1");
  fs::create_directories(scratch_ / "cwd");
  const RunOutcome r = RunVelmo(scratch_ / "cwd", fs::absolute(elsewhere / "flexible.qrn").string(), scratch_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), fs::absolute(elsewhere / "flexible.qrn").string());
  ExpectSameResults(first, elsewhere, "flexible");
  EXPECT_TRUE(fs::is_empty(scratch_ / "cwd")) << "nothing is written to the working folder";
}

// ====================================================== refused input

struct BrokenCase {
  const char* name;
  // Breaks the copy of the flexible sample in `folder`.
  std::function<void(const fs::path& folder)> breakIt;
  // Text that the one line on stderr must hold: the file it names.
  const char* namedFile;
  // Argument given to Velmo (empty: flexible.qrn in the folder).
  std::function<std::string(const fs::path& folder)> argument;
};

std::string LongLine() { return std::string(5000, 'x'); }

const BrokenCase kBrokenCases[] = {
    {"MissingClimateFile", [](const fs::path& d) { fs::remove(d / "flexible_space.dat"); }, "flexible_space.dat", {}},
    {"MissingQuintileFile", [](const fs::path& d) { fs::remove(d / "flexible_fatigue.dat"); }, "flexible_fatigue.dat", {}},
    {"MissingAxleLoadFile", [](const fs::path& d) { fs::remove(d / "flexible_TandemAxleOutput.csv"); },
     "flexible_TandemAxleOutput.csv", {}},
    {"MissingMasterCurveFile", [](const fs::path& d) { fs::remove(d / "flexibleHMA2Input_MC.csv"); },
     "flexibleHMA2Input_MC.csv", {}},
    {"NonNumericTokenInALayerRecord",
     [](const fs::path& d) {
       const auto lines = Lines(ReadText(d / "flexible.qrn"));
       for (std::size_t i = 40; i < lines.size(); ++i) {
         if (lines[i].rfind("2.85 3.80", 0) == 0) {
           EditLine(d / "flexible.qrn", static_cast<int>(i + 1), [](const std::string& l) { return "2.85 3.8O" + l.substr(9); });
           return;
         }
       }
       FAIL() << "the asphalt record was not found";
     },
     "flexible.qrn", {}},
    {"ElevenInputLayers", [](const fs::path& d) { EditLine(d / "flexible.qrn", 40, [](const std::string&) { return "1 11"; }); },
     "flexible.qrn", {}},
    {"TwentyFiveClimateNodes",
     [](const fs::path& d) { EditCsvField(d / "flexible_space.dat", 1, 1, "26"); }, "flexible_space.dat", {}},
    {"NegativeTirePressure", [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 6, "-120"); },
     "flexible_GeneralOutput.csv", {}},
    {"LineOf5000Characters", [](const fs::path& d) { EditLine(d / "flexible.qrn", 3, [](const std::string&) { return LongLine(); }); },
     "flexible.qrn", {}},
    {"AnalysisOver600Months", [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 2, "51"); },
     "flexible_GeneralOutput.csv", {}},
    {"EmptyCalibrationFile", [](const fs::path& d) { WriteText(d / "flexibleCalibrationFactor.dat", ""); },
     "flexibleCalibrationFactor.dat", {}},
    {"DirectoryAsProjectPath", [](const fs::path&) {}, "velmo_run_",
     [](const fs::path& d) { return d.string(); }},
    {"DirectoryNamedLikeAProjectFile", [](const fs::path& d) { fs::create_directory(d / "folder.qrn"); }, "folder.qrn",
     [](const fs::path&) { return std::string("folder.qrn"); }},
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenFlexibleProject : public ::testing::TestWithParam<BrokenCase>, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_P(BrokenFlexibleProject, IsRefusedWithExitCode2AndOneLineNamingTheFileAndNoResults) {
  const BrokenCase& c = GetParam();
  const fs::path folder = CopySample("flexible", "project");
  ShortenTo(folder, "flexible", "1");
  c.breakIt(folder);
  const std::string argument = c.argument ? c.argument(folder) : "flexible.qrn";
  const RunOutcome r = RunVelmo(folder, argument, scratch_);
  EXPECT_EQ(r.exitCode, 2) << "stderr: " << r.err;  // 124 would be the timeout: a hang
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(r.err.rfind("Velmo: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.namedFile), std::string::npos) << "the message names " << c.namedFile << ": " << r.err;
  for (const auto& name : WrittenFiles(folder, "flexible")) {
    EXPECT_TRUE(name.find(".fat") == std::string::npos && name.find(".rut") == std::string::npos &&
                name.find("_Crack.out") == std::string::npos)
        << name << " written by a refused run";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenFlexibleProject, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// ====================================================== master samples

namespace master_samples {

// The thermal cracking program is built beside Velmo.
const fs::path kMasterExe = fs::path(VELMO_EXE).parent_path() / "master";

const char* const kMasterSamples[] = {"master", "master_level2"};
// Results of master compared with the golden copies.
const char* const kMasterResults[] = {"COMPLY.IN", "MODULUS.OUT", "CRACK.OUT"};

class MasterSampleRun : public ::testing::TestWithParam<const char*>, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // Runs master in a copy of the sample (its data path is "./").
  int RunMaster(const fs::path& folder) const {
    const std::string command = "cd '" + folder.string() + "' && timeout 300 '" + kMasterExe.string() +
                                "' >stdout.txt 2>stderr.txt </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_P(MasterSampleRun, RunsCleanlyWithGrowingCracksAndGoldenResults) {
  if (!fs::exists(kMasterExe)) GTEST_SKIP() << kMasterExe << " is not built";
  const std::string sample = GetParam();
  const fs::path first = CopySample(sample, "first");
  ASSERT_EQ(RunMaster(first), 0) << ReadText(first / "stderr.txt");
  EXPECT_EQ(ReadText(first / "stderr.txt"), "");
  EXPECT_EQ(ReadText(first / "MASTER~WARNING.LOG"), "") << "no model check fires on the sample";

  for (const char* name : {"COMPLY.IN", "MODULUS.OUT", "CRACK.OUT", "STRAIN.OUT"}) {
    ASSERT_TRUE(fs::exists(first / name)) << name;
  }
  ExpectNoNonFiniteText(first, {"COMPLY.IN", "MODULUS.OUT", "CRACK.OUT", "STRAIN.OUT"});

  // Three temperatures with their inverse shift factors: 1 at the reference
  // temperature, growing toward the warmer ones.
  const auto comply = Lines(ReadText(first / "COMPLY.IN"));
  ASSERT_GE(comply.size(), 4u);
  EXPECT_EQ(Tokens(comply[0]).at(1), "3");
  double previous = 0.0;
  for (int k = 1; k <= 3; ++k) {
    const double inverseShift = Number(Tokens(comply[k]).at(1));
    EXPECT_GT(inverseShift, previous) << comply[k];
    previous = inverseShift;
  }
  EXPECT_EQ(Number(Tokens(comply[1]).at(1)), 1.0);

  // Crack depth and amount never fall from one record to the next.
  const auto crack = Lines(ReadText(first / "CRACK.OUT"));
  ASSERT_GE(crack.size(), 2u);
  EXPECT_EQ(Numbers(crack[0]), (std::vector<double>{0.0, 0.0, 0.0}));
  std::vector<double> depth, amount;
  for (const auto& line : crack) {
    const auto v = Numbers(line);
    ASSERT_EQ(v.size(), 3u) << line;
    depth.push_back(v[1]);
    amount.push_back(v[2]);
  }
  ExpectNonDecreasing(depth, "crack depth");
  ExpectNonDecreasing(amount, "amount of cracking");

  // A second run in a fresh copy writes the same results.
  const fs::path second = CopySample(sample, "second");
  ASSERT_EQ(RunMaster(second), 0);
  for (const char* name : kMasterResults) {
    EXPECT_TRUE(ReadText(first / name) == ReadText(second / name)) << name << " differs between two runs";
  }

  const fs::path goldenFolder = fs::path(SOURCE_ROOT) / "tests/golden" / sample;
  if (std::getenv("VELMO_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(goldenFolder);
    for (const char* name : kMasterResults) {
      fs::copy_file(first / name, goldenFolder / name, fs::copy_options::overwrite_existing);
    }
  }
  for (const char* name : kMasterResults) ExpectMatchesGolden(first / name, goldenFolder / name);
}

INSTANTIATE_TEST_SUITE_P(Samples, MasterSampleRun, ::testing::ValuesIn(kMasterSamples),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace master_samples

}  // namespace
