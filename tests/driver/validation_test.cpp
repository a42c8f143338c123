/*
 * Checks how project reading treats malformed and partial inputs. A table of refusal cases each
 * edits a fresh copy of the sample project, runs the executable and expects exit status 2 with a
 * single-line message that starts with the path of the offending file and, where the case gives
 * one, its line. Two more tests read the project in this process through ReadProject, so they can
 * inspect the parsed values. One removes files and models that no layer needs and expects reading
 * to succeed. The other rewrites the project file with CRLF line ends and expects the sample's
 * values.
 */
#include "driver/input_bounds.h"
#include "driver/project_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "driver/project_input.h"
#include "driver/startup.h"
#include "platform/run_error.h"
#include "project_fixture.h"

using project_fixture::SampleCopy;

namespace {

// The granular base record of the sample project and a stabilized record of
// the same layer, to put a stabilized base into the structure.
const char* const kGranularRecord =
    "3\n1 0\n5 30000.0 40.0\n6.5 0.5 0.0 0.35\n1 0 1\n2.0 25.0 1\n0.075 6.0 1\n3.0 0.0 0\n"
    "5.0 10.0 0\n127.0 0.0\n100.0 100.0 100.0 95.0 80.0 70.0 55.0 45.0 35.0 20.0 12.0 6.0\n";
// The stabilized-base case swaps the first text for the second in the project file, so
// kGranularRecord has to be written exactly as the sample project holds that layer's record.
const char* const kStabilizedRecord =
    "3\n1 0 0 0 0 140.0 0 1000000 0 0 0 0.2 0 50000 0 650 0 0 0\n";

// Sets the project-file line that ReadFacts reads as the design type to 1 and writes the
// rehabilitation file with the given text, so a case can reach checks that only a rehabilitation
// design makes.
void MakeRehabilitation(const SampleCopy& p, const std::string& rehab) {
  p.SetLine(".qrn", 17, "1");
  p.Write("_Rehab_Info.dat", rehab);
}

// The test expects the message to begin with "Velmo: ", the full path of the file whose name ends
// in `file`, and ": ". It adds "line N: " only when `line` is above 0, and then looks for `words`
// anywhere in the message.
struct RefusalCase {
  const char* name;
  std::function<void(const SampleCopy&)> edit;
  const char* file;  // suffix of the file the message must name
  int line;          // 0: no line in the message
  const char* words;  // part of the message
};

// Built once, on the first call, in a function-local static. Each case edits its own fresh
// SampleCopy, so no case depends on the edits of an earlier one.
const std::vector<RefusalCase>& RefusalCases() {
  static const std::vector<RefusalCase> cases = {
      {"layer count above ten", [](auto& p) { p.SetLine(".qrn", 40, "1 11"); }, ".qrn", 40,
       "number of layers 11"},
      {"layer count zero", [](auto& p) { p.SetLine(".qrn", 40, "1 0"); }, ".qrn", 40,
       "number of layers 0"},
      {"layer list number outside", [](auto& p) { p.SetLine(".qrn", 44, "5  5  3  1.0  96.0  0.0"); },
       ".qrn", 44, "outside 1..4"},
      {"layer list number repeated", [](auto& p) { p.SetLine(".qrn", 44, "3  5  3  1.0  96.0  0.0"); },
       ".qrn", 44, "appears twice"},
      {"layer record number repeated", [](auto& p) { p.SetLine(".qrn", 70, "3"); }, ".qrn", 70,
       "appears twice"},
      {"layer record number outside", [](auto& p) { p.SetLine(".qrn", 70, "9"); }, ".qrn", 70,
       "outside 1..4"},
      {"counted list over 24", [](auto& p) { p.SetLine(".qrn", 45, "0 1 25"); }, ".qrn", 45,
       "counts 25 values"},
      {"traffic file name over 180",
       [](auto& p) {
         // ReadFacts reads the line before as the traffic mode and, for any mode but 0, takes the
         // next line as the traffic file name. With the mode set to 1, the name of 181 characters
         // is one above the limit the message names.
         p.SetLine(".qrn", 34, "1");
         p.SetLine(".qrn", 35, std::string(181, 'x'));
       },
       ".qrn", 35, "longer than 180"},
      {"date of two fields", [](auto& p) { p.SetLine(".qrn", 19, "05/2025"); }, ".qrn", 19,
       "three \"/\"-separated fields"},
      {"month 13", [](auto& p) { p.SetLine(".qrn", 21, "13/01/2025"); }, ".qrn", 21, "month 13"},
      {"month 0", [](auto& p) { p.SetLine(".qrn", 20, "00/01/2025"); }, ".qrn", 20, "month 0"},
      {"date line too long", [](auto& p) { p.SetLine(".qrn", 20, "08/01/2025 paving day"); }, ".qrn",
       20, "longer than 19"},
      {"traffic mode 2", [](auto& p) { p.SetLine(".qrn", 34, "2"); }, ".qrn", 34, "traffic mode 2"},
      {"layer code 8", [](auto& p) { p.SetLine(".qrn", 43, "3  8  2  1.0   8.0  0.0"); }, ".qrn", 43,
       "code 8"},
      {"layer code 9", [](auto& p) { p.SetLine(".qrn", 44, "4  9  3  1.0  96.0  0.0"); }, ".qrn", 44,
       "code 9"},
      {"layer code 11", [](auto& p) { p.SetLine(".qrn", 44, "4  11  3  1.0  96.0  0.0"); }, ".qrn",
       44, "code 11"},
      {"poisson source 2", [](auto& p) { p.SetLine(".qrn", 49, "2 -1.63 3.845e-06"); }, ".qrn", 49,
       "Poisson ratio source 2"},
      {"unbound input form 3", [](auto& p) { p.SetLine(".qrn", 60, "1 3"); }, ".qrn", 60,
       "input form 3"},
      {"word among the layer values", [](auto& p) { p.SetLine(".qrn", 62, "6.5 0.5 wet 0.35"); },
       ".qrn", 62, "\"wet\" is not a number"},
      {"project file missing", [](auto& p) { p.Remove(".qrn"); }, ".qrn", 0, "cannot be opened"},
      {"ground-water depth not a number", [](auto& p) { p.Write("GWT.tmp", "deep\n"); }, "GWT.tmp", 1,
       "not a number"},
      {"unknown asphalt fatigue model",
       [](auto& p) { p.SetLine("CalibrationFactor.dat", 5, "9 70.0"); }, "CalibrationFactor.dat", 5,
       "unknown asphalt fatigue model 9"},
      {"unknown asphalt rutting model", [](auto& p) { p.SetLine("CalibrationFactor.dat", 8, "0"); },
       "CalibrationFactor.dat", 8, "unknown asphalt rutting model 0"},
      {"unknown unbound rutting model", [](auto& p) { p.SetLine("CalibrationFactor.dat", 17, "5"); },
       "CalibrationFactor.dat", 17, "unknown unbound rutting model 5"},
      {"unknown stabilized fatigue model with a stabilized base",
       [](auto& p) {
         p.SetLine(".qrn", 43, "3  2  2  1.0   8.0  0.0");
         p.Replace(".qrn", kGranularRecord, kStabilizedRecord);
         p.SetLine("CalibrationFactor.dat", 11, "5");
       },
       "CalibrationFactor.dat", 11, "unknown stabilized base fatigue model 5"},
      {"multilayer record cut short",
       [](auto& p) {
         p.Write("multilayerCalibration.txt", "2 layers\n1 -3.35412 1.5606 0.4791 1 1 1\n2 -3.35412\n");
       },
       "multilayerCalibration.txt", 3, "cut short"},
      {"rehabilitation without its file", [](auto& p) { p.SetLine(".qrn", 17, "1"); },
       "_Rehab_Info.dat", 0, "design type 1"},
      {"measurement count 7",
       [](auto& p) { MakeRehabilitation(p, "1 12\n2 0\n3 0\n4 0\nLayer 1\n1 7 500000 70 10\n"); },
       "_Rehab_Info.dat", 6, "measurement count 7"},
      {"layer of thickness 0",
       [](auto& p) {
         // A rehabilitation file is supplied as well, because design type 1 without one is already
         // refused by the "rehabilitation without its file" case.
         p.SetLine(".qrn", 41, "1  0  1  1.0   0.0  0.0");
         MakeRehabilitation(p,
                            "1 12\n2 0\n3 0\n4 0\nL1\n3 0.2 0.1 0.0 0\nL2\n3 0.1 0.1 0 0\nL3\n2 0.1\n"
                            "L4\n2 0.2\n");
       },
       ".qrn", 41, "layer 1 thickness is 0 in"},
      {"pf section missing",
       [](auto& p) { p.Write(".pf", "**    Asphalt layer 1\nsource\n1\n"); }, ".pf", 0,
       "asphalt layer 2"},
      {"pf file missing", [](auto& p) { p.Remove(".pf"); }, ".pf", 0, "cannot be opened"},
      {"master curve file missing", [](auto& p) { p.Remove("HMA2Input_MC.csv"); }, "HMA2Input_MC.csv",
       0, "cannot be opened"},
      {"master curve file short",
       [](auto& p) { p.Write("HMA1Input_MC.csv", "Parameter,Value\n1,2.85\n2,3.80\n3,-1.15\n4,0.52\n"); },
       "HMA1Input_MC.csv", 6, "master curve value missing"},
  };
  return cases;
}

// Only the project path is set in a fresh StartupState. ReadProject then parses the project in
// this process and returns the input, so a test can check parsed values instead of an exit code.
std::unique_ptr<velmo::loadinput> ReadInProcess(const SampleCopy& p) {
  velmo::StartupState state;
  state.projectPath = p.ProjectPath();
  return velmo::ReadProject(state);
}

}  // namespace

