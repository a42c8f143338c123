/*
 * Tests the readers of CalibrationFactor.dat and multilayerCalibration.txt. It checks the
 * coefficients each model line yields, the slices the damage models read them through, the
 * per-layer rutting records, and refusals that name the file and line. A 31-line text of
 * national-like values is edited line by line and read through TextReader::FromText. The results
 * are checked against model formulas that the tests restate.
 */
#include "driver/calibration_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "driver/project_checks.h"
#include "driver/project_input.h"
#include "driver/startup.h"
#include "platform/run_error.h"
#include "project_fixture.h"

namespace {

// Coefficients are products and quotients of a few decimal values.
constexpr double kTight = 1e-12;

// A CalibrationFactor.dat of national-like values; `lines` replaces lines by
// their number (1-based).
std::string CalibrationText(const std::map<int, std::string>& lines = {}) {
  // Lines are joined with CR LF in key order. A replaced line keeps its number, and a key above 31
  // appends a line after the base text.
  std::map<int, std::string> text = {
      {1, "Calibration"}, {2, "t"}, {3, "t"}, {4, "Asphalt fatigue"},
      {5, "1 70.0"}, {6, "0.00432 3.9492 1.281 1.0"}, {7, "Asphalt rutting"},
      {8, "1"}, {9, "-3.35412 1.5606 0.4791 1.0"}, {10, "Stabilized"},
      {11, "3"}, {12, "0.972 0.0825"}, {13, "D"}, {14, "3"}, {15, "1.0"},
      {16, "Unbound"}, {17, "3"}, {18, "1.0 1.673 1.0 1.35"}, {19, "Reflection"},
      {20, "1 1.0 1.0"}, {21, "extra"}, {22, "1 2 3 4 5 6 7 8"}, {23, "8 7 6 5 4 3 2 1"},
      {24, "7.0 C1 3.5 C2 0.0 C3 1000.0 C4"}, {25, "1.0 C1_BottomUp 1.0 C2_BottomUp 0.0 C3 6000.0 C4"},
      {26, "1.0 c1 1.0 c2 0.0 c3 1000.0 c4"}, {27, "1 a 2 b 3 c 4 d 5 e 6 f"},
      {28, "1.0 C1 1.0 C2 0.0 C3 6000.0 C4 0 C5 0 C6"},
      {29, "1 a 2 b 3 c 4 d 5 e 6 f 7 g"}, {30, "1 a 2 b 3 c 4 d 5 e 6 f 7 g"},
      {31, "1 a 2 b 3 c 4 d"}};
  for (const auto& [n, line] : lines) text[n] = line;
  std::string out;
  for (const auto& [n, line] : text) out += line + "\r\n";
  return out;
}

// Reads the text as CalibrationFactor.dat into a fresh CalibrationInput; a refusal propagates as a
// RunError.
velmo::CalibrationInput Read(const std::string& text) {
  velmo::CalibrationInput c;
  auto reader = platform::TextReader::FromText(text, "CalibrationFactor.dat");
  velmo::ReadCalibrationFactors(reader, c);
  return c;
}

void ApplyMultilayer(const std::string& text, velmo::CalibrationInput& c) {
  auto reader = platform::TextReader::FromText(text, "multilayerCalibration.txt");
  velmo::ApplyMultilayerCalibration(reader, c);
}

// Asphalt rutting as a model evaluates it from its slice: log(eps_p / eps_r).
double AcRutLogRatio(velmo::CalibrationSlice k, double temperature, double repetitions) {
  // The slice scales the model's written constants: k[1] enters through its logarithm beside
  // -3.15552, k[2] scales 1.734 and k[3] scales 0.39937.
  return std::log10(k[1]) - 3.15552 + 1.734 * k[2] * std::log10(temperature) +
         0.39937 * k[3] * std::log10(repetitions);
}

// Asphalt fatigue life as a model evaluates it from its slice.
double AcFatigueLife(velmo::CalibrationSlice k, double strain, double modulus) {
  // With every k at 1 this is 0.00432 (1/e)^3.291 (1/E)^0.854; the slice scales the constant and
  // both exponents.
  return 0.00432 * k[1] * std::pow(1.0 / strain, 3.291 * k[2]) * std::pow(1.0 / modulus, 0.854 * k[3]);
}

}  // namespace

