// Whole runs of the program on hand-made folders: exit codes, logs, and what
// is left on disk after a failed run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class MasterRun : public master_test::ScratchFolder {
 protected:
  // Runs master in the scratch folder; returns its exit code.
  // `limits` goes before the program in the shell command ("ulimit ... && ").
  int Run(const std::string& arguments = "", const std::string& limits = "") const {
    const std::string command =
        "cd '" + dir_.string() + "' && " + limits + "'" MASTER_EXE "' " + arguments + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  struct MeasuredRun {
    int exitCode = -1;
    long peakKilobytes = 0;  // largest resident set of the run
  };
  // Runs master INPUTMC.PRM in the scratch folder as a child of its own.
  MeasuredRun RunMeasured() const {
    MeasuredRun run;
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (chdir(dir_.c_str()) != 0 || null < 0) _exit(127);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(MASTER_EXE, MASTER_EXE, "INPUTMC.PRM", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
      run.exitCode = WEXITSTATUS(status);
      run.peakKilobytes = usage.ru_maxrss;
    }
    return run;
  }
  // The thermal cracking stage's inputs of the sample mix.
  void CopySampleFile(const std::string& name) const {
    fs::copy_file(fs::path(SOURCE_ROOT) / "examples/master" / name, dir_ / name, fs::copy_options::overwrite_existing);
  }
  void CopyCrackingInputs() const {
    CopySampleFile("DATA.IN");
    CopySampleFile("HOURTEMP.DAT");
  }
  // A parameter file whose data path is the scratch folder.
  void WriteParameters(int duration, int level, const std::string& temperatures = "-20.0 -10.0   0.0") {
    Write("INPUTMC.PRM", "test mix\n" + std::to_string(duration) + "\n" + dir_.string() + "/\n" +
                             std::to_string(level) + "\nMIX          " + temperatures + "\nCREEP.DAT\n");
  }
  void WriteCreepData(double slope) {
    std::string text;
    for (int k = 0; k < 14; ++k) text += "header\n";
    const double times[7] = {1, 2, 5, 10, 20, 50, 100};
    for (double t : times) {
      std::ostringstream row;
      row << t;
      for (double shift : {0.0, 1.0, 2.0}) row << ' ' << std::pow(10.0, -6.7 + slope * (std::log10(t) + shift));
      text += row.str() + "\n";
    }
    Write("CREEP.DAT", text);
  }
};

TEST_F(MasterRun, ReadsTheParameterFileOfTheCurrentFolderWithoutArgument) {
  WriteParameters(100, 1);
  WriteCreepData(0.3);
  CopyCrackingInputs();
  EXPECT_EQ(Run(), 0) << Read("stderr.txt");
  EXPECT_TRUE(fs::exists(dir_ / "MASTER~WARNING.LOG"));
  EXPECT_EQ(Read("MASTER~WARNING.LOG"), "");
}

TEST_F(MasterRun, TakesTheParameterFileNamedOnTheCommandLineWhateverItsName) {
  WriteParameters(100, 1);
  fs::rename(dir_ / "INPUTMC.PRM", dir_ / "other.txt");
  WriteCreepData(0.3);
  CopyCrackingInputs();
  EXPECT_EQ(Run("other.txt"), 0) << Read("stderr.txt");
  EXPECT_EQ(Run("missing.prm"), 2);
  EXPECT_NE(Read("stderr.txt").find("master: missing.prm"), std::string::npos) << Read("stderr.txt");
}

// A shell glob that matched two parameter files, or an option: the program
// takes one file and no options.
TEST_F(MasterRun, MoreThanOneArgumentOrAnOptionIsAUsageErrorWithOneUsageLine) {
  WriteParameters(100, 1);
  WriteCreepData(0.3);
  CopyCrackingInputs();
  for (const char* arguments : {"INPUTMC.PRM INPUTMC.PRM", "--help", "-h"}) {
    EXPECT_EQ(Run(arguments), 2) << arguments;
    const std::string err = Read("stderr.txt");
    EXPECT_EQ(err.rfind("usage: master [INPUTMC.PRM path]", 0), 0u) << arguments << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(dir_ / "COMPLY.IN")) << arguments;
    EXPECT_FALSE(fs::exists(dir_ / "MASTER~WARNING.LOG")) << arguments;
  }
  EXPECT_EQ(Run("./INPUTMC.PRM"), 0) << Read("stderr.txt");
}

