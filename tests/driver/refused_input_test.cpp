// Refused input by class: one small broken copy of a sample project for each
// kind of bad input, run through the Velmo program. Each must end with exit
// code 2 and one line on stderr naming the file where the bad value stands,
// its line (and field, in a comma-separated file), before the analysis
// writes anything: no result file and no _modulus.tmp. A valid project that
// an earlier set-up refused runs to its end.
//
// The suite name starts like the older refused-input table, so the
// sanitizer step of CI (-R BrokenFlexibleProject) runs these cases too.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "whole_run_support.h"

namespace {

using namespace whole_run;

struct RefusedCase {
  const char* name;
  const char* sample;
  // Breaks the copy of the sample in `folder`.
  std::function<void(const fs::path& folder)> breakIt;
  const char* file;   // the file the message names (its suffix after the sample's name)
  int line;           // the line it names
  const char* words;  // part of the message
};

// Replaces `from` on line n of a file (which must hold it).
void ReplaceOnLine(const fs::path& path, int n, const std::string& from, const std::string& to) {
  EditLine(path, n, [&](const std::string& line) {
    const auto at = line.find(from);
    EXPECT_NE(at, std::string::npos) << path << " line " << n << ": " << line;
    return at == std::string::npos ? line : line.substr(0, at) + to + line.substr(at + from.size());
  });
}

// Line n written `times` times: 0 removes it, 2 writes it twice.
void RepeatLine(const fs::path& path, int n, int times) {
  std::string text;
  int i = 0;
  for (const auto& line : Lines(ReadText(path))) {
    const int copies = ++i == n ? times : 1;
    for (int k = 0; k < copies; ++k) text += line + "\n";
  }
  WriteText(path, text);
}

const RefusedCase kCases[] = {
    // Layout: a line missing or one too many shifts every later value.
    {"HeaderLineMissing", "flexible", [](const fs::path& d) { RepeatLine(d / "flexible.qrn", 22, 0); },
     ".qrn", 23, "belongs on line 24"},
    {"CalibrationModelLineTwice", "flexible",
     [](const fs::path& d) { RepeatLine(d / "flexibleCalibrationFactor.dat", 11, 2); },
     "CalibrationFactor.dat", 13, "belong on line 12"},
    {"CalibrationLabelsShifted", "flexible",
     [](const fs::path& d) { RepeatLine(d / "flexibleCalibrationFactor.dat", 22, 2); },
     "CalibrationFactor.dat", 24, "label \"0.59\" where the label C1 belongs"},
    // The master curve lines carry their index 1 to 7: a repeated line, or a
    // decimal comma that splits a value, would move the later values.
    {"MasterCurveLineTwice", "flexible",
     [](const fs::path& d) { RepeatLine(d / "flexibleHMA1Input_MC.csv", 6, 2); },
     "HMA1Input_MC.csv", 7, "\"5,4.105E-05\" where \"6,value\" belongs"},
    {"MasterCurveValueWithADecimalComma", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexibleHMA1Input_MC.csv", 5, 2, "0,52"); },
     "HMA1Input_MC.csv", 5, "\"4,0,52\" where \"4,value\" belongs"},
    // Text, a blank field, nan or inf where a number belongs.
    {"TextInACommaField", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 8, "abc"); },
     "_GeneralOutput.csv", 1, "field 8: the tandem axle spacing must be a number, not \"abc\""},
    {"BlankCommaField", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_TandemAxleOutput.csv", 2, 5, " "); },
     "_TandemAxleOutput.csv", 2, "field 5"},
    {"InfiniteTemperature", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_fatigue.dat", 3, 3, "inf"); },
     "_fatigue.dat", 3, "field 3"},
    {"TextInAMasterCurve", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexibleHMA2Input_MC.csv", 3, 2, "abc"); },
     "HMA2Input_MC.csv", 3, "field 2"},
    {"NumberRunIntoLettersInClimateFile", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_space.dat", 4, 3, "0.5in"); },
     "_space.dat", 4, "field 3"},
    // An empty field vanishes and moves the later values left.
    {"EmptyFieldInAClimateRow", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_fatigue.dat", 4, 5, ""); },
     "_fatigue.dat", 4, "needs 9 comma-separated fields, 8 found"},
    // A decimal number where a whole number belongs: read up to its point,
    // its rest would become the next value (a modulus of 40 psi here).
    {"DecimalNumberWhereAWholeNumberBelongs", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 61, "5 30000.0", "30000.0"); },
     ".qrn", 61, "\"30000.0\" is not a whole number"},
    {"DateThatIsNoDate", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 19, "05/01", "1e308/01"); },
     ".qrn", 19, "its month \"1e308\" is not a whole number"},
    {"NumberAfterTheLastLayerRecord", "flexible",
     [](const fs::path& d) { RepeatLine(d / "flexible.qrn", 81, 2); },
     ".qrn", 82, "follows the last layer record"},
    // Numbers no project comes near.
    {"HugeCalibrationExponent", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexibleCalibrationFactor.dat", 9, "-3.35412", "-1e308"); },
     "CalibrationFactor.dat", 9, "largest magnitude"},
    // Values no pavement can have.
    {"PoissonRatioOfAnElasticLayer", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 62, "0.35", "-1"); },
     ".qrn", 62, "layer 3 Poisson ratio is -1"},
    {"NegativeLayerModulus", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 61, "30000.0", "-30000.0"); },
     ".qrn", 61, "layer 3 modulus is -30000 psi"},
    {"LayerThicknessOfAThousandFeet", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 43, "8.0", "12000.0"); },
     ".qrn", 43, "layer 3 thickness is 12000 in"},
    {"TirePressureBeyondAnyTire", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 6, "20000"); },
     "_GeneralOutput.csv", 1, "tire pressure is 20000 psi"},
    {"NegativeWanderDeviation", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 2, 5, "-1"); },
     "_GeneralOutput.csv", 2, "wander standard deviation is -1 in"},
    {"UnitWeightZero", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 68, "127.0", "0"); },
     ".qrn", 68, "layer 3 unit weight is 0 pcf"},
    {"NegativeDualSpacing", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 7, "-1"); },
     "_GeneralOutput.csv", 1, "field 7: the dual spacing is -1 in"},
    // The climate factor scales the subgrade modulus: 0 would reach the
    // layered solution as a layer without stiffness.
    {"ClimateModulusFactorZero", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_space.dat", 93, 2, "0"); },
     "_space.dat", 93, "field 2: the modulus factor of node 11 (layer 4) is 0"},
    // With a last node of at most 24 in set-up appends a stiff bottom layer,
    // whose factor (on the block's closing line) gives the reference modulus.
    {"ClimateModulusFactorOfTheStiffBottomLayerZero", "flexible",
     [](const fs::path& d) {
       EditCsvField(d / "flexible_space.dat", 15, 3, "12.0");
       EditCsvField(d / "flexible_space.dat", 96, 1, "0");
     },
     "_space.dat", 96, "field 1: the modulus factor of the stiff bottom layer under the last node is 0"},
    {"NegativeAdjustmentOfAMeasuredModulus", "rehab_overlay",
     [](const fs::path& d) { ReplaceOnLine(d / "rehab_overlay_Rehab_Info.dat", 8, "24500.0 0.90", "24500.0 -0.90"); },
     "_Rehab_Info.dat", 8, "layer 3 adjustment factor 1 is -0.9"},
    {"TemperatureBelowAbsoluteZero", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_fatigue.dat", 3, 4, "-500"); },
     "_fatigue.dat", 3, "is -500 deg F"},
    {"ContactRadiusZero", "flexible_mode1",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible_mode1_traffic.txt", 11, "3.455", "0"); },
     "_traffic.txt", 11, "contact radius is 0 in"},
    // A month row repeated or missing would move every later month of an
    // axle file onto the traffic of its neighbour.
    {"AxleFileMonthRowRepeated", "flexible",
     [](const fs::path& d) { RepeatLine(d / "flexible_SingleAxleOutput.csv", 5, 2); },
     "_SingleAxleOutput.csv", 6, "field 1: month number 5 where month 6 belongs"},
    {"AxleFileMonthRowMissing", "flexible",
     [](const fs::path& d) { RepeatLine(d / "flexible_TridemAxleOutput.csv", 30, 0); },
     "_TridemAxleOutput.csv", 30, "field 1: month number 31 where month 30 belongs"},
    {"AxleFileCalendarMonthOutOfStep", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_QuadAxleOutput.csv", 4, 2, "1"); },
     "_QuadAxleOutput.csv", 4, "field 2: calendar month 1 follows month 11"},
    // Values the solver or the models cannot take stop here, at their file
    // and line, not months into the run.
    {"TirePressureOfOnePsi", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 6, "1"); },
     "_GeneralOutput.csv", 1, "field 6: the tire pressure is 1 psi"},
    {"ModulusOfNothing", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 61, "30000.0", "1e-300"); },
     ".qrn", 61, "layer 3 modulus is 1e-300 psi"},
    {"MasterCurveBeyondAnyModulus", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 48, "2.85", "2850"); },
     ".qrn", 48, "layer 1 master curve: the lowest modulus (delta) is 2850"},
    {"MasterCurveOfAFileThatFalls", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexibleHMA1Input_MC.csv", 3, 2, "-3.8"); },
     "HMA1Input_MC.csv", 3, "the rise (alpha) is -3.8"},
    {"InterfaceBondAboveFull", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 43, "1.0", "2.0"); },
     ".qrn", 43, "layer 3 interface bond is 2"},
    {"GradationOutOfOrder", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 51, "0.0 0.0 18.0", "0.0 50.0 18.0"); },
     ".qrn", 51, "the retained shares grow from the coarse sieve to the fine"},
    {"SoilHeavierThanItsGrains", "flexible",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible.qrn", 79, "110.0", "180.0"); },
     ".qrn", 79, "a soil weighs less than its solid grains"},
    {"SurfaceLayerOfAHundredInches", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_space.dat", 3, 3, "100"); },
     "_space.dat", 3, "the nodes of layer 1 down to node 1 add up to a surface layer that is 100 in"},
    {"ClimateMoistureAboveTheSoilVolume", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_space.dat", 27, 3, "1.5"); },
     "_space.dat", 27, "field 3: the volumetric moisture of node 9 is 1.5"},
    {"TridemAxlesCloserThanTheirTires", "flexible",
     [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 9, "3"); },
     "_GeneralOutput.csv", 1, "field 9: the tridem axle spacing is 3 in, not more than the tire contact diameter"},
    {"LoadGroupContactRadiusOfAMillionInches", "flexible_mode1",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible_mode1_traffic.txt", 11, "3.455", "1e6"); },
     "_traffic.txt", 11, "contact radius is 1e+06 in"},
    {"LoadGroupContactRadiusOfAMillionthInch", "flexible_mode1",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible_mode1_traffic.txt", 11, "3.455", "1e-6"); },
     "_traffic.txt", 11, "contact radius is 1e-06 in"},
    {"LoadGroupContactCircleThatIsNotTheLoad", "flexible_mode1",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible_mode1_traffic.txt", 11, "3.455", "4.0"); },
     "_traffic.txt", 11, "the load must be the pressure over the contact circle"},
    {"LoadGroupAxlesWhoseTiresOverlap", "flexible_mode1",
     [](const fs::path& d) {
       ReplaceOnLine(d / "flexible_mode1_traffic.txt", 15, "51.6", "5.0");
       ReplaceOnLine(d / "flexible_mode1_traffic.txt", 16, "51.6", "5.0");
     },
     "_traffic.txt", 12, "the distance between the axles at y = 0 and 5 in is 5 in"},
    // The file where the value stands: the load group's own locations.
    {"LoadGroupLocationsOutOfOrder", "flexible_mode1",
     [](const fs::path& d) { ReplaceOnLine(d / "flexible_mode1_traffic.txt", 20, "-6.0 -3.0", "-3.0 -6.0"); },
     "_traffic.txt", 20, "must increase strictly"},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class BrokenFlexibleProjectOfEachClass : public ::testing::TestWithParam<RefusedCase>, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_P(BrokenFlexibleProjectOfEachClass, IsRefusedNamingFileAndLineBeforeTheAnalysisWritesAnything) {
  const RefusedCase& c = GetParam();
  const fs::path folder = CopySample(c.sample, "project");
  c.breakIt(folder);
  const RunOutcome r = RunVelmo(folder, std::string(c.sample) + ".qrn", scratch_);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  // Run in its folder, the project names its files by their absolute path.
  const std::string expected = "Velmo: " + (fs::canonical(folder) / (std::string(c.sample) + c.file)).string() +
                               ": line " + std::to_string(c.line) + ": ";
  EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // Only the version file of start-up, written before any input is read.
  for (const auto& name : WrittenFiles(folder, c.sample)) {
    EXPECT_EQ(name, std::string(c.sample) + "VersionVelmo.txt") << name << " written by a refused run";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenFlexibleProjectOfEachClass, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

class ValidProjectOnceRefused : public ::testing::Test, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_F(ValidProjectOnceRefused, DualsSixInchesApartRunToTheEnd) {
  // The contact radius (3.45 in) exceeds half the dual spacing: the lateral
  // offsets of the evaluation points fall back to negative values, which the
  // wander lookup of processed traffic bridges.
  const fs::path folder = CopySample("flexible", "duals");
  ShortenTo(folder, "flexible", "1");
  EditCsvField(folder / "flexible_GeneralOutput.csv", 1, 7, "6.0");
  const RunOutcome r = RunVelmo(folder, "flexible.qrn", scratch_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProjectFacts facts = ReadFacts(folder, "flexible");
  const FatFile fat = CheckFatLayout(facts);
  EXPECT_EQ(fat.months, 12);
  ExpectNoNonFiniteText(folder, WrittenFiles(folder, "flexible"));
  EXPECT_FALSE(CheckCrackLayout(facts, kBottomUp).empty());
}

TEST_F(ValidProjectOnceRefused, ClimateFactorsNoLayerUsesMayBeZero) {
  // An asphalt node takes its modulus from the mix, and without a stiff
  // bottom layer (last node 54 in) the closing line's factors are unused.
  const fs::path plain = CopySample("flexible", "plain");
  const fs::path zeros = CopySample("flexible", "zeros");
  for (const fs::path& folder : {plain, zeros}) ShortenTo(folder, "flexible", "1");
  EditCsvField(zeros / "flexible_space.dat", 83, 2, "0");
  EditCsvField(zeros / "flexible_space.dat", 96, 1, "0");
  for (const fs::path& folder : {plain, zeros}) {
    const RunOutcome r = RunVelmo(folder, "flexible.qrn", scratch_);
    ASSERT_EQ(r.exitCode, 0) << folder << ": " << r.err;
  }
  EXPECT_TRUE(ReadText(plain / "flexible.fat") == ReadText(zeros / "flexible.fat"));
  EXPECT_TRUE(ReadText(plain / "flexible.rut") == ReadText(zeros / "flexible.rut"));
}

TEST_F(ValidProjectOnceRefused, NumbersWithAUnitAfterThemAreTheNumbers) {
  // A comma field may carry its unit after a blank ("120 psi"), and the last
  // layer may be given as 0 in thick (it reaches down without end).
  const fs::path plain = CopySample("flexible", "plain");
  const fs::path units = CopySample("flexible", "units");
  for (const fs::path& folder : {plain, units}) ShortenTo(folder, "flexible", "1");
  EditCsvField(units / "flexible_GeneralOutput.csv", 1, 6, "120 psi");
  EditCsvField(units / "flexibleHMA1Input_MC.csv", 2, 2, " 2.85 (log psi)");
  EditLine(units / "flexible.qrn", 44, [](const std::string&) { return "4  5  3  1.0   0.0  0.0"; });
  for (const fs::path& folder : {plain, units}) {
    const RunOutcome r = RunVelmo(folder, "flexible.qrn", scratch_);
    ASSERT_EQ(r.exitCode, 0) << folder << ": " << r.err;
  }
  EXPECT_TRUE(ReadText(plain / "flexible.fat") == ReadText(units / "flexible.fat"));
  EXPECT_TRUE(ReadText(plain / "flexible_Bottom_Up_Crack.out") ==
              ReadText(units / "flexible_Bottom_Up_Crack.out"));
}

// ------------------------------------------------ bytes a terminal cannot show

struct UnprintableCase {
  const char* name;
  std::function<void(const fs::path& folder)> breakIt;
  const char* quoted;  // how the message quotes the bad value
};

const UnprintableCase kUnprintable[] = {
    // An escape sequence would clear the screen or colour the rest of the line.
    {"EscapeSequence", [](const fs::path& d) { EditLine(d / "flexible.qrn", 22, [](const std::string&) { return "x\x1b[2Jy"; }); },
     "\"x\\x1B[2Jy\" is not a number"},
    // A carriage return would let the rest of the value overwrite the line.
    {"CarriageReturn", [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 8, "abc\rdefghij"); },
     "not \"abc\\rdefghij\""},
    // A NUL byte used to end the message where it stood.
    {"NulByte", [](const fs::path& d) { EditLine(d / "flexible.qrn", 22, [](const std::string&) { return std::string("x\0y", 3); }); },
     "\"x\\0y\" is not a number"},
    // A byte-order mark inside a value is invisible between the quotes.
    {"ByteOrderMarkInAValue", [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 8, "\xEF\xBB\xBF" "51.6"); },
     "not \"\\xEF\\xBB\\xBF51.6\""},
    // Bytes that are no UTF-8 would show as the terminal's replacement mark.
    {"Latin1Byte", [](const fs::path& d) { EditCsvField(d / "flexible_GeneralOutput.csv", 1, 8, "51\xB0"); },
     "not \"51\\xB0\""},
};

void PrintTo(const UnprintableCase& c, std::ostream* os) { *os << c.name; }

class BrokenFlexibleProjectWithUnprintableBytes : public ::testing::TestWithParam<UnprintableCase>,
                                                  protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_P(BrokenFlexibleProjectWithUnprintableBytes, QuotesTheValueInVisibleEscapesOnOneLine) {
  const UnprintableCase& c = GetParam();
  const fs::path folder = CopySample("flexible", "project");
  c.breakIt(folder);
  const RunOutcome r = RunVelmo(folder, "flexible.qrn", scratch_);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find(c.quoted), std::string::npos) << r.err;
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  for (std::size_t i = 0; i + 1 < r.err.size(); ++i) {
    const auto byte = static_cast<unsigned char>(r.err[i]);
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << static_cast<int>(byte) << " at " << i << ": " << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenFlexibleProjectWithUnprintableBytes, ::testing::ValuesIn(kUnprintable),
                         [](const ::testing::TestParamInfo<UnprintableCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ tolerated input

TEST_F(ValidProjectOnceRefused, FilesThatBeginWithAByteOrderMarkReadLikeThePlainFiles) {
  // Editors on Windows save UTF-8 with a byte-order mark in front.
  const fs::path plain = CopySample("flexible", "plain");
  const fs::path marked = CopySample("flexible", "marked");
  for (const fs::path& folder : {plain, marked}) ShortenTo(folder, "flexible", "1");
  for (const auto& entry : fs::directory_iterator(marked)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("flexible", 0) != 0 || name == "flexibleResponse.txt") continue;
    WriteText(entry.path(), "\xEF\xBB\xBF" + ReadText(entry.path()));
  }
  for (const fs::path& folder : {plain, marked}) {
    const RunOutcome r = RunVelmo(folder, "flexible.qrn", scratch_);
    ASSERT_EQ(r.exitCode, 0) << folder << ": " << r.err;
    EXPECT_EQ(r.err, "") << folder;
  }
  for (const char* suffix : {".fat", ".rut", "_Top_Down_Crack.out", "_Bottom_Up_Crack.out"}) {
    EXPECT_TRUE(ReadText(plain / (std::string("flexible") + suffix)) ==
                ReadText(marked / (std::string("flexible") + suffix)))
        << suffix;
  }
}

TEST_F(ValidProjectOnceRefused, AMissingClimateStatisticsFileIsNamedAndTheRunGoesOnWithoutIt) {
  // The project asks for the hourly surface strains (.tst flag 1 on line 24)
  // but the file is gone: the run computes what a run without the flag
  // computes, and says so in one line.
  const fs::path missing = CopySample("flexible", "missing");
  const fs::path unflagged = CopySample("flexible", "unflagged");
  for (const fs::path& folder : {missing, unflagged}) {
    ShortenTo(folder, "flexible", "1");
    fs::remove(folder / "flexible.tst");
  }
  EditLine(unflagged / "flexible.qrn", 24, [](const std::string& line) { return "0" + line.substr(1); });
  const RunOutcome warned = RunVelmo(missing, "flexible.qrn", scratch_);
  ASSERT_EQ(warned.exitCode, 0) << warned.err;
  EXPECT_EQ(warned.err.rfind("Velmo: warning: " + (fs::canonical(missing) / "flexible.tst").string() + ": ", 0), 0u)
      << warned.err;
  EXPECT_NE(warned.err.find("thermal strain"), std::string::npos) << warned.err;
  EXPECT_EQ(std::count(warned.err.begin(), warned.err.end(), '\n'), 1) << warned.err;
  const RunOutcome quiet = RunVelmo(unflagged, "flexible.qrn", scratch_);
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  for (const char* suffix : {".fat", "_Top_Down_Crack.out"}) {
    EXPECT_TRUE(ReadText(missing / (std::string("flexible") + suffix)) ==
                ReadText(unflagged / (std::string("flexible") + suffix)))
        << suffix;
  }
}

TEST_F(ValidProjectOnceRefused, AProjectGivenByARelativePathIsNamedByItsAbsolutePath) {
  // A batch log of many runs, each started elsewhere, must show which
  // project a line is about: "./", "..", and the folder of the run resolved.
  const fs::path folder = CopySample("flexible", "project");
  EditCsvField(folder / "flexible_GeneralOutput.csv", 1, 8, "abc");
  const RunOutcome r = RunVelmo(scratch_, "./project/../project/flexible.qrn", scratch_);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err.rfind("Velmo: " + (fs::canonical(folder) / "flexible_GeneralOutput.csv").string() + ": line 1: ", 0),
            0u)
      << r.err;
}

}  // namespace
