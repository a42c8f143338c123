// Whole runs of the thermal cracking model stage on the sample folder and on
// hand-made variants of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "master/model_stage.h"
#include "master/relaxation.h"
#include "master/thermal_cracking.h"
#include "platform/run_error.h"
#include "scratch_folder.h"
#include "tests/support/text_lines.h"

namespace master {
namespace {

using test_support::LinesOf;

namespace fs = std::filesystem;

// The four-element compliance of a mix with shifts of 1.5 and 3 decades.
std::array<float, 12> FourElementBlock() {
  return {1.5f, 3.0f, 2.0e-7f, 1.0e-7f, 1.2f, 4.0e-7f, 2.4f, 1.5e-6f, 3.6f, 5.0e-6f, 4.8f, 13.0f};
}
const std::array<float, 3> kTestTemperatures = {-20.0f, -10.0f, 0.0f};

// A copy of the sample folder (DATA.IN, the hourly temperatures) with an
// empty COMPLY.IN beside it (the stage only requires it to exist).
class ModelStageRun : public master_test::ScratchFolder {
  // Public: the table of spoilt inputs below works on the fixture.
 public:
  using ScratchFolder::dir_;
  using ScratchFolder::Write;

  void SetUp() override {
    ScratchFolder::SetUp();
    for (const char* name : {"DATA.IN", "HOURTEMP.DAT"}) {
      fs::copy_file(fs::path(SOURCE_ROOT) / "examples" / "master" / name, dir_ / name);
    }
    Write("COMPLY.IN", "");
  }

  std::string Prefix() const { return dir_.string() + "/"; }

  void Run(const std::array<float, 12>& block = FourElementBlock(), int elementCount = 6) {
    KRESTAL(elementCount, 0.45f, kTestTemperatures, block, Prefix() + std::string(10, ' '));
  }

  // Runs and returns the kind of the error thrown (Io stands for none).
  platform::ErrorKind RunKind(const std::array<float, 12>& block = FourElementBlock()) {
    try {
      Run(block);
    } catch (const platform::RunError& error) {
      return error.kind();
    }
    return platform::ErrorKind::Io;
  }

  // DATA.IN with record `record` (from 1) replaced.
  void ReplaceDataRecord(int record, const std::string& text) {
    std::vector<std::string> lines = LinesOf(Read("DATA.IN"));
    lines[static_cast<std::size_t>(record) - 1] = text;
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    Write("DATA.IN", joined);
  }