TEST_F(MasterRun, InvalidTestDurationIsLoggedAndNothingElseIsWritten) {
  WriteParameters(500, 1);
  WriteCreepData(0.3);
  CopyCrackingInputs();
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(Read("MASTER~WARNING.LOG"), " ERROR IN INPUTMC.PRM --- TESTDUR MUST BE EITHER 100  OR 1000\n");
  EXPECT_FALSE(fs::exists(dir_ / "COMPLY.IN"));
}

TEST_F(MasterRun, AnalysisLevelOtherThanOneOrTwoIsRefusedBeforeAnyFileIsCreated) {
  WriteParameters(100, 3);
  WriteCreepData(0.3);
  EXPECT_EQ(Run(), 2);
  EXPECT_NE(Read("stderr.txt").find("line 4"), std::string::npos) << Read("stderr.txt");
  EXPECT_FALSE(fs::exists(dir_ / "COMPLY.IN"));
  EXPECT_FALSE(fs::exists(dir_ / "MASTER~WARNING.LOG"));
}

TEST_F(MasterRun, FailedModelCheckExitsOneAndLeavesNoStaleResult) {
  WriteParameters(100, 1);
  WriteCreepData(-0.1);
  CopyCrackingInputs();
  Write("COMPLY.IN", "stale parameters of an earlier run\n");
  Write("MASTER~WARNING.LOG", "stale log of an earlier run\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Read("MASTER~WARNING.LOG"),
            " ERROR: NEGATIVELY-SLOPED RELATION IN COMPLIANCE-TIME DATA:\n PROGRAM TERMINATING\n");
  EXPECT_FALSE(fs::exists(dir_ / "COMPLY.IN"));
}

