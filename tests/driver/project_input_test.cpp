/*
 * Tests how a project file and its companion files are read into a loadinput. ReadProject reads
 * the sample project, or an edited private copy of it, from a start-up state. ReadProjectFile
 * reads header and layer records given as text. Layer data lands at indices 1 to n by layer
 * number. The checks cover dates and analysis length, layer records chosen by type code, and the
 * master-curve CSV values. They also cover the layer table and distress criteria kept for the
 * reports, and errors that name the offending line.
 */
#include "driver/project_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "driver/input_bounds.h"
#include "driver/project_checks.h"
#include "driver/startup.h"
#include "platform/run_error.h"
#include "project_fixture.h"

using project_fixture::SampleCopy;
using project_fixture::SampleFolder;

namespace {

// Sets only the project path in the start-up state, so every call reads the whole project again
// from disk.
std::unique_ptr<velmo::loadinput> ReadSample(const std::string& projectPath) {
  velmo::StartupState state;
  state.projectPath = projectPath;
  return velmo::ReadProject(state);
}

}  // namespace

TEST(ProjectFile, SampleHeaderGivesDatesLengthAndOptions) {
  const auto input = ReadSample((SampleFolder() / "flexible.qrn").string());
  EXPECT_EQ(input->unitSystem, velmo::Imperial);
  EXPECT_EQ(input->designType, velmo::NewPavement);
  EXPECT_EQ(input->firstDate.month, 5);
  EXPECT_EQ(input->firstDate.year, 2025);
  EXPECT_EQ(input->secondDate.month, 8);
  EXPECT_EQ(input->thirdDate.month, 9);
  EXPECT_EQ(input->thirdDate.year, 2025);
  // The text of the first date is replaced by the second's, so both read "08/01/2025".
  EXPECT_EQ(input->dateText, "08/01/2025");  // the first two dates share one text
  EXPECT_EQ(input->thirdDateText, "09/01/2025");
  // 20 years from a September opening: 240 - 8 months.
  EXPECT_EQ(input->analysisLength, 232.0f);
  EXPECT_EQ(input->line23Value, 50.0f);
  EXPECT_EQ(input->existingBlock.tstFlag, 1);
  EXPECT_EQ(input->existingBlock.trafficMode, velmo::ProcessedTraffic);
  EXPECT_EQ(input->existingBlock.vehicleSpeed, 60.0);
  // The companion base is the project path without its ".qrn" suffix; companion file names are
  // formed from it.
  EXPECT_EQ(input->companionBase, (SampleFolder() / "flexible").string());
}

