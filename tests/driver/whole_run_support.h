// Helpers of the whole-run tests: runs of Velmo on copies of the sample
// projects of examples/, the facts their inputs imply (months, steps, layer
// codes, caps), readers and layout checks of every result file, golden
// comparison, and one shared run per unchanged sample.
//
// Every run goes through `timeout 300`, so a hang fails the test instead of
// stalling CI.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace whole_run {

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
// The layer modulus log prints six significant digits: a value read back is
// within 5e-6 of the computed one, relative.
constexpr double kLogRelativeTolerance = 5e-6;

// ---------------------------------------------------------------- text files

std::string ReadText(const fs::path& path);
void WriteText(const fs::path& path, const std::string& text);
// Lines without their end (a CR before the LF is dropped too).
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Tokens(const std::string& line, const std::string& separators = " \t");
bool ParseNumber(const std::string& token, double& value);
// A number token; a failed expectation when it is none.
double Number(const std::string& token);
std::vector<double> Numbers(const std::string& line);
// Edits line n (1-based) of a file.
void EditLine(const fs::path& path, int n, const std::function<std::string(const std::string&)>& edit);
// Replaces comma field k (1-based) of line n.
void EditCsvField(const fs::path& path, int n, int k, const std::string& value);

// ------------------------------------------------------ facts of the inputs

// What a project's inputs say its run must produce, read from the files in
// the standard layout of the samples (each header value first on its line).
struct ProjectFacts {
  std::string name;
  fs::path folder;
  int designType = 0;
  int trafficMode = 0;
  int unitSystem = 1;
  std::vector<int> layerCodes;  // input layers 1..N, by list position
  int months = 0;                // analysis months
  int startMonth = 1;            // calendar month (1..12) of the first analysis month
  int startYear = 0;             // and its year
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
  std::string file(const std::string& suffix) const { return base().string() + suffix; }
  int locations() const { return trafficMode == 0 ? 10 : 13; }
  bool has(int code) const;
};

ProjectFacts ReadFacts(const fs::path& folder, const std::string& name);

// ------------------------------------------------------------------- runs

struct RunOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs Velmo in `workingFolder` on `projectArgument`; stdout and stderr go to
// files in `logFolder` (beside, not inside, the project folder).
RunOutcome RunVelmo(const fs::path& workingFolder, const std::string& projectArgument, const fs::path& logFolder);

// A scratch folder per test, removed afterwards.
class ScratchTest {
 protected:
  void MakeScratch();
  void RemoveScratch();
  // Copies examples/<sample> into the scratch folder under `as`.
  fs::path CopySample(const std::string& sample, const std::string& as) const;
  fs::path scratch_;
};

// The analysis length of a processed-traffic project becomes `years`.
void ShortenTo(const fs::path& folder, const std::string& name, const std::string& years);

// Files a run writes into the project folder: every file that the copy of
// examples/<sample> did not hold.
std::set<std::string> WrittenFiles(const fs::path& folder, const std::string& sample);

// One run of an unchanged sample, shared by every test that only reads it:
// the first test that asks runs it in a folder of the build tree and the
// others, in this process or in another test process, reuse it. A stamp of
// the Velmo executable and of the sample's inputs marks a run as current; a
// lock file keeps two processes from running the same sample at once. Tests
// must not change anything in `folder`.
struct SharedRun {
  std::string sample;
  fs::path folder;  // the project folder of the run
  ProjectFacts facts;
  RunOutcome run;
  std::set<std::string> written;  // files the run wrote into `folder`
};
const SharedRun& SharedSampleRun(const std::string& sample);

// ------------------------------------------------------------ output files

// A month table: rows of values, one row per month.
using MonthTable = std::vector<std::vector<double>>;

struct FatFile {
  int depths = 0, locations = 0, months = 0;
  std::vector<double> depthValues;
  MonthTable rows;  // per month: location-major, depth-minor
};
// Reads the .fat file of a run, checking its layout against the facts.
FatFile CheckFatLayout(const ProjectFacts& f);
// The same without the layout checks (for tests of what the values say).
FatFile ReadFat(const ProjectFacts& f);