TEST(CalibrationSlices, ModelsReadTheNationalCoefficientsBack) {
  const auto c = Read(CalibrationText());
  const velmo::CalibrationFactors& f = c.factors;
  // Fatigue: a national file gives the national life 0.00432 e^-3.9492 E^-1.281.
  const double strain = 150e-6, modulus = 400000.0;
  const double national = 0.00432 * std::pow(1.0 / strain, 3.9492) * std::pow(1.0 / modulus, 1.281);
  // The slices hold the national coefficients over the models' written
  // constants (rutting: c / 0.3993 where the model multiplies by 0.39937), so
  // the products meet the national values to a few parts in 1e4.
  constexpr double kWrittenCoefficients = 1e-3;
  EXPECT_NEAR(AcFatigueLife(f.AcFatigueSlice(), strain, modulus) / national, 1.0, kWrittenCoefficients);
  EXPECT_DOUBLE_EQ(f.AcFatigueSlice()[0], -70e-6);  // the threshold, as a tensile strain
  // Rutting: log ratio = -3.35412 + 1.5606 log T + 0.4791 log N for every asphalt layer.
  for (int layer = 1; layer <= 4; ++layer) {
    // With log 90 and log 1e6 = 6, this is the national ratio that each of the four layer slices
    // must reproduce to within 1e-3.
    const double expected = -3.35412 + 1.5606 * std::log10(90.0) + 0.4791 * std::log10(1e6);
    EXPECT_NEAR(AcRutLogRatio(f.AcRuttingSlice(layer), 90.0, 1e6), expected, kWrittenCoefficients) << layer;
  }
  // Only layers 1 to 4 have a rutting slice, and asking for layer 5 throws out_of_range.
  EXPECT_FALSE(velmo::CalibrationFactors::HasAcRuttingSlice(5));
  EXPECT_THROW(f.AcRuttingSlice(5), std::out_of_range);
  EXPECT_EQ(f.StabilizedFatigueSlice()[1], 0.972);
  EXPECT_EQ(f.StabilizedFatigueSlice()[2], 0.0825);
  EXPECT_EQ(f.GranularBaseRuttingSlice()[1], 1.673);
  EXPECT_EQ(f.GranularBaseRuttingSlice()[2], 1.0);
  EXPECT_EQ(f.SubgradeRuttingSlice()[1], 1.35);
  EXPECT_EQ(f.SubgradeRuttingSlice()[2], 1.0);
  // The extra lines and the cracking sets are kept as read.
  EXPECT_EQ(c.calibrationExtraA[7], 8.0);
  EXPECT_EQ(c.calibrationExtraB[0], 8.0);
  EXPECT_EQ(c.crackModelCopies[0], 7.0);
  EXPECT_EQ(c.crackModelCopies[7], 6000.0);
  EXPECT_EQ(c.crackModelCopies[41], 4.0);
}

TEST(CalibrationSlices, SampleProjectGivesEachAsphaltLayerItsOwnRutting) {
  velmo::StartupState state;
  state.projectPath = (project_fixture::SampleFolder() / "flexible.qrn").string();
  const auto input = velmo::ReadProject(state);
  const velmo::CalibrationFactors& f = input->calibration.factors;
  const double k1 = std::pow(10.0, -3.35412 + 3.15552);
  EXPECT_NEAR(f.AcRuttingSlice(1)[1], k1, kTight);
  EXPECT_NEAR(f.AcRuttingSlice(2)[1], 0.85 * k1, kTight);  // binder course, local factor
  EXPECT_NEAR(f.AcRuttingSlice(3)[1], k1, kTight);         // no record: the copy of line 9
  EXPECT_NEAR(f.AcRuttingSlice(2)[2], 1.5606 / 1.734, kTight);
  EXPECT_NEAR(f.AcRuttingSlice(2)[3], 0.4791 / 0.3993, kTight);
  EXPECT_EQ(input->calibration.multilayerRecords, 2);
  EXPECT_EQ(f.entry[54], 1.0);
}

