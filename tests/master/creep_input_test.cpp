/*
 * Exercises the readers of the run's inputs: the fixed-field real parser, the run folder built
 * from a data path, the parameter file and its checks, the list-directed RecordReader, and the
 * creep data read by GETDATA with its checks. The parsing tests write text into the scratch folder
 * through Write and read it back, so each case shows how blanks, line ends and short records are
 * taken. Refusals are expected as platform::RunError, often with the file line they carry. The
 * validation checks also write to MASTER~WARNING.LOG, which some tests read back.
 */
#include "master/creep_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "master/list_input.h"
#include "platform/run_error.h"
#include "scratch_folder.h"

namespace master {
namespace {

namespace fs = std::filesystem;

using ScratchFolder = master_test::ScratchFolder;

// One field of the fixed-real table and the value it must parse to.
struct FixedRealCase {
  const char* field;
  float expected;
};

// Each field is read with 1 as the second argument, and the expected values show that one implied
// decimal digit applies only when no point is written: "-20  " loses its blanks and becomes -2.0,
// and "2 0 5" is read as 205 and so gives 20.5, while "-20.0" stays -20.0. An exponent is scaled
// the same way, so "12E1" is 1.2 times ten, giving 12.0. "1.5+1" shows that a sign alone can start
// the exponent, and an all-blank field reads as zero.
TEST(FixedRealField, ImpliedDecimalOnlyWithoutPointAndBlanksCountForNothing) {
  const FixedRealCase cases[] = {
      {"-20  ", -2.0f},  {"-20.0", -20.0f}, {"  -20", -2.0f}, {"  205", 20.5f},  {"2 0 5", 20.5f},
      {"     ", 0.0f},   {"  0.0", 0.0f},   {"-10.0", -10.0f}, {"   5.", 5.0f},  {"1.5E1", 15.0f},
      {"12E1 ", 12.0f},  {"1.5+1", 15.0f},  {"-201 ", -20.1f}, {"  .5 ", 0.5f},  {"+35  ", 3.5f},
  };
  for (const auto& c : cases) {
    // The sentinel would show through if a parse reported success but left the value untouched.
    float value = -999.0f;
    ASSERT_TRUE(ParseFixedReal(c.field, 1, value)) << '"' << c.field << '"';
    EXPECT_EQ(value, c.expected) << '"' << c.field << '"';
  }
  // Letters, a second point, a lone sign, an exponent without digits and a decimal comma must all
  // make the parse fail.
  for (const char* bad : {"abc  ", "1.2.3", "  -  ", "1E   ", "2,5  "}) {
    float value = 0.0f;
    EXPECT_FALSE(ParseFixedReal(bad, 1, value)) << '"' << bad << '"';
  }
}

// prefix() is everything before the first ten consecutive blanks of the 260-character text. A
// single blank inside a folder name therefore survives, and a path that starts with ten blanks
// yields nothing.
TEST(FolderPrefix, EndsAtTheFirstRunOfTenBlanks) {
  EXPECT_EQ(MakeRunFolder("/data/mix 1/").prefix(), "/data/mix 1/");
  EXPECT_EQ(MakeRunFolder("/data/a          b/").prefix(), "/data/a");
  EXPECT_EQ(MakeRunFolder("").prefix(), "");
  EXPECT_EQ(MakeRunFolder("          /data/").prefix(), "");
  EXPECT_EQ(MakeRunFolder("/data/").text.size(), 260u);
  // No separator is added: a path without its final one glues the names on.
  EXPECT_EQ(MakeRunFolder("/data/mix").PathOf("COMPLY.IN"), "/data/mixCOMPLY.IN");
  // PathOf turns backslashes into forward slashes and drops the trailing blanks of the file name.
  EXPECT_EQ(MakeRunFolder("C:\\tests\\").PathOf("CREEP.DAT    "), "C:/tests/CREEP.DAT");
  // A 250-character path without blanks still ends before the ten added ones.
  EXPECT_EQ(MakeRunFolder(std::string(300, 'x')).prefixLength, 250);
}

// The six records are the title, the duration, the data path, the level, the mixture name with
// three temperatures, and the data file name. The CRLF endings must not leak into any field.
TEST_F(ScratchFolder, ParameterFileReadsRecordsWithCrlfAndBlankFields) {
  const std::string path = Write("INPUTMC.PRM",
                                 "Sample mix\r\n"
                                 "  100 , extra values dropped\r\n"
                                 "/data/run1/\r\n"
                                 "1\r\n"
                                 "MIX-A       " " -20  " " -100" "   0.0\r\n"
                                 "CREEP.DAT\r\n");
  const ParameterRecord record = ReadParameterFile(path);
  // The duration record is read free-format, so the text after the first value is ignored.
  EXPECT_EQ(record.testDuration, 100);
  EXPECT_EQ(record.pointCount(), 7);
  EXPECT_EQ(MakeRunFolder(record.dataPath).prefix(), "/data/run1/");
  EXPECT_EQ(record.analysisLevel, 1);
  // The mixture name keeps all twelve of its characters, trailing blanks included.
  EXPECT_EQ(record.mixtureName, "MIX-A       ");
  EXPECT_EQ(record.temperatures[0], -2.0f);  // "-20" has an implied decimal
  EXPECT_EQ(record.temperatures[1], -10.0f);
  EXPECT_EQ(record.temperatures[2], 0.0f);
  // The file name is taken as twelve characters: the carriage return is dropped and the rest is
  // padded with blanks.
  EXPECT_EQ(record.dataFileName, "CREEP.DAT   ");
  // The title is padded with blanks to 100 characters.
  EXPECT_EQ(record.title.size(), 100u);
}

TEST_F(ScratchFolder, FreeFormatReadContinuesOntoTheNextRecordAndShortFixedRecordsReadBlank) {
  // Record 2 is empty: the duration comes from the next record, and every
  // later record moves up by one.
  const std::string path = Write("INPUTMC.PRM",
                                 "title\n"
                                 "\n"
                                 "1000\n"
                                 "/data/\n"
                                 "2\n"
                                 "MIX\n"
                                 "D.DAT\n");
  const ParameterRecord record = ReadParameterFile(path);
  EXPECT_EQ(record.testDuration, 1000);
  EXPECT_EQ(MakeRunFolder(record.dataPath).prefix(), "/data/");
  EXPECT_EQ(record.analysisLevel, 2);
  // The mixture record holds only "MIX", so the temperature fields past its end read as blanks and
  // therefore as zero.
  EXPECT_EQ(record.temperatures, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

TEST_F(ScratchFolder, MalformedParameterRecordsAreRefusedWithTheirLine) {
  const std::string text = "t\n100\n/d/\nlevel\nMIX  -20.0 -10.0   0.0\nD.DAT\n";
  try {
    ReadParameterFile(Write("bad.prm", text));
    FAIL() << "a level that is no integer was accepted";
  } catch (const platform::RunError& error) {
    EXPECT_EQ(error.kind(), platform::ErrorKind::InputRefused);
    EXPECT_EQ(error.line(), 4);
  }
  EXPECT_THROW(ReadParameterFile(Write("short.prm", "t\n100\n/d/\n1\n")), platform::RunError);
  EXPECT_THROW(ReadParameterFile(Write("temp.prm", "t\n100\n/d/\n1\nMIX          -2x.0\nD\n")), platform::RunError);
  EXPECT_THROW(ReadParameterFile((dir_ / "missing.prm").string()), platform::RunError);
}

// The record is built by hand, with dataPath set to the scratch folder; that is the folder where
// the warning log appears.
TEST_F(ScratchFolder, ValidationRefusesDurationLevelAndControlCharacters) {
  ParameterRecord record;
  record.testDuration = 500;
  record.analysisLevel = 1;
  record.temperatures = {-20.0f, -10.0f, 0.0f};
  record.dataPath = (dir_ / "").string();
  record.dataFileName = "D.DAT";
  // 500 is neither of the two allowed durations, and the refusal also writes its message as the
  // first line of the log.
  EXPECT_THROW(CheckTestDuration(record, "INPUTMC.PRM"), platform::RunError);
  std::ifstream log(dir_ / "MASTER~WARNING.LOG");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, " ERROR IN INPUTMC.PRM --- TESTDUR MUST BE EITHER 100  OR 1000");

  record.testDuration = 1000;
  EXPECT_NO_THROW(CheckTestDuration(record, "INPUTMC.PRM"));
  record.analysisLevel = 3;
  // Only levels 1 and 2 pass, so 3 is refused.
  EXPECT_THROW(ValidateParameters(record, "INPUTMC.PRM"), platform::RunError);
  record.analysisLevel = 2;
  EXPECT_NO_THROW(ValidateParameters(record, "INPUTMC.PRM"));
  record.dataFileName = "D\tDAT";
  // A tab in the data file name is refused as a control character.
  EXPECT_THROW(ValidateParameters(record, "INPUTMC.PRM"), platform::RunError);
  // The shift factors are taken at ascending temperatures.
  record.dataFileName = "D.DAT";
  record.temperatures = {-20.0f, 0.0f, -10.0f};
  try {
    ValidateParameters(record, "INPUTMC.PRM");
    ADD_FAILURE() << "temperatures out of order accepted";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.file(), "INPUTMC.PRM");
    EXPECT_EQ(e.line(), 5);
  }
}

// Each value comes back as an optional string, and a missing value is null.
TEST_F(ScratchFolder, ListReadTakesNullsSlashesQuotesAndContinuation) {
  const std::string path = Write("list.txt",
                                 "1,,3\n"
                                 "4 5 / 6\n"
                                 "'a b, c' 'it''s'\n"
                                 "7\n"
                                 "8 , 9 rest\n");
  RecordReader reader(path);
  // Two adjacent commas leave the middle value null.
  auto values = reader.ReadValues(3);
  EXPECT_EQ(values[0], "1");
  EXPECT_FALSE(values[1].has_value());
  EXPECT_EQ(values[2], "3");
  values = reader.ReadValues(4);  // the slash ends the read: the rest are null
  EXPECT_EQ(values[1], "5");
  EXPECT_FALSE(values[2].has_value());
  EXPECT_FALSE(values[3].has_value());
  values = reader.ReadValues(2);
  EXPECT_EQ(values[0], "a b, c");
  EXPECT_EQ(values[1], "it's");
  values = reader.ReadValues(3);  // continues onto the next record, drops "rest"
  EXPECT_EQ(values[0], "7");
  EXPECT_EQ(values[1], "8");
  EXPECT_EQ(values[2], "9");
  // Every record has been used, so one more value cannot be had and the read throws.
  EXPECT_THROW(reader.ReadValues(1), platform::RunError);
}

// A decimal comma makes two values of one number: the first is taken for
// the number and the second takes the next value's place or is dropped.
struct CommaCase {
  const char* record;
  int count;
  bool refused;
};

TEST_F(ScratchFolder, ListReadRefusesANumberSplitByADecimalComma) {
  const CommaCase cases[] = {
      {"6,5           [Asphalt layer thickness h (in)]", 1, true},
      {"6,5", 1, true},
      {"1095,5", 1, true},
      {"450,0  1.25E-05    [Tensile strength, alpha]", 2, true},
      {"450.0  1,25E-05    [Tensile strength, alpha]", 2, true},
      {"1 3,5E-7 4.0E-7", 3, true},  // all values taken, but blanks separate them
      // Commas as the separators of the record are what they always were.
      {"450.0,1.25E-05    [Tensile strength, alpha]", 2, false},
      {"450,1.25E-05", 2, false},
      {"8760,6", 2, false},
      {"450.0, 1.25E-05", 2, false},
      {"6.0, 7.0", 1, false},  // a point before the comma: not a decimal comma
      {"6.5  [h, 6,5 in]", 1, false},  // the dropped text is no number
      {"1095  3,5 years", 1, false},  // the split lies in the dropped text
  };
  for (const CommaCase& c : cases) {
    const std::string path = Write("comma.txt", std::string(c.record) + "\n");
    RecordReader reader(path);
    if (c.refused) {
      try {
        reader.ReadValues(c.count);
        ADD_FAILURE() << c.record << ": accepted";
      } catch (const platform::RunError& error) {
        EXPECT_NE(std::string(error.what()).find("write a decimal number with a point"), std::string::npos)
            << c.record << ": " << error.what();
        EXPECT_EQ(error.line(), 1) << c.record;
      }
    } else {
      EXPECT_NO_THROW(reader.ReadValues(c.count)) << c.record;
    }
  }
}

std::string Header() {
  std::string text;
  for (int k = 1; k <= 14; ++k) text += "header record " + std::to_string(k) + "\n";
  return text;
}

// Each of the seven rows holds a time and three compliances, written with E, lowercase e and D
// exponents. The trailing row lies past the point count.
TEST_F(ScratchFolder, CreepDataOfThreeTemperaturesShareTheRowTime) {
  std::string text = Header();
  for (int i = 1; i <= 7; ++i) {
    text += std::to_string(i) + "  " + std::to_string(i) + ".0E-7, " + std::to_string(i) + ".5e-7 " +
            std::to_string(i) + "D-6\r\n";
  }
  text += "this row is never read\n";
  // With 7 points, block holds the three temperatures one after another in slots 0 to 6, 7 to 13
  // and 14 to 20, each repeating the row's time. For example, slot 16 holds time 3 and compliance
  // 3e-6.
  const CreepTest test = GETDATA(Write("CREEP.DAT", text), 7, 1);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(test.block.times[static_cast<std::size_t>(7 + i)], test.block.times[static_cast<std::size_t>(i)]);
    EXPECT_EQ(test.block.times[static_cast<std::size_t>(14 + i)], i + 1.0);
    EXPECT_EQ(test.block.compliances[static_cast<std::size_t>(14 + i)], std::stod(std::to_string(i + 1) + "e-6"));
    // The per-temperature float columns hold the same compliances, rounded to float.
    EXPECT_EQ(test.compliances[1][static_cast<std::size_t>(i)], static_cast<float>((i + 1.5) * 1.0e-7));
  }
  // Slot 21 lies beyond the 21 filled slots and stays zero.
  EXPECT_EQ(test.block.times[21], 0.0);
  EXPECT_EQ(test.rowLines[0], 15);
}

TEST_F(ScratchFolder, CreepDataOfOneColumnFillsOnlyTheFirstSlots) {
  std::string text = Header();
  for (int i = 1; i <= 10; ++i) text += std::to_string(i * 10) + " " + std::to_string(i) + "e-7 99 99\n";
  // At level 2 only the time and the first compliance of each row are taken, so the two 99 columns
  // never appear.
  const CreepTest test = GETDATA(Write("CREEP.DAT", text), 10, 2);
  EXPECT_EQ(test.block.times[9], 100.0);
  EXPECT_EQ(test.block.compliances[9], 1.0e-6);
  EXPECT_EQ(test.block.times[10], 0.0);
  EXPECT_EQ(test.compliances[1][0], 0.0f);
}

// A single data row for seven points ends the file early. Text in a compliance column is refused
// with the line of its row, 15.
TEST_F(ScratchFolder, CreepDataThatEndsEarlyOrHoldsTextIsRefused) {
  std::string text = Header() + "1 1e-7 2e-7 3e-7\n";
  EXPECT_THROW(GETDATA(Write("short.dat", text), 7, 1), platform::RunError);
  text = Header() + "1 1e-7 abc 3e-7\n";
  try {
    GETDATA(Write("text.dat", text), 7, 1);
    FAIL();
  } catch (const platform::RunError& error) {
    EXPECT_EQ(error.line(), 15);
  }
}

TEST_F(ScratchFolder, CreepValidationRefusesTooFewPointsAndLevelTwoWithoutD100) {
  const std::string log = (dir_ / "MASTER~WARNING.LOG").string();
  CreepTest test;
  test.pointCount = 7;
  test.analysisLevel = 1;
  for (int i = 0; i < 7; ++i) {
    test.block.times[static_cast<std::size_t>(i)] = kStandardCreepTimes[static_cast<std::size_t>(i)];
    for (auto& column : test.compliances) column[static_cast<std::size_t>(i)] = 1.0e-6f;
  }
  // Seven standard times, with every compliance positive, pass at level 1.
  EXPECT_NO_THROW(ValidateCreepTest(test, "CREEP.DAT", log));
  for (int i = 0; i < 5; ++i) test.compliances[2][static_cast<std::size_t>(i)] = 0.0f;  // 2 points left
  // Zeroing five entries of the third column leaves it with too few points.
  EXPECT_THROW(ValidateCreepTest(test, "CREEP.DAT", log), platform::RunError);

  test.analysisLevel = 2;
  // A negative compliance at level 2 is refused and logs a line containing PROGRAM TERMINATING.
  test.compliances[0][6] = -1.0e-6f;
  EXPECT_THROW(ValidateCreepTest(test, "CREEP.DAT", log), platform::RunError);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_NE(line.find("PROGRAM TERMINATING"), std::string::npos);

  test.compliances[0][6] = 1.0e-6f;
  // A zero time in slot 3 is refused at level 2, even with every compliance positive.
  test.block.times[3] = 0.0;
  EXPECT_THROW(ValidateCreepTest(test, "CREEP.DAT", log), platform::RunError);

  // Back at level 1, with every compliance restored, a time equal to the one before it is still
  // refused.
  test.analysisLevel = 1;
  for (auto& column : test.compliances) column.fill(1.0e-6f);
  test.block.times[3] = test.block.times[2];  // a repeated time
  EXPECT_THROW(ValidateCreepTest(test, "CREEP.DAT", log), platform::RunError);
}

}  // namespace
}  // namespace master