  // An hourly file with the given header and `hours` records of `nodes`
  // temperatures of 10 F; record `slashAt` (from 0) has a '/' for its second.
  void WriteHours(const std::string& header, int hours, int nodes, int slashAt = -1) {
    std::string text = header + "\n";
    for (int h = 0; h < hours; ++h) {
      text += "x";
      for (int n = 0; n < nodes; ++n) text += (h == slashAt && n == 1) ? " /" : " 10";
      text += "\n";
    }
    Write("HOURTEMP.DAT", text);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

};

TEST_F(ModelStageRun, SampleFolderGivesEveryOutput) {
  Run();
  EXPECT_EQ(Read("VersionKrestal.txt"),
            " VERSION=3 DATE=4/24/2011 AUTHOR=ZEMKAR\n VERSION3 DELTAK = BETA2*(KMAX-KMIN)\n");
  EXPECT_EQ(Read("KRESTAL~ERROR.LOG"), "");
  EXPECT_EQ(LinesOf(Read("MODULUS.OUT")).size(), 1u + 2u * 5u);

  // Three passes over the year of hours: 1095 days, one record per hour.
  const std::vector<std::string> strain = LinesOf(Read("STRAIN.OUT"));
  ASSERT_EQ(strain.size(), 2u + 3u * 8760u);
  EXPECT_EQ(strain[0], " Date           UNRELAXSTRN-0\"  UNRELAXSTRN-0.5\"");
  EXPECT_EQ(strain[1], " yyyy/mm/dd/hh  micro in/in     micro in/in");
  EXPECT_EQ(strain[2].substr(0, 18), " 2004100100       ");
  EXPECT_EQ(strain[2].size(), 36u);

  // Cracking: the zero record, 35 monthly records and the final one.
  const std::vector<std::string> crack = LinesOf(Read("CRACK.OUT"));
  ASSERT_EQ(crack.size(), 37u);
  EXPECT_EQ(crack[0], "           0           0           0");
  double lastDepth = 0.0;
  double lastAmount = 0.0;
  for (std::size_t i = 1; i < crack.size(); ++i) {
    std::istringstream in(crack[i]);
    double month = 0.0, depth = 0.0, amount = 0.0;
    in >> month >> depth >> amount;
    if (i + 1 < crack.size()) {
      EXPECT_EQ(month, static_cast<double>(i));
    } else {
      constexpr double kPrintedMonth = 1.0e-5;  // the month is printed with about seven digits
      EXPECT_NEAR(month, 1095.0 / 30.4166, kPrintedMonth);
    }
    EXPECT_GE(depth, lastDepth);
    EXPECT_GE(amount, lastAmount);
    EXPECT_LE(amount, 200.0);
    lastDepth = depth;
    lastAmount = amount;
  }
  EXPECT_GT(lastDepth, 0.5);  // the cold winters crack the layer
  EXPECT_LT(lastDepth, 6.0);
}

TEST_F(ModelStageRun, FailedConversionLeavesTheErrorLogAndNoStaleResult) {
  for (const char* name : {"MODULUS.OUT", "CRACK.OUT", "STRAIN.OUT", "KRESTAL~ERROR.LOG"}) {
    Write(name, "stale result of an earlier run\n");
  }
  // A negative Prony coefficient makes the relaxation rates complex.
  std::array<float, 12> block = {1.5f, 3.0f, 1.0e-6f, -0.5e-6f, 1.0f, 2.0e-6f, 2.0f, 0, 0, 0, 0, 10.0f};
  try {
    Run(block, 4);
    FAIL() << "the model check did not fail";
  } catch (const platform::RunError& error) {
    EXPECT_EQ(error.kind(), platform::ErrorKind::ModelCheckFailed);
    EXPECT_EQ(error.file(), Prefix() + "KRESTAL~ERROR.LOG");
  }
  EXPECT_NE(Read("KRESTAL~ERROR.LOG").find(" There are           2  complex relaxation times"),
            std::string::npos);
  for (const char* name : {"MODULUS.OUT", "CRACK.OUT", "STRAIN.OUT"}) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
}

TEST_F(ModelStageRun, BadInputIsRefusedBeforeAnyFileIsCreated) {
  struct Case {
    const char* name;
    std::function<void(ModelStageRun&)> spoil;
  };
  const std::vector<Case> cases = {
      {"layer of 0.5 in", [](ModelStageRun& t) { t.ReplaceDataRecord(2, "0.5"); }},
      {"zero strength", [](ModelStageRun& t) { t.ReplaceDataRecord(3, "0.0 1.25E-05"); }},
      {"zero growth factor", [](ModelStageRun& t) { t.ReplaceDataRecord(4, "0"); }},
      {"period below a day", [](ModelStageRun& t) { t.ReplaceDataRecord(8, "0"); }},
      {"period not an integer", [](ModelStageRun& t) { t.ReplaceDataRecord(8, "365.5"); }},
      {"strength not a number", [](ModelStageRun& t) { t.ReplaceDataRecord(3, "abc 1.25E-05"); }},
      {"output named like the temperature file", [](ModelStageRun& t) { t.ReplaceDataRecord(5, "HOURTEMP.DAT"); }},
      {"output named DATA.IN", [](ModelStageRun& t) { t.ReplaceDataRecord(7, "DATA.IN"); }},
      {"output named MODULUS.OUT", [](ModelStageRun& t) { t.ReplaceDataRecord(7, "MODULUS.OUT"); }},
      {"both outputs one file", [](ModelStageRun& t) { t.ReplaceDataRecord(7, "CRACK.OUT"); }},
      {"blank output name", [](ModelStageRun& t) { t.ReplaceDataRecord(5, ""); }},
      {"missing temperature file", [](ModelStageRun& t) { t.ReplaceDataRecord(6, "NOSUCH.DAT"); }},
      {"DATA.IN cut short", [](ModelStageRun& t) {
         t.Write("DATA.IN", "path\n6.0\n450.0 1.25E-05\n1.0\nCRACK.OUT\n");
       }},
      {"missing COMPLY.IN", [](ModelStageRun& t) { fs::remove(t.dir_ / "COMPLY.IN"); }},
      {"23 hours", [](ModelStageRun& t) { t.WriteHours("23 3", 23, 3); }},
      {"two nodes", [](ModelStageRun& t) { t.WriteHours("24 2", 24, 2); }},
      {"seventeen nodes", [](ModelStageRun& t) { t.WriteHours("24 17", 24, 17); }},
      {"fewer hours than announced", [](ModelStageRun& t) { t.WriteHours("48 3", 47, 3); }},
      {"slash in place of a temperature", [](ModelStageRun& t) { t.WriteHours("24 3", 24, 3, 5); }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.spoil(*this);
    const std::vector<std::string> before = Files();
    EXPECT_EQ(RunKind(), platform::ErrorKind::InputRefused) << c.name;
    EXPECT_EQ(Files(), before) << c.name << ": a file was created";
  }
}

TEST_F(ModelStageRun, PassesGoOnUntilTheFinalRecordWhenTheHoursAreNotWholeDays) {
  // 36 hours hold one whole day per pass; a 5-day period needs 5 passes.
  std::string text = "36 3\n";
  for (int h = 0; h < 36; ++h) text += "'d " + std::to_string(h) + "' 20.0 22.0 25.0\n";
  Write("HOURTEMP.DAT", text);
  ReplaceDataRecord(8, "5");
  Run();
  const std::vector<std::string> crack = LinesOf(Read("CRACK.OUT"));
  ASSERT_EQ(crack.size(), 2u);
  std::istringstream in(crack[1]);
  double month = 0.0;
  in >> month;
  constexpr double kPrintedMonth = 1.0e-6;  // the month is printed with about seven digits
  EXPECT_NEAR(month, 5.0 / 30.4166, kPrintedMonth);
  EXPECT_EQ(LinesOf(Read("STRAIN.OUT")).size(), 2u + 5u * 36u);
}

TEST_F(ModelStageRun, LabelsWithSlashesAreReadWhole) {
  std::string text = "24,3\n";
  for (int h = 0; h < 24; ++h) text += "05/01/15/" + std::to_string(h) + " 14.0, 14.0 14.0\r\n";
  Write("HOURTEMP.DAT", text);
  ReplaceDataRecord(8, "1");
  Run();
  const std::vector<std::string> strain = LinesOf(Read("STRAIN.OUT"));
  ASSERT_EQ(strain.size(), 26u);
  // The label keeps its first 10 characters; the temperatures after it count.
  EXPECT_EQ(strain[2].substr(0, 11), " 05/01/15/0");
  EXPECT_EQ(strain[25].substr(0, 11), " 05/01/15/2");
  EXPECT_NE(strain[2].substr(18), "    0            0");
}

}  // namespace
}  // namespace master