struct RutFile {
  int layers = 0, sublayers = 0;
  std::vector<int> codes;
  std::vector<MonthTable> perLayer;
  MonthTable total;
};
// Reads the .rut file of a run, checking its layout against the facts.
RutFile CheckRutLayout(const ProjectFacts& f);
RutFile ReadRut(const ProjectFacts& f);

struct CrackFile {
  const char* suffix;
  const char* title;
  const char* unit;
};
extern const CrackFile kTopDown, kBottomUp, kPccReflective, kCtbReflective, kAcReflective;
// The monthly values of a cracking output, after checking its layout.
std::vector<double> CheckCrackLayout(const ProjectFacts& f, const CrackFile& file);
std::vector<double> ReadCrack(const ProjectFacts& f, const CrackFile& file);

// The layer modulus log: its sublayer table and one line per step.
struct ModulusLog {
  struct Sublayer {
    int layer = 0, type = 0;
  };
  struct Column {  // where the values of one sublayer stand in a step line
    std::size_t modulus = 0, poisson = 0;
    int frequency = -1, temperature = -1;  // asphalt sublayers only
  };
  struct Step {
    int month = 0, subPeriod = 0, quintile = 0;
    std::vector<double> values;  // the whole line
  };
  std::vector<Sublayer> sublayers;
  std::vector<Column> columns;
  std::vector<Step> steps;

  double modulus(const Step& s, int k) const { return s.values.at(columns.at(k).modulus); }
  double poisson(const Step& s, int k) const { return s.values.at(columns.at(k).poisson); }
  double temperature(const Step& s, int k) const { return s.values.at(columns.at(k).temperature); }
  double frequency(const Step& s, int k) const { return s.values.at(columns.at(k).frequency); }
};
ModulusLog ReadModulusLog(const fs::path& path);

// Asphalt stiffens as it cools: within one sub-period (one age, one damage)
// no asphalt sublayer is stiffer in a warmer quintile, beyond the slack.
// Near the top of the master curve the modulus barely falls with the
// temperature, while field aging hardens the binder a little more at the
// warmer one: the aged modulus may rise by up to 4.7 % there (seed 1 of the
// population bench); a binder taken as softened by aging rose several-fold.
constexpr double kWarmerModulusSlack = 0.05;
void ExpectAsphaltSoftensWhenWarmer(const ProjectFacts& f);

// The laws every run obeys: fatigue damage, rut depths and cracking are
// non-negative and never fall from one month to the next, asphalt is not
// stiffer when warmer (ExpectAsphaltSoftensWhenWarmer), cracking stays
// within the cap of its transfer function, a new design or a structure over
// concrete has no asphalt reflective cracking, and concrete reflective
// cracking follows the slabs cracked. Reads the files without checking their
// layouts (an unreadable file fails).
void ExpectLawfulResults(const ProjectFacts& f);

// Every result file of the project folder: no "nan" or "inf" token.
void ExpectNoNonFiniteText(const fs::path& folder, const std::set<std::string>& written);

// Runs <folder>/<name>.qrn (logs in logFolder) and checks what a realistic
// project must give: exit 0 with nothing on stderr, the .fat and .rut files
// in their layouts over `months` months, no non-finite text in any file the
// run wrote, and lawful results.
void ExpectRunsToTheEndLawfully(const fs::path& folder, const std::string& name, int months,
                                const fs::path& logFolder);
void ExpectNonDecreasing(const std::vector<double>& series, const std::string& what);
// Column c of a month table as a series over the months.
std::vector<double> Column(const MonthTable& table, std::size_t c);

// ------------------------------------------------------------ golden files

// The result files kept as golden copies for a project.
std::vector<std::string> GoldenNames(const ProjectFacts& f);
// Token by token: numbers within the golden tolerance, other text equal.
void ExpectMatchesGolden(const fs::path& actualPath, const fs::path& goldenPath);

}  // namespace whole_run
