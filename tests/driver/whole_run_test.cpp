// Whole runs of Velmo on the sample projects of examples/, each on a copy in
// a fresh folder, checked without any reference program:
// - the run: exit code 0, the console (the path, then one remaining-time line
//   per analysis step, the last "00h 00min 00sec") and progress.tmp;
// - the layouts of every result file (header lines and row counts worked out
//   from the inputs), no "nan" or "inf" anywhere;
// - physical laws: damage, rut depths and cracking never fall from one month
//   to the next, stay non-negative and within the cap of their transfer
//   function; the reflective files exist only for the layers that cause them;
// - golden results: .fat, .rut and the cracking outputs as kept under
//   tests/golden/<sample>/. After a deliberate change of results, rewrite them
//   with VELMO_UPDATE_GOLDEN=1 and commit them with the reason;
// - metamorphic relations on shortened copies (doubled traffic, unit system,
//   repeated runs, another working folder);
// - refused input: broken copies of the flexible sample end with exit code 2,
//   one line on stderr naming the file, and no result file.
// The checks of an unchanged sample share one run of it (whole_run_support.h),
// each test naming one kind of fault.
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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "whole_run_support.h"

namespace {

using namespace whole_run;

const char* const kSamples[] = {"flexible", "flexible_mode1", "rehab_overlay", "ctb_base", "ac_over_pcc"};

// =========================================================== sample runs

// The checks of one sample, on its shared run.
class SampleRun : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string sample = GetParam();
    if (!fs::exists(fs::path(SOURCE_ROOT) / "examples" / sample / (sample + ".qrn"))) {
      GTEST_SKIP() << "examples/" << sample << " has no project file yet";
    }
    run_ = &SharedSampleRun(sample);
    ASSERT_GT(facts().months, 0);
    ASSERT_GT(facts().steps, 0);
  }
  // The checks below need a finished run; RunsToTheEnd says why it is not.
  void RequireCompleteRun() const {
    ASSERT_EQ(run_->run.exitCode, 0) << "the run did not end normally (see RunsToTheEndReportingEveryStep)";
  }
  const ProjectFacts& facts() const { return run_->facts; }
  const std::string& sample() const { return run_->sample; }

  const SharedRun* run_ = nullptr;
};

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

TEST_P(SampleRun, RunsToTheEndReportingEveryStep) {
  ASSERT_EQ(run_->run.exitCode, 0) << run_->run.err;
  EXPECT_EQ(run_->run.err, "");
  const auto lines = Lines(run_->run.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + facts().steps)) << "the path, then one line per analysis step";
  EXPECT_EQ(lines[0], sample() + ".qrn");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(IsRemainingTime(lines[i])) << "line " << i + 1 << ": " << lines[i];
  }
  EXPECT_EQ(lines.back(), "00h 00min 00sec");
  EXPECT_EQ(ReadText(facts().file("progress.tmp")), "00h 00min 00sec") << "the last estimate, no line end";
}

TEST_P(SampleRun, WritesEachResultFileInItsLayout) {
  RequireCompleteRun();
  const ProjectFacts& f = facts();
  const std::string& name = sample();
  const std::set<std::string>& written = run_->written;
  {
    SCOPED_TRACE("the result files of the project");
    std::set<std::string> expected = {name + ".fat",         name + ".rut",           name + "_IRI_Fat_Info.txt",
                                      name + "_modulus.tmp", name + "progress.tmp",   name + "VersionVelmo.txt",
                                      name + kTopDown.suffix, name + kBottomUp.suffix, name + kAcReflective.suffix};
    if (f.has(2)) expected.insert(name + kCtbReflective.suffix);
    if (f.has(4)) expected.insert(name + kPccReflective.suffix);
    if (f.strainFiles) {
      expected.insert(name + "_TensStrain.txt");
      expected.insert(name + "_VertStrain.txt");
    }
    for (const auto& file : expected) EXPECT_TRUE(written.count(file)) << file << " not written";
    // The stabilized and concrete files exist only where those layers do.
    EXPECT_EQ(written.count(name + kCtbReflective.suffix), f.has(2) ? 1u : 0u);
    EXPECT_EQ(written.count(name + kPccReflective.suffix), f.has(4) ? 1u : 0u);
    EXPECT_EQ(written.count(name + "_TensStrain.txt"), f.strainFiles ? 1u : 0u);
    ExpectNoNonFiniteText(run_->folder, written);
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
      const auto lines = Lines(ReadText(f.file(file.suffix)));
      ASSERT_EQ(lines.size(), 2 + rows + file.notes) << file.suffix;
      EXPECT_EQ(lines[0], file.title);
      EXPECT_EQ(lines[2 + rows], "Notes:") << file.suffix;
    }
  }

  const FatFile fat = CheckFatLayout(f);
  {
    SCOPED_TRACE("_IRI_Fat_Info.txt: each damage depth with its layer and code");
    const auto lines = Lines(ReadText(f.file("_IRI_Fat_Info.txt")));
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
    const auto lines = Lines(ReadText(f.file("_modulus.tmp")));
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
  CheckRutLayout(f);
  for (const CrackFile* file : {&kTopDown, &kBottomUp, &kAcReflective, &kCtbReflective, &kPccReflective}) {
    if (file == &kCtbReflective && !f.has(2)) continue;
    if (file == &kPccReflective && !f.has(4)) continue;
    CheckCrackLayout(f, *file);
  }
}