// Each case runs the executable on its own copy and must end with status 2. Its standard error
// must start with the expected prefix, contain the case's words, and hold exactly one newline, so
// the whole message is a single line.
TEST(ProjectValidation, EveryMalformedInputEndsTheRunWithExitTwoNamingFileAndLine) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    SampleCopy p("refuse");
    c.edit(p);
    std::string err;
    EXPECT_EQ(project_fixture::RunVelmo(p.ProjectPath(), err), 2);
    std::string expected = "Velmo: " + p.File(c.file).string() + ": ";
    if (c.line > 0) expected += "line " + std::to_string(c.line) + ": ";
    // rfind starting at position 0 can only match at the very start, so this checks that
    // `expected` is a prefix of the message.
    EXPECT_EQ(err.rfind(expected, 0), 0u) << err;
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(ProjectValidation, ModelsAndFilesThatNoLayerNeedsAreNotRequired) {
  SampleCopy p("accept");
  // No stabilized layer: its unknown fatigue model does not matter.
  p.SetLine("CalibrationFactor.dat", 11, "5");
  // Modulus mode 0 takes the sigmoid of the project file: no .pf, no csv needed.
  p.SetLine(".qrn", 40, "0 4");
  // With modulus mode 0 these three files may be absent. The refusal cases show that removing them
  // fails when the project uses them.
  p.Remove(".pf");
  p.Remove("HMA1Input_MC.csv");
  p.Remove("HMA2Input_MC.csv");
  // Without a ground-water file the depth stays 0; without the per-layer
  // calibration every asphalt layer takes line 9.
  p.Remove("GWT.tmp");
  p.Remove("multilayerCalibration.txt");
  const auto input = ReadInProcess(p);
  EXPECT_EQ(input->mix.groundWaterDepth, 0.0);
  EXPECT_EQ(input->mix.masterCurveFromCsv[1], 0);
  EXPECT_EQ(input->calibration.factors.entry[18], input->calibration.factors.entry[8]);
}

// Putting a '\r' before every '\n' turns the sample into a CRLF file. If the reader kept the
// carriage returns, the date would compare as "09/01/2025\r" and the first expectation would fail.
TEST(ProjectValidation, CrlfProjectReadsLikeTheSample) {
  SampleCopy p("crlf");
  std::string text = project_fixture::ReadAll(p.File(".qrn"));
  std::string crlf;
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  p.Write(".qrn", crlf);
  const auto input = ReadInProcess(p);
  EXPECT_EQ(input->thirdDateText, "09/01/2025");
  EXPECT_EQ(input->structure.inputLayerModulus[4][0], 12000.0);
}
