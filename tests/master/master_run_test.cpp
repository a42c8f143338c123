// Whole runs of the program on hand-made folders: exit codes, logs, and what
// is left on disk after a failed run.
#include <gtest/gtest.h>

#include <sys/wait.h>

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
  int Run(const std::string& arguments = "") const {
    const std::string command = "cd '" + dir_.string() + "' && '" MASTER_EXE "' " + arguments + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST_F(MasterRun, MissingCreepDataFileIsAnInputError) {
  WriteParameters(100, 1);
  CopyCrackingInputs();
  EXPECT_EQ(Run(), 2);
  EXPECT_NE(Read("stderr.txt").find("CREEP.DAT"), std::string::npos) << Read("stderr.txt");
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

}  // namespace