TEST(CalibrationFactorsFile, ModelNumbersSelectTheCoefficientFormulas) {
  {
    // Model 1 turns threshold 100 into entry 0 = -1e-4. Entry 1 is the fourth value times the
    // intercept over the national one, 1.2 · 0.004 / 0.00432. Exponents 3.5 and 0.9 are divided by
    // 3.291 and 0.854.
    const auto c = Read(CalibrationText({{5, "1 100"}, {6, "0.004 3.5 0.9 1.2"}}));
    EXPECT_DOUBLE_EQ(c.factors.entry[0], -0.0001);
    EXPECT_NEAR(c.factors.entry[1], 1.2 * 0.004 / 0.00432, kTight);
    EXPECT_NEAR(c.factors.entry[2], 3.5 / 3.291, kTight);
    EXPECT_NEAR(c.factors.entry[3], 0.9 / 0.854, kTight);
  }
  {
    // Model 4 reads six values and takes the last three as entries 1 to 3 unchanged.
    const auto c = Read(CalibrationText({{5, "4 0"}, {6, "0.00432 3.291 0.854 2 3 4"}}));
    EXPECT_NEAR(c.factors.entry[1], 2.0, kTight);
    EXPECT_NEAR(c.factors.entry[2], 3.0, kTight);
    EXPECT_NEAR(c.factors.entry[3], 4.0, kTight);
  }
  {
    // Model 2 with the model's own constants gives 1 in the exponent entries of every layer block,
    // at starts 7, 17, 27 and 37.
    const auto c = Read(CalibrationText({{8, "2"}, {9, "-3.15552 1.734 0.3993 9.0"}}));
    for (int start : {7, 17, 27, 37}) {
      EXPECT_NEAR(c.factors.entry[start + 1], 1.0, kTight) << start;
      EXPECT_NEAR(c.factors.entry[start + 2], 1.0, kTight) << start;
    }
  }
  {
    const auto c = Read(CalibrationText({{11, "4"}, {12, "2 3 4 5"}, {14, "4"}, {15, "2 3"}}));
    EXPECT_EQ(c.factors.entry[5], 8.0);
    EXPECT_EQ(c.factors.entry[6], 15.0);
    EXPECT_EQ(c.factors.entry[47], 6.0);
  }
  {
    const auto c = Read(CalibrationText({{17, "4"}, {18, "1 2 3 4 5 6 7 8"}, {20, "1 0.8 1.1"}}));
    EXPECT_EQ(c.factors.entry[52], 12.0);
    EXPECT_EQ(c.factors.entry[49], 32.0);
    EXPECT_EQ(c.factors.entry[50], 1.0);
    EXPECT_EQ(c.factors.entry[53], 1.0);
    EXPECT_EQ(c.factors.entry[54], 1.0);
    EXPECT_EQ(c.factors.entry[55], 0.8);
    EXPECT_EQ(c.factors.entry[56], 1.1);
  }
}

TEST(CalibrationFactorsFile, UnknownModelSkipsItsCoefficientLineWhole) {
  // Line 6 holds text that is never read; the later lines stay aligned.
  const auto c = Read(CalibrationText({{5, "7 0"}, {6, "not numbers at all"}, {17, "0"}}));
  EXPECT_EQ(c.selectors.asphaltFatigue, 7);
  EXPECT_EQ(c.selectors.asphaltFatigueLine, 5);
  EXPECT_EQ(c.factors.entry[1], 0.0);
  EXPECT_EQ(c.factors.entry[5], 0.972);
  EXPECT_EQ(c.factors.entry[50], 0.0);  // unbound model 0: no entry set
  EXPECT_EQ(c.selectors.unboundRuttingLine, 17);
  EXPECT_EQ(c.crackModelCopies[7], 6000.0);
}

TEST(CalibrationFactorsFile, MalformedLayoutIsRefusedNamingTheLine) {
  try {
    Read(CalibrationText({{12, "0.972 x"}}));
    FAIL() << "a coefficient that is not a number must be refused";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.file(), "CalibrationFactor.dat");
    EXPECT_EQ(e.line(), 12);
  }
  std::string cut = CalibrationText();
  cut.resize(cut.find("1 a 2 b 3 c 4 d 5 e 6 f 7 g"));
  EXPECT_THROW(Read(cut), platform::RunError);
}

TEST(MultilayerCalibration, RecordsReplaceTheTripleOfTheirLayer) {
  auto c = Read(CalibrationText());
  const double line9k1 = c.factors.entry[8];
  // Layer 1's values equal the model constants, so its factors 2, 3 and 4 land directly in entries
  // 8 to 10. Layer 2's intercept is one above the constant and its exponents are doubled, which
  // gives 10^1, 2 and 2 in entries 18 to 20.
  ApplyMultilayer("2 layers\n1 -3.15552 1.734 0.3993 2 3 4\n2 -2.15552 3.468 0.7986 1 1 1\n", c);
  EXPECT_NEAR(c.factors.entry[8], 2.0, kTight);
  EXPECT_NEAR(c.factors.entry[9], 3.0, kTight);
  EXPECT_NEAR(c.factors.entry[10], 4.0, kTight);
  EXPECT_NEAR(c.factors.entry[18], 10.0, kTight);
  EXPECT_NEAR(c.factors.entry[19], 2.0, kTight);
  EXPECT_NEAR(c.factors.entry[20], 2.0, kTight);
  EXPECT_EQ(c.factors.entry[28], line9k1);  // third and fourth keep line 9
  EXPECT_EQ(c.factors.entry[38], line9k1);

  // Records 5 and later are read and dropped.
  auto five = Read(CalibrationText());
  // Five records are read, but only four count.
  ApplyMultilayer("5 layers\n1 0 0 0 1 1 1\n2 0 0 0 1 1 1\n3 0 0 0 1 1 1\n4 0 0 0 1 1 1\n5 0 0 0 1 1 1\n",
                  five);
  EXPECT_EQ(five.multilayerRecords, 4);

  for (const char* none : {"0 layers\n", "-2 layers\n1 0 0 0 1 1 1\n", "", "  \n"}) {
    auto same = Read(CalibrationText());
    ApplyMultilayer(none, same);
    EXPECT_EQ(same.factors.entry[8], line9k1) << none;
    EXPECT_EQ(same.multilayerRecords, 0) << none;
  }
}