TEST_P(SampleRun, DamageRutAndCrackingNeverFallAndStayWithinTheirCaps) {
  RequireCompleteRun();
  ExpectLawfulResults(facts());
}

TEST_P(SampleRun, AsphaltModulusFallsAsTheSubPeriodWarms) {
  RequireCompleteRun();
  // Within a sub-period the asphalt moduli follow the five quintile
  // temperatures. In cold quintiles the aged binder's viscosity stands at its
  // cap while the unaged one does not, so the aging ratio, and with the
  // binder branch the modulus, may rise a little from one quintile to the
  // next warmer one: up to 2.2 % in the samples.
  constexpr double kLargestRiseBetweenNeighbours = 0.025;
  // From a coldest quintile of 50 F up the master curve is steep: the
  // warmest quintile is at least 20 % softer in every sample.
  constexpr double kWarmSubPeriod = 50.0;  // deg F, coldest quintile
  const ModulusLog log = ReadModulusLog(facts().file("_modulus.tmp"));
  ASSERT_EQ(log.steps.size() % 5, 0u);
  int warmChecks = 0;
  for (std::size_t first = 0; first < log.steps.size(); first += 5) {
    for (std::size_t k = 0; k < log.sublayers.size(); ++k) {
      if (log.sublayers[k].type != 0) continue;
      std::vector<std::pair<double, double>> byTemperature;  // (temperature, modulus)
      for (std::size_t q = 0; q < 5; ++q) {
        const auto& step = log.steps[first + q];
        ASSERT_EQ(step.quintile, static_cast<int>(q) + 1);
        byTemperature.emplace_back(log.temperature(step, k), log.modulus(step, k));
      }
      std::sort(byTemperature.begin(), byTemperature.end());
      const auto& step = log.steps[first];
      const std::string where = "month " + std::to_string(step.month) + " sub-period " +
                                std::to_string(step.subPeriod) + " sublayer " + std::to_string(k + 1);
      for (std::size_t q = 1; q < 5; ++q) {
        EXPECT_LE(byTemperature[q].second, byTemperature[q - 1].second * (1.0 + kLargestRiseBetweenNeighbours))
            << where << ": " << byTemperature[q - 1].first << " F to " << byTemperature[q].first << " F";
      }
      if (byTemperature.front().first >= kWarmSubPeriod) {
        ++warmChecks;
        EXPECT_LT(byTemperature.back().second, byTemperature.front().second) << where;
      }
    }
  }
  EXPECT_GT(warmChecks, 0) << "no warm sub-period in the sample";
}

TEST_P(SampleRun, ResultsMatchTheGoldenFiles) {
  RequireCompleteRun();
  const fs::path goldenFolder = fs::path(SOURCE_ROOT) / "tests/golden" / sample();
  if (std::getenv("VELMO_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(goldenFolder);
    for (const auto& name : GoldenNames(facts())) {
      fs::copy_file(run_->folder / name, goldenFolder / name, fs::copy_options::overwrite_existing);
    }
  }
  for (const auto& name : GoldenNames(facts())) ExpectMatchesGolden(run_->folder / name, goldenFolder / name);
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
