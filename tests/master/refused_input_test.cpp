// Refused input of the thermal cracking program by class: one broken copy of
// the sample mix for each kind of bad value. Each ends with exit code 2 and
// one line on stderr naming the file and line where the value stands, before
// the program writes any file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tests/support/text_lines.h"

namespace {

using test_support::LinesOf;

namespace fs = std::filesystem;

const char* const kInputs[] = {"INPUTMC.PRM", "CREEP.DAT", "DATA.IN", "HOURTEMP.DAT"};

struct RefusedCase {
  const char* name;
  const char* file;  // the file to break, and the one the message names
  int line;
  const char* from;  // text of that line replaced by `to`
  const char* to;
  const char* words;  // part of the message
  const char* sample = "master";  // the sample folder under examples/
};

// What a failing case prints of itself: where the message points.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.sample << ": " << c.file << " line " << c.line;
}

const RefusedCase kCases[] = {
    {"TestTemperaturesOutOfOrder", "INPUTMC.PRM", 5, "-20.0 -10.0", "-10.0 -20.0", "ascending"},
    {"ContractionCoefficientNegative", "DATA.IN", 3, "1.25E-05", "-1.25E-05", "contraction"},
    {"ContractionCoefficientZero", "DATA.IN", 3, "1.25E-05", "0.0", "contraction"},
    {"HourBelowAbsoluteZero", "HOURTEMP.DAT", 2, "30.7", "-500", "absolute zero"},
    {"HourNotANumber", "HOURTEMP.DAT", 3, "27.2", "nan", "temperature"},
    {"HourBeyondAnyMagnitude", "HOURTEMP.DAT", 3, "27.2", "1e30", "largest magnitude"},
    // A row short of a value would take the next hour's label for a temperature.
    {"HourRowShortOfAValue", "HOURTEMP.DAT", 3, "  53.4", "", "hour 2 holds 6 of its 7 values"},
    // A label written twice moves every temperature of its row one node down.
    {"HourWithItsLabelRepeated", "HOURTEMP.DAT", 3, "2004100101", "2004100101 2004100101",
     "a pavement temperature lies between -150 and 300 deg F"},
    {"HourHotterThanAnyPavement", "HOURTEMP.DAT", 3, "27.2", "327.2", "between -150 and 300"},
    {"FileShorterThanItsHourCount", "HOURTEMP.DAT", 1, "8760", "8761", "ends after hour 8760 of the 8761"},
    {"TestTemperatureBeyondAnyMagnitude", "INPUTMC.PRM", 5, "  0.0", "1e308", "largest magnitude", "master_level2"},
    {"TestTemperatureBelowAbsoluteZero", "INPUTMC.PRM", 5, "-20.0", "-300.", "absolute zero"},
    {"CreepDataFileMissing", "INPUTMC.PRM", 6, "CREEP.DAT", "CREEP.DAX", "./CREEP.DAX does not exist"},
    {"CreepRowShortOfAValue", "CREEP.DAT", 17, "   1.2418E-06", "", "row 3 of 7 (time and 3 compliances) holds 3 of its 4"},
    {"CreepTimeBeyondAnyMagnitude", "CREEP.DAT", 21, "   100", " 1e308", "largest magnitude"},
    // At one temperature too, row i is the reading at the i-th standard time.
    {"CreepTimesNotIncreasingAtLevelTwo", "CREEP.DAT", 16, "     2", "     1", "increase", "master_level2"},
    {"ThicknessBeyondAnyMagnitude", "DATA.IN", 2, "6.0", "1e308", "largest magnitude"},
    {"TensileStrengthBeyondAnyMagnitude", "DATA.IN", 3, "450.0", "4.5e13", "largest magnitude"},
    // A crack growth law of no strength has an infinite coefficient: a crack
    // depth that is not a number on the first day without stress.
    {"TensileStrengthBelowOnePsi", "DATA.IN", 3, "450.0", "1e-30", "at least 1 psi"},
    // Longer than any pavement is analysed for: a mistyped period.
    {"AnalysisPeriodBeyondAHundredYears", "DATA.IN", 8, "1095", "36526", "1 to 36525 days"},
    // A decimal comma would read 6,5 as 6 and drop the 5, in every reader.
    {"ThicknessWithADecimalComma", "DATA.IN", 2, "6.0", "6,5", "\"6,5\" reads as two values, 6 and 5"},
    {"ContractionWithADecimalComma", "DATA.IN", 3, "1.25E-05", "1,25E-05", "\"1,25E-05\" reads as two values"},
    {"TestDurationWithADecimalComma", "INPUTMC.PRM", 2, "100", "100,0", "\"100,0\" reads as two values"},
    {"TestTemperatureWithADecimalComma", "INPUTMC.PRM", 5, "-20.0", "-20,0", "no number"},
    {"CreepComplianceWithADecimalComma", "CREEP.DAT", 15, "2.4500E-07", "2,4500E-07", "\"2,4500E-07\""},
    {"HourWithDecimalCommas", "HOURTEMP.DAT", 2, "30.7  34.9", "30,7  34,9", "\"30,7\" reads as two values"},
};

class MasterRefusedInput : public master_test::ScratchFolder,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MasterRefusedInput, IsRefusedNamingFileAndLineBeforeAnyFileIsWritten) {
  const RefusedCase& c = GetParam();
  for (const char* name : kInputs) {
    fs::copy_file(fs::path(SOURCE_ROOT) / "examples" / c.sample / name, dir_ / name);
  }
  std::vector<std::string> lines = LinesOf(Read(c.file));
  std::string& line = lines.at(static_cast<std::size_t>(c.line - 1));
  const auto at = line.find(c.from);
  ASSERT_NE(at, std::string::npos) << line;
  line.replace(at, std::string(c.from).size(), c.to);
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  Write(c.file, text);

  const std::string command =
      "cd '" + dir_.string() + "' && '" MASTER_EXE "' INPUTMC.PRM >stdout.txt 2>stderr.txt </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string err = Read("stderr.txt");
  EXPECT_NE(err.find(std::string(c.file) + ": line " + std::to_string(c.line) + ": "), std::string::npos)
      << err;
  EXPECT_NE(err.find(c.words), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  const std::set<std::string> allowed = {"INPUTMC.PRM", "CREEP.DAT",  "DATA.IN",
                                         "HOURTEMP.DAT", "stdout.txt", "stderr.txt"};
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(allowed.count(name)) << name << " written by a refused run";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MasterRefusedInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