TEST(ProjectFile, SampleLayersAndRecordsLandAtTheirLayerNumbers) {
  const auto input = ReadSample((SampleFolder() / "flexible.qrn").string());
  const velmo::PavementStructure& s = input->structure;
  const velmo::AcMixTable& m = input->mix;
  ASSERT_EQ(s.nInputLayers, 4);
  EXPECT_EQ(s.asphaltModulusMode, 1);
  // Slot 0 of each expected table is a placeholder, because the per-layer arrays are indexed from
  // 1.
  const int types[5] = {0, velmo::Asphalt, velmo::Asphalt, velmo::GranularBase, velmo::Subgrade};
  const double thickness[5] = {0.0, 1.5, 4.0, 8.0, 96.0};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(s.layerType[i], types[i]) << i;
    EXPECT_EQ(s.inputLayerThickness[i], thickness[i]) << i;
    EXPECT_EQ(s.layerInterface[i], 1.0) << i;
  }
  EXPECT_EQ(s.layerType[0], 0);  // slot 0 is never written
  EXPECT_EQ(s.extraListTag, 1);
  EXPECT_EQ(s.extraListCount, 2);
  EXPECT_EQ(s.extraListValues[1], 0.5);

  // Asphalt: the Poisson relation coefficients are kept in single precision.
  EXPECT_EQ(s.poissonSource[1], 0);
  EXPECT_EQ(s.poissonCoefA[1], -1.63f);
  EXPECT_EQ(s.poissonCoefB[1], 3.845e-06f);
  // The stored float, widened to double, differs from the double literal, which shows the value
  // was rounded to single precision.
  EXPECT_NE(static_cast<double>(s.poissonCoefB[1]), 3.845e-06);
  EXPECT_EQ(s.poissonSource[2], 1);
  EXPECT_EQ(s.inputLayerPoisson[2], 0.35);
  EXPECT_EQ(m.sigmoidDelta[1], 2.85);
  EXPECT_EQ(m.sigmoidGamma[2], 0.50);
  EXPECT_EQ(m.viscosityShiftC[1], 1.255882);
  EXPECT_EQ(m.binderA[2], 10.98);
  EXPECT_EQ(m.binderVts[2], -3.68);
  EXPECT_EQ(m.referenceTemperature[1], 70.0);
  EXPECT_EQ(m.airVoids[1], 7.0);
  EXPECT_EQ(m.effectiveBinderVolume[2], 10.8);
  EXPECT_EQ(m.retained38[2], 28.0);
  EXPECT_EQ(m.passingNo200[1], 6.0);
  EXPECT_EQ(m.unitWeight[1], 150.0);
  // The ratio is the layer's unit weight divided by 62.4.
  EXPECT_EQ(s.unitWeightRatio[1], 150.0 / 62.4);

  // Unbound layers, one modulus each (input kind 5: the modulus stands first).
  EXPECT_EQ(s.unboundInputForm[3], 0);
  EXPECT_EQ(s.inputLayerModulus[3][0], 30000.0);
  EXPECT_EQ(s.inputLayerWaterContent[3][0], 6.5);
  EXPECT_EQ(s.lateralPressureCoefficient[3], 0.5);
  EXPECT_EQ(s.inputLayerPoisson[3], 0.35);
  EXPECT_EQ(s.inputLayerModulus[4][0], 12000.0);
  EXPECT_EQ(s.inputLayerPoisson[4], 0.40);
  EXPECT_EQ(m.unitWeight[4], 110.0);
  EXPECT_EQ(s.unitWeightRatio[4], 110.0 / 62.4);
  // The record of layer 4 ends with five more values (its flag is 1): the
  // file is read to its end without failure, so nothing was misaligned.
}

TEST(ProjectFile, SampleCompanionFilesCompleteTheMixTable) {
  const auto input = ReadSample((SampleFolder() / "flexible.qrn").string());
  const velmo::AcMixTable& m = input->mix;
  EXPECT_EQ(m.groundWaterDepth, 10.0);
  EXPECT_EQ(m.masterCurveFromCsv[1], 1);
  EXPECT_EQ(m.masterCurveFromCsv[2], 1);
  // The CSV table is indexed [row][layer]: row 0 matches the sigmoid delta of 2.85 read from the
  // project file for layer 1, and rows 4 to 6 are the quadratic shift coefficients in temperature.
  EXPECT_EQ(m.csvMasterCurve[0][1], 2.85);
  EXPECT_EQ(m.csvMasterCurve[4][1], 4.105e-05);
  EXPECT_EQ(m.csvMasterCurve[6][2], 4.984);
  // The shift polynomial of each layer is 0 at the 70 deg F reference.
  for (int layer = 1; layer <= 2; ++layer) {
    const double t = 70.0;
    const double logShift =
        m.csvMasterCurve[4][layer] * t * t + m.csvMasterCurve[5][layer] * t + m.csvMasterCurve[6][layer];
    constexpr double kFileDigits = 1e-4;  // the file's values carry 4-5 digits
    EXPECT_NEAR(logShift, 0.0, kFileDigits) << layer;
  }
  // A new-pavement project leaves every existing-layer age at zero.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(input->rehab.existingAge[i], 0.0);
}

TEST(ProjectFile, RehabilitationCountsFromTheSecondDate) {
  SampleCopy copy("rehabdates");
  copy.SetLine(".qrn", 17, "1");
  copy.SetLine(".qrn", 19, "05/01/1995");
  copy.SetLine(".qrn", 20, "06/15/2000");
  copy.SetLine(".qrn", 21, "07/01/2010");
  // No layer is existing: the file holds the four ages only.
  copy.Write("_Rehab_Info.dat", "1 0\n2 0\n3 0\n4 0\n");
  const auto input = ReadSample(copy.ProjectPath());
  EXPECT_EQ(input->firstDate.month, 6);
  EXPECT_EQ(input->firstDate.year, 2000);
  EXPECT_EQ(input->secondDate.month, 6);
  EXPECT_EQ(input->thirdDate.month, 7);
  EXPECT_EQ(input->thirdDate.year, 2010);
  EXPECT_EQ(input->analysisLength, 234.0f);
  EXPECT_EQ(input->rehabStatus.firstExistingLayer, 0);
}