TEST(MultilayerCalibration, RecordCutShortIsRefused) {
  auto c = Read(CalibrationText());
  try {
    ApplyMultilayer("2 layers\n1 -3.35 1.56 0.48 1 1 1\n2 -3.35 1.56\n", c);
    FAIL() << "a record cut short must be refused";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.file(), "multilayerCalibration.txt");
    EXPECT_EQ(e.line(), 3);
  }
  // A layer count that is not a number is refused as well.
  EXPECT_THROW(ApplyMultilayer("two layers\n", c), platform::RunError);
}

TEST(CalibrationFile, CrackingSetsAndLocalBottomUpCoefficientsComeFromTheOneReader) {
  const auto c = Read(CalibrationText({{20, "1 0.8 1.1"}}));
  EXPECT_EQ(c.crack.reflection.flag, 1.0);
  EXPECT_EQ(c.crack.reflection.c, 0.8);
  EXPECT_EQ(c.crack.reflection.d, 1.1);
  EXPECT_EQ(c.crack.topDown.C1, 7.0);
  EXPECT_EQ(c.crack.topDown.C4, 1000.0);
  EXPECT_EQ(c.crack.bottomUp.C4, 6000.0);
  EXPECT_EQ(c.crack.stabilized.C2, 1.0);
  EXPECT_EQ(c.localBottomUp[0], 1.0);
  EXPECT_EQ(c.localBottomUp[3], 6000.0);
  // Flag 0: the reflection is off, whatever follows on the line.
  EXPECT_EQ(Read(CalibrationText({{20, "0"}})).crack.reflection.flag, 0.0);
}

TEST(CalibrationFile, ValuesOffTheirLineOrUnderTheWrongLabelAreRefusedAtTheirLine) {
  struct Case {
    const char* name;
    std::map<int, std::string> lines;  // replaced lines (a duplicated line shifts the rest)
    int line;                          // where the refusal points
    const char* words;
  };
  // A copy of line n inserted after it: every later line moves down one.
  auto duplicated = [](int n) {
    std::map<int, std::string> lines;
    std::istringstream in(CalibrationText());
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l.substr(0, l.size() - 1));
    all.insert(all.begin() + n, all[static_cast<std::size_t>(n - 1)]);
    for (std::size_t i = 0; i < all.size(); ++i) lines[static_cast<int>(i) + 1] = all[i];
    return lines;
  };
  const Case cases[] = {
      {"model line 5 twice", duplicated(5), 7, "asphalt fatigue coefficients belong on line 6"},
      {"model line 8 twice", duplicated(8), 10, "asphalt rutting coefficients belong on line 9"},
      {"model line 17 twice", duplicated(17), 19, "unbound rutting coefficients belong on line 18"},
      {"line 23 twice", duplicated(23), 24, "where the label C1 belongs"},
      {"bottom-up set relabelled", {{25, "1.0 C2 1.0 C1 0.0 C3 6000.0 C4"}}, 25, "label \"C2\""},
      {"C10 is not C1", {{24, "7.0 C10 3.5 C2 0.0 C3 1000.0 C4"}}, 24, "label \"C10\""},
      {"a number as label", {{29, "1 a 2 b 3 c 4 5 5 e 6 f 7 g"}}, 29, "label \"5\""},
      {"rutting exponent overflows", {{9, "400 1.5606 0.4791 1.0"}}, 9, "not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::map<int, std::string> lines = c.lines;
    // A map of more than 31 lines is a duplicated text and is written whole with LF endings;
    // smaller maps edit the base text.
    if (lines.size() > 31) {
      for (const auto& [n, line] : lines) text += line + "\n";
    } else {
      text = CalibrationText(lines);
    }
    try {
      Read(text);
      ADD_FAILURE() << "accepted";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.line(), c.line);
      // The message must contain the case's words, so each refusal names what it found wrong.
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}
