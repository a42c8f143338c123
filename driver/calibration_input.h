// Calibration of the damage models: CalibrationFactor.dat (one fixed line
// layout, a model number ahead of each coefficient line) and the optional
// multilayerCalibration.txt (asphalt rutting coefficients per asphalt layer).
//
// The coefficients land in the 57 entries of CalibrationFactors by fixed
// formulas that divide out the national constants of each model. A model
// receives a slice: slice[0] is the entry before its coefficients (only the
// asphalt fatigue slice reads it, as its strain threshold), slice[1..3] are
// k1..k3.
//
// Reading follows the file layout exactly; a value that is not a number, a
// number beyond any calibration value, or a file that ends inside the layout
// is refused (RunError InputRefused naming file and line). Lines 24 to 31
// pair every value with a label: a label that is not the expected one (C1,
// C2, ... on the cracking lines 24, 25, 26 and 28, a word that is not a
// number on the others) means the lines above have shifted, and is refused.
// An unknown model number is kept as read: its coefficient line is skipped
// and its entries stay as they were; the validation refuses it only when a
// layer that uses the model is present.
//
// This is the one reader of the file: the cracking coefficients of the
// cracking report and of the local bottom-up model come from here too.
#pragma once

#include <array>
#include <span>
#include <string>

#include "platform/text_reader.h"
#include "reports/cracking_report.h"

namespace velmo {

inline constexpr int kCalibrationEntries = 57;

// Entries slice[0..3] of one model's coefficients.
using CalibrationSlice = std::span<const double, 4>;

struct CalibrationFactors {
  // Where each model's slice starts.
  static constexpr int kAcFatigueStart = 0;          // slice[0] the strain threshold (negative)
  static constexpr int kStabilizedFatigueStart = 4;
  static constexpr int kSubgradeRuttingStart = 48;
  static constexpr int kGranularBaseRuttingStart = 51;
  static constexpr int kAsphaltLayersWithRuttingSlice = 4;

  std::array<double, kCalibrationEntries> entry{};

  // The slice beginning at entry `start` (0..53).
  CalibrationSlice Slice(int start) const;

  CalibrationSlice AcFatigueSlice() const { return Slice(kAcFatigueStart); }
  CalibrationSlice StabilizedFatigueSlice() const { return Slice(kStabilizedFatigueStart); }
  CalibrationSlice SubgradeRuttingSlice() const { return Slice(kSubgradeRuttingStart); }
  CalibrationSlice GranularBaseRuttingSlice() const { return Slice(kGranularBaseRuttingStart); }
  // Asphalt rutting of the asphalt layer counted from the top, 1..4 (slices
  // at 7, 17, 27, 37); a fifth asphalt layer has none.
  static bool HasAcRuttingSlice(int asphaltOrdinal) {
    return asphaltOrdinal >= 1 && asphaltOrdinal <= kAsphaltLayersWithRuttingSlice;
  }
  static int AcRuttingStart(int asphaltOrdinal) { return 7 + 10 * (asphaltOrdinal - 1); }
  CalibrationSlice AcRuttingSlice(int asphaltOrdinal) const;
};

// The model numbers as read (0 when not read). Only the cases listed per model
// carry coefficients.
struct CalibrationSelectors {
  int asphaltFatigue = 0;     // A: 1, 2, 3, 4
  int asphaltRutting = 0;     // B: 1..6
  int stabilizedFatigue = 0;  // C: 3, 4
  int lineFifteenModel = 0;   // D: 3, 4 (entry 47, no reader)
  int unboundRutting = 0;     // E: 3, 4
  int reflectionFlag = 0;     // F: 1 carries c, d
  // Line of each number in the file, for messages.
  int asphaltFatigueLine = 0;
  int asphaltRuttingLine = 0;
  int stabilizedFatigueLine = 0;
  int unboundRuttingLine = 0;
};

bool IsKnownAsphaltFatigueModel(int a);
bool IsKnownAsphaltRuttingModel(int b);
bool IsKnownStabilizedFatigueModel(int c);
bool IsKnownUnboundRuttingModel(int e);

// Values of lines 24..31 (4 + 4 + 4 + 6 + 6 + 7 + 7 + 4 numbers).
inline constexpr int kCrackModelCopyValues = 42;

struct CalibrationInput {
  CalibrationFactors factors;
  CalibrationSelectors selectors;
  double calibrationExtraA[8] = {};  // line 22
  double calibrationExtraB[8] = {};  // line 23
  std::array<double, kCrackModelCopyValues> crackModelCopies{};  // lines 24-31 as read
  // Line 20 (flag, c, d) and lines 24, 25, 26: the cracking report's sets.
  CrackCalibration crack;
  // C1..C4 of line 28: the local bottom-up cracking model of existing asphalt.
  std::array<double, 4> localBottomUp{};
  int multilayerRecords = 0;  // records of multilayerCalibration.txt applied
};

// A number followed by one label word, which is dropped. False (reader
// failed) when either is missing.
bool ReadValueLabelPair(platform::TextReader& reader, double& value);
// The same, refusing (at the reader's line) a label other than `expected`
// followed by nothing or by a text that does not begin with a digit
// ("C1", "c1", "C1_TopDown"); with `expected` empty any word that is not a
// number.
double ReadLabelledValue(platform::TextReader& reader, const std::string& expected);

// CalibrationFactor.dat from an open reader, into factors, selectors, the
// extra lines and the copies; entries 18-20, 28-30, 38-40 become copies of
// 8-10 at the end.
void ReadCalibrationFactors(platform::TextReader& reader, CalibrationInput& calibration);
// The same from a file; refuses a file that cannot be opened.
void ReadCalibrationFactorsFile(const std::string& path, CalibrationInput& calibration);

// multilayerCalibration.txt from an open reader: a count, then per record an
// index and a b c d e f; record r = 1..4 replaces the rutting triple of
// asphalt layer r with d 10^(a + 3.15552), e b / 1.734, f c / 0.3993. An
// empty text applies nothing; a record cut short is refused.
void ApplyMultilayerCalibration(platform::TextReader& reader, CalibrationInput& calibration);
// The same from a file; a missing file applies nothing.
void ApplyMultilayerCalibrationFile(const std::string& path, CalibrationInput& calibration);

}  // namespace velmo