// The length is years * 12 minus (opening month - 1), computed in float and clamped at zero. For
// example, 0.2 years from December gives 2.4 - 11, which is clamped to 0.
TEST(ProjectFile, AnalysisLengthIsSinglePrecisionAndNeverNegative) {
  EXPECT_EQ(velmo::AnalysisLengthMonths(20.0f, 7), 234.0f);
  EXPECT_EQ(velmo::AnalysisLengthMonths(0.2f, 12), 0.0f);
  // 0.1 years in single precision: 1.2f - 0 is not the double 1.2.
  EXPECT_EQ(velmo::AnalysisLengthMonths(0.1f, 1), 0.1f * 12.0f);
  EXPECT_NE(static_cast<double>(velmo::AnalysisLengthMonths(0.1f, 1)), 1.2);
}

// The return value counts the fields found. A run of slashes is one separator, so "07//01/2010"
// has 3 fields. With only two fields the year stays 0.
TEST(ProjectFile, DateLinesSplitAtRunsOfSlashes) {
  velmo::ProjectDate date;
  EXPECT_EQ(velmo::ParseDateLine("07//01/2010", date), 3);
  EXPECT_EQ(date.month, 7);
  EXPECT_EQ(date.year, 2010);
  velmo::ProjectDate partial;
  EXPECT_EQ(velmo::ParseDateLine("07/2010", partial), 2);
  EXPECT_EQ(partial.year, 0);
}

TEST(ProjectFile, LayerRecordsByCode) {
  // Header of a two-layer project in traffic mode 1 (a named traffic file),
  // followed by the records under test.
  std::string header;
  for (int i = 1; i <= 12; ++i) header += "text\n";
  header +=
      "0\nt\nt\nt\n0\n0\n01/01/2020\n01/01/2020\n01/01/2020\n10\n0\n0 rest\n";
  for (int i = 25; i <= 33; ++i) header += "t\n";
  header += "1\nC:\\traffic files\\group one.txt\nt\nt\nt\nt\n";
  const std::string text = header +
      "0 2\n"
      "1 2 0 1.0 6.0 0.0\n"
      "2 1 0 1.0 0.0 0.0\n"
      "0 0 0\n"
      // stabilized (code 2)
      "1 0  1 2 3 4  140.0 0  2000000 0 0 0  0.2 0  50000 0  650 0 0 0\n"
      // bedrock with monthly moduli (form 1): Poisson 0 becomes 0.35
      "2 0 1 0 0 0 0\n"
      "0 101 11 0 102 12 0 103 13 0 104 14 0 105 15 0 106 16\n"
      "0 107 17 0 108 18 0 109 19 0 110 20 0 111 21 0 112 22\n"
      "0.6 0 0  0 0 0  0 0 0 0 0 0 0 0 0 0 0 0  155 0\n"
      "1 2 3 4 5 6 7 8 9 10 11 12\n";
  auto reader = platform::TextReader::FromText(text, "p.qrn");
  velmo::loadinput input;
  input.ReadProjectFile(reader);
  EXPECT_EQ(input.existingBlock.trafficMode, velmo::LoadGroupTraffic);
  EXPECT_EQ(input.trafficFileName, "C:\\traffic files\\group one.txt");
  EXPECT_EQ(input.structure.stabilizedModulus[1], 2000000.0);
  EXPECT_EQ(input.structure.inputLayerPoisson[1], 0.2);
  EXPECT_EQ(input.structure.stabilizedMinModulus[1], 50000.0);
  EXPECT_EQ(input.structure.modulusOfRupture[1], 650.0);
  EXPECT_EQ(input.mix.unitWeight[1], 140.0);
  EXPECT_EQ(input.structure.unboundInputForm[2], 1);
  EXPECT_EQ(input.structure.inputLayerModulus[2][0], 101.0);
  EXPECT_EQ(input.structure.inputLayerModulus[2][11], 112.0);
  EXPECT_EQ(input.structure.inputLayerWaterContent[2][11], 22.0);
  EXPECT_EQ(input.structure.lateralPressureCoefficient[2], 0.6);
  EXPECT_EQ(input.structure.inputLayerPoisson[2], 0.35);
  EXPECT_EQ(input.mix.unitWeight[2], 155.0);
  // The reader did not fail, so each record took exactly the values it holds and the stream stayed
  // aligned.
  EXPECT_FALSE(reader.failed());
}