TEST_F(MasterRun, AFailedCheckOfTheFitsNamesTheLogThatSaysWhy) {
  // The sample mix with one compliance at 0 C (2 s) a thousand times too
  // small: the master curve holds, its Prony series keeps a negative term.
  for (const char* name : {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN", "HOURTEMP.DAT"}) CopySampleFile(name);
  std::string creep = Read("CREEP.DAT");
  const auto at = creep.find("9.0900E-07");
  ASSERT_NE(at, std::string::npos);
  Write("CREEP.DAT", creep.replace(at, 10, "9.0900E-10"));
  EXPECT_EQ(Run("INPUTMC.PRM"), 1);
  EXPECT_EQ(Read("stderr.txt"),
            "master: ./MASTER~WARNING.LOG: negative Prony series coefficients remain with 2 elements\n");
  EXPECT_NE(Read("MASTER~WARNING.LOG").find("NEGATIVE PRONY SERIES PARAMETERS STILL EXIST"), std::string::npos);
}

TEST_F(MasterRun, MissingCreepDataFileIsAnInputError) {
  WriteParameters(100, 1);
  CopyCrackingInputs();
  EXPECT_EQ(Run(), 2);
  EXPECT_NE(Read("stderr.txt").find("CREEP.DAT"), std::string::npos) << Read("stderr.txt");
}

#if defined(__SANITIZE_ADDRESS__)
#define MASTER_TEST_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MASTER_TEST_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// A day at a constant 50 F: no thermal stress, so the crack never grows and
// the run lasts its whole period.
std::string ConstantDay() {
  std::string text = "24 3\n";
  for (int h = 0; h < 24; ++h) text += "h" + std::to_string(h) + " 50.0 50.0 50.0\n";
  return text;
}

TEST_F(MasterRun, MemoryDoesNotGrowWithTheAnalysisPeriod) {
#ifdef MASTER_TEST_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine (up to 256 MB)";
#endif
  for (const char* name : {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN"}) CopySampleFile(name);
  Write("HOURTEMP.DAT", ConstantDay());
  auto runFor = [this](const char* days) {
    std::string data = Read("DATA.IN");
    const auto at = data.find("1095 ");
    data.replace(at, 5, std::string(days) + " ");
    Write("DATA.IN", data);
    const MeasuredRun run = RunMeasured();
    EXPECT_EQ(run.exitCode, 0) << days << " days";
    CopySampleFile("DATA.IN");
    return run.peakKilobytes;
  };
  const long oneYear = runFor("365");
  const long hundredYears = runFor("36525");
  const std::string strain = Read("STRAIN.OUT");
  EXPECT_EQ(std::count(strain.begin(), strain.end(), '\n'), 2 + 24 * 36525);
  // The unrelaxed strains of 100 years are 32 MB; what may differ between
  // the runs is allocator noise.
  constexpr long kAllocatorNoiseKilobytes = 4096;
  EXPECT_LT(hundredYears - oneYear, kAllocatorNoiseKilobytes) << oneYear << " KB for a year";
}

TEST_F(MasterRun, OutOfMemoryIsNamedAsSuch) {
#ifdef MASTER_TEST_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit below";
#endif
  for (const char* name : {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN"}) CopySampleFile(name);
  // A million hours need about 50 MB in memory; the run gets 40 MB of
  // address space, about 30 MB more than the program itself takes.
  std::string text = "1000000 3\n";
  text.reserve(12'000'000);
  for (int h = 0; h < 1000000; ++h) text += "x 10 10 10\n";
  Write("HOURTEMP.DAT", text);
  EXPECT_EQ(Run("INPUTMC.PRM", "ulimit -v 40000 && "), 2);
  const std::string err = Read("stderr.txt");
  EXPECT_EQ(err.rfind("master: out of memory", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(MasterRun, SampleMixRunsThroughToTheCrackPrediction) {
  for (const char* name : {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN", "HOURTEMP.DAT"}) CopySampleFile(name);
  ASSERT_EQ(Run(), 0) << Read("stderr.txt");
  const std::string comply = Read("COMPLY.IN");
  // Shifts of 1.3 and 2.55 decades (10^2.55 evaluated in single precision), and the power law the data were made from.
  EXPECT_NE(comply.find("       -10.0      19.953   [Temp (C), 1/(Shift Factor)]"), std::string::npos) << comply;
  EXPECT_NE(comply.find("         0.0     354.814   [Temp (C), 1/(Shift Factor)]"), std::string::npos) << comply;
  EXPECT_NE(comply.find("    0.4200                 [m]"), std::string::npos) << comply;
  EXPECT_EQ(Read("MASTER~WARNING.LOG"), "");
  EXPECT_FALSE(Read("CRACK.OUT").empty());
}

TEST_F(MasterRun, LevelTwoTakesShiftsFromTheComplianceAt100s) {
  WriteParameters(100, 2);
  std::string text;
  for (int k = 0; k < 14; ++k) text += "header\n";
  for (double t : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    char row[64];
    std::snprintf(row, sizeof row, "%g %.6e\n", t, 5.0e-7 + 1.0e-7 * std::pow(t, 0.35));
    text += row;
  }
  Write("CREEP.DAT", text);
  CopyCrackingInputs();
  ASSERT_EQ(Run(), 0) << Read("stderr.txt");
  // s1 = 1.1595 - 0.4639 ln(145033 D(100 s)), D(100 s) = 5e-7 + 1e-7 100^0.35 1/psi.
  const double x = std::log(145033.0 * (5.0e-7 + 1.0e-7 * std::pow(100.0, 0.35)));
  const double inverseShift = std::pow(10.0, 1.1595 - 0.4639 * x);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%12.1f%12.3f", -10.0, inverseShift);
  EXPECT_NE(Read("COMPLY.IN").find(expected), std::string::npos) << expected << "\n" << Read("COMPLY.IN");
}

TEST_F(MasterRun, AShiftTooWideForAnyAsphaltIsAFailedModelCheckNotAsterisks) {
  // The one-temperature sample with its 100 s compliance a thousand times too
  // small: the level-2 shifts reach 8.4 decades, whose inverse no field of
  // COMPLY.IN can hold.
  const fs::path sample = fs::path(SOURCE_ROOT) / "examples/master_level2";
  for (const char* name : {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN", "HOURTEMP.DAT"})
    fs::copy_file(sample / name, dir_ / name, fs::copy_options::overwrite_existing);
  std::string creep = Read("CREEP.DAT");
  const auto at = creep.find("1.2646E-06");
  ASSERT_NE(at, std::string::npos);
  Write("CREEP.DAT", creep.replace(at, 10, "1.2646E-09"));
  EXPECT_EQ(Run("INPUTMC.PRM"), 1);
  EXPECT_NE(Read("stderr.txt").find("master: ./MASTER~WARNING.LOG: a time-temperature shift of 8.43 decades"),
            std::string::npos)
      << Read("stderr.txt");
  EXPECT_FALSE(fs::exists(dir_ / "COMPLY.IN"));
}

}  // namespace