TEST(ProjectFile, UnboundModulusPositionFollowsTheInputKind) {
  std::string header;
  for (int i = 1; i <= 12; ++i) header += "t\n";
  header += "1\nt\nt\nt\n0\n0\n01/01/2020\n01/01/2020\n01/01/2020\n10\n0\n0\n";
  for (int i = 25; i <= 33; ++i) header += "t\n";
  header += "0\n55.0\nt\nt\nt\nt\n";
  const std::string tail = "0 0 0 0 0 0 0 0 0 0 0 0  110 0  1 2 3 4 5 6 7 8 9 10 11 12\n";
  // The same single-layer record is read twice, once with input kind 5 and once with kind 3. Only
  // the position of the modulus among the two values after the kind should change.
  for (int kind : {5, 3}) {
    const std::string text = header + "0 1\n1 5 0 1.0 12.0 0.0\n0 0 0\n1 0 0\n" +
                             std::to_string(kind) + " 25000 12\n20.0 0.5 0 0\n0 0 0\n" + tail;
    auto reader = platform::TextReader::FromText(text, "p.qrn");
    velmo::loadinput input;
    input.ReadProjectFile(reader);
    // Kind 5 takes the first value (25000) as the modulus; kind 3 takes the second (12).
    EXPECT_EQ(input.structure.inputLayerModulus[1][0], kind == 5 ? 25000.0 : 12.0);
    // A zero Poisson ratio for this layer code becomes 0.15, where the bedrock record in the
    // previous test got 0.35.
    EXPECT_EQ(input.structure.inputLayerPoisson[1], 0.15);  // 0 in the file
    EXPECT_EQ(input.existingBlock.vehicleSpeed, 55.0);
    EXPECT_EQ(input.mix.unitWeight[1], 110.0);
    // Reaching the end of the text shows the unbound record and its tail consumed every value.
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(ProjectFile, TheReportsTakeTheLayerListAndCriteriaAsRead) {
  const auto input = ReadSample((SampleFolder() / "flexible.qrn").string());
  const velmo::ProjectLayerTable& t = input->layerTable;
  EXPECT_EQ(t.designType, velmo::NewPavement);
  ASSERT_EQ(t.nLayers, 4);
  EXPECT_EQ(t.code[1], velmo::Asphalt);
  EXPECT_EQ(t.code[3], velmo::GranularBase);
  EXPECT_EQ(t.thickness[2], 4.0);
  EXPECT_EQ(t.thickness[4], 96.0);
  const velmo::DistressCriteria& c = input->distressCriteria;
  // An empty problem string means every criterion line parsed; the limits are indexed by
  // criterion, starting after the .tst flag line.
  EXPECT_TRUE(c.problem.empty()) << c.problem;
  EXPECT_EQ(c.criterion[0].limit, 172.0);  // after the .tst flag on line 24
  EXPECT_EQ(c.criterion[1].limit, 25.0);   // bottom-up cracking, line 25
  EXPECT_EQ(c.criterion[5].limit, 0.75);   // total rutting, line 29
  EXPECT_EQ(c.criterion[5].reliability, 0.90);
}

TEST(ProjectFile, HeaderValueOffItsLineIsRefusedWhereItStands) {
  // Two header values on one line move every later one a line up; a
  // criterion line without its triple only matters to the reliability report.
  SampleCopy p("header_lines");
  p.SetLine(".qrn", 17, "0 0");
  try {
    ReadSample(p.ProjectPath());
    ADD_FAILURE() << "accepted";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.line(), 17);
    EXPECT_NE(std::string(e.what()).find("belongs on line 18"), std::string::npos) << e.what();
  }
  SampleCopy q("criteria_text");
  // A criterion line without numbers is not fatal: the read succeeds and only records the line
  // number and a problem text for the reliability report.
  q.SetLine(".qrn", 27, "thermal cracking, not judged");
  const auto input = ReadSample(q.ProjectPath());
  EXPECT_EQ(input->distressCriteria.line, 27);
  EXPECT_FALSE(input->distressCriteria.problem.empty());
}
