/*
 * Reads CalibrationFactor.dat in its fixed line order into CalibrationInput, turning each model's
 * coefficients into factor entries by dividing out the national constants and multiplying by any
 * per-coefficient factors. It then copies the first asphalt rutting triple into the slices of
 * asphalt layers 2 to 4. An optional multilayerCalibration.txt can then overwrite those per-layer
 * triples, so it must be applied after ReadCalibrationFactors; the other order would lose its
 * records to that copy. After each value or group of values, ExpectLine compares the reader's line
 * with the layout's line, so a missing or extra line is refused instead of shifting every later
 * value.
 */
#include "driver/calibration_input.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "driver/input_bounds.h"
#include "platform/run_error.h"

namespace velmo {

namespace {

// National constants divided out of the file's coefficients, so that a
// national file gives factors of about 1.
constexpr double kFatigueK1 = 0.00432;
constexpr double kFatigueK2 = 3.291;
constexpr double kFatigueK3 = 0.854;
constexpr double kRutLogK1 = 3.15552;
constexpr double kRutK2 = 1.734;
constexpr double kRutK3 = 0.3993;

// The caller's array must hold at least count values; the largest count read below is 8, which is
// the size of v in ReadCalibrationFactors.
void ReadNumbers(platform::TextReader& reader, double* values, int count) {
  for (int i = 0; i < count; ++i) reader.Read(values[i]);
}

// Every value of the layout stands on its own line: one found on another line
// means a line above is missing or one too many, and every later value would
// be its neighbour's.
void ExpectLine(const platform::TextReader& reader, int line, const char* what) {
  // A failed read is thrown first, so it is reported as a read failure rather than as a value on
  // the wrong line.
  reader.ThrowIfFailed();
  if (reader.line() != line) {
    platform::RefuseInput(reader.name(), reader.line(),
                          std::string(what) + " belong on line " + std::to_string(line) +
                              "; a line above is missing or one too many");
  }
}

// Discards the rest of the line; a last line without a line end is no error.
void SkipRestOfLine(platform::TextReader& reader) {
  // SkipLine runs only when there is text left, so a count line with no line end does not count as
  // an error.
  if (!reader.AtEnd()) reader.SkipLine();
}

// k1 = 10^(a + 3.15552) x d overflows for an exponent a beyond about 300.
void CheckRuttingK1(const platform::TextReader& reader, double k1) {
  // A failed read is thrown before the finiteness check. As a worked number, a = -3.15552 gives k1
  // = 10^0 x d = d.
  reader.ThrowIfFailed();
  if (!std::isfinite(k1)) {
    platform::RefuseInput(reader.name(), reader.line(),
                          "the asphalt rutting coefficient 10^(a + 3.15552) x d is not finite; "
                          "a is an exponent and stays far below 300");
  }
}

// Writes slice[1..3] and leaves slice[0], entry start, untouched; start 7 fills entries 8, 9 and
// 10.
void SetRuttingTriple(CalibrationFactors& f, int start, double k1, double k2, double k3) {
  f.entry[start + 1] = k1;
  f.entry[start + 2] = k2;
  f.entry[start + 3] = k3;
}

}  // namespace

// The bound caps start at 53, and that slice covers entries 53 to 56, the last of the 57 entries.
CalibrationSlice CalibrationFactors::Slice(int start) const {
  if (start < 0 || start + 4 > kCalibrationEntries) {
    throw std::out_of_range("calibration slice outside the factors");
  }
  return CalibrationSlice(entry.data() + start, 4);
}

// An ordinal outside 1..4, such as a fifth asphalt layer, throws instead of reading entries that
// belong to another model.
CalibrationSlice CalibrationFactors::AcRuttingSlice(int asphaltOrdinal) const {
  if (!HasAcRuttingSlice(asphaltOrdinal)) {
    throw std::out_of_range("only the first four asphalt layers have a rutting calibration");
  }
  return Slice(AcRuttingStart(asphaltOrdinal));
}

// These sets match the switch cases in ReadCalibrationFactors that read coefficients; any other
// number leaves its entries as they were.
bool IsKnownAsphaltFatigueModel(int a) { return a >= 1 && a <= 4; }
bool IsKnownAsphaltRuttingModel(int b) { return b >= 1 && b <= 6; }
bool IsKnownStabilizedFatigueModel(int c) { return c == 3 || c == 4; }
bool IsKnownUnboundRuttingModel(int e) { return e == 3 || e == 4; }

// Because the label read comes first in the &&, it runs even when the number failed. The result is
// true only when both reads succeed.
bool ReadValueLabelPair(platform::TextReader& reader, double& value) {
  std::string label;
  const bool number = reader.Read(value);
  return reader.ReadWord(label) && number;
}

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// With an empty expected label, any word that does not parse as a number is accepted. Otherwise
// the label must start with expected, compared case by case, and must not go on with a digit:
// "c1_TopDown" matches "C1", while "C12" does not.
bool LabelMatches(const std::string& label, const std::string& expected) {
  if (expected.empty()) {
    double number = 0.0;
    return !platform::ParseNumber(label, number);
  }
  if (label.size() < expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(label[i])) !=
        std::toupper(static_cast<unsigned char>(expected[i]))) {
      return false;
    }
  }
  return label.size() == expected.size() || !IsDigitChar(label[expected.size()]);
}

}  // namespace

// ThrowIfFailed runs before the label check, so a missing value or label is reported as a read
// failure and not as a wrong label.
double ReadLabelledValue(platform::TextReader& reader, const std::string& expected) {
  double value = 0.0;
  std::string label;
  reader.Read(value);
  reader.ReadWord(label);
  reader.ThrowIfFailed();
  if (!LabelMatches(label, expected)) {
    platform::RefuseInput(
        reader.name(), reader.line(),
        "label \"" + label + "\" where " +
            (expected.empty() ? std::string("a label word") : "the label " + expected) +
            " belongs: this line pairs each value with its label, so a line above is missing "
            "or one too many");
  }
  return value;
}

void ReadCalibrationFactors(platform::TextReader& reader, CalibrationInput& calibration) {
  CalibrationFactors& f = calibration.factors;
  CalibrationSelectors& s = calibration.selectors;
  // Eight slots cover the largest coefficient line, the eight values of unbound model 4.
  double v[8] = {};

  reader.SkipLines(4);

  // Lines 5-6: asphalt fatigue. The threshold is a tensile (negative) strain.
  double threshold = 0.0;
  s.asphaltFatigueLine = reader.line();
  reader.Read(s.asphaltFatigue);
  // The threshold is stored only when it was read: 100 becomes entry 0 = -1e-4.
  if (reader.Read(threshold)) f.entry[0] = threshold * -1e-6;
  ExpectLine(reader, 5, "the asphalt fatigue model and strain threshold");
  reader.SkipLine();
  // Model 2 with a first value of 0.00432 gives entry 1 = 1. Model 1 scales only k1 by its fourth
  // value, while model 4 scales each coefficient by its own factor.
  switch (s.asphaltFatigue) {
    case 1:
      ReadNumbers(reader, v, 4);
      f.entry[1] = v[0] / kFatigueK1 * v[3];
      f.entry[2] = v[1] / kFatigueK2;
      f.entry[3] = v[2] / kFatigueK3;
      break;
    case 2:
    case 3:
      ReadNumbers(reader, v, 3);
      f.entry[1] = v[0] / kFatigueK1;
      f.entry[2] = v[1] / kFatigueK2;
      f.entry[3] = v[2] / kFatigueK3;
      break;
    case 4:
      ReadNumbers(reader, v, 6);
      f.entry[1] = v[0] / kFatigueK1 * v[3];
      f.entry[2] = v[1] / kFatigueK2 * v[4];
      f.entry[3] = v[2] / kFatigueK3 * v[5];
      break;
    default:
      break;
  }
  if (IsKnownAsphaltFatigueModel(s.asphaltFatigue)) {
    ExpectLine(reader, 6, "the asphalt fatigue coefficients");
  }
  reader.SkipLines(2);

  // Lines 8-9: asphalt rutting of every asphalt layer (before the per-layer file).
  s.asphaltRuttingLine = reader.line();
  reader.Read(s.asphaltRutting);
  ExpectLine(reader, 8, "the asphalt rutting model");
  reader.SkipLine();
  switch (s.asphaltRutting) {
    case 1:
      ReadNumbers(reader, v, 4);
      // k1 = 10^(a + 3.15552) x d, so a = -3.15552 with d = 1 gives k1 = 1; k2 and k3 divide out
      // 1.734 and 0.3993.
      SetRuttingTriple(f, 7, std::pow(10.0, v[0] + kRutLogK1) * v[3], v[1] / kRutK2, v[2] / kRutK3);
      break;
    case 2:
    case 3:
    case 5:
      ReadNumbers(reader, v, 3);
      SetRuttingTriple(f, 7, std::pow(10.0, v[0] + kRutLogK1), v[1] / kRutK2, v[2] / kRutK3);
      break;
    case 4:
    case 6:
      ReadNumbers(reader, v, 6);
      SetRuttingTriple(f, 7, std::pow(10.0, v[0] + kRutLogK1) * v[3], v[1] / kRutK2 * v[4],
                       v[2] / kRutK3 * v[5]);
      break;
    default:
      break;
  }
  if (IsKnownAsphaltRuttingModel(s.asphaltRutting)) {
    ExpectLine(reader, 9, "the asphalt rutting coefficients");
  }
  // This also runs for an unknown model, whose entry 8 is then left as it was.
  CheckRuttingK1(reader, f.entry[8]);
  reader.SkipLines(2);

  // Lines 11-12: stabilized base fatigue.
  s.stabilizedFatigueLine = reader.line();
  reader.Read(s.stabilizedFatigue);
  ExpectLine(reader, 11, "the stabilized base fatigue model");
  reader.SkipLine();
  // No national constants are divided out here; model 4 multiplies each value by its factor.
  if (s.stabilizedFatigue == 3) {
    ReadNumbers(reader, v, 2);
    f.entry[5] = v[0];
    f.entry[6] = v[1];
  } else if (s.stabilizedFatigue == 4) {
    ReadNumbers(reader, v, 4);
    f.entry[5] = v[0] * v[2];
    f.entry[6] = v[1] * v[3];
  }
  if (IsKnownStabilizedFatigueModel(s.stabilizedFatigue)) {
    ExpectLine(reader, 12, "the stabilized base fatigue coefficients");
  }
  reader.SkipLines(2);

  // Lines 14-15: entry 47.
  reader.Read(s.lineFifteenModel);
  ExpectLine(reader, 14, "the model of line 14");
  reader.SkipLine();
  if (s.lineFifteenModel == 3) {
    ReadNumbers(reader, v, 1);
    f.entry[47] = v[0];
  } else if (s.lineFifteenModel == 4) {
    ReadNumbers(reader, v, 2);
    f.entry[47] = v[0] * v[1];
  }
  if (s.lineFifteenModel == 3 || s.lineFifteenModel == 4) {
    ExpectLine(reader, 15, "the coefficients of line 15");
  }
  reader.SkipLines(2);

  // Lines 17-18: unbound rutting; b (and f) calibrate the granular base, d
  // (and h) the subgrade.
  s.unboundRuttingLine = reader.line();
  reader.Read(s.unboundRutting);
  ExpectLine(reader, 17, "the unbound rutting model");
  reader.SkipLine();
  // Only b and d, with their factors f and h under model 4, are stored, as k1 of the granular base
  // slice (entry 52) and of the subgrade slice (entry 49).
  if (s.unboundRutting == 3) {
    ReadNumbers(reader, v, 4);
    f.entry[49] = v[3];
    f.entry[52] = v[1];
  } else if (s.unboundRutting == 4) {
    ReadNumbers(reader, v, 8);
    f.entry[49] = v[3] * v[7];
    f.entry[52] = v[1] * v[5];
  }
  if (IsKnownUnboundRuttingModel(s.unboundRutting)) {
    ExpectLine(reader, 18, "the unbound rutting coefficients");
    // For a known model, k2 of both unbound slices is set to 1.
    f.entry[50] = 1.0;
    f.entry[53] = 1.0;
  }
  reader.SkipLines(2);

  // Line 20: reflective cracking flag, with c and d when it is 1 (the
  // cracking report takes c and d whenever the flag is not 0).
  reader.Read(s.reflectionFlag);
  double reflection[2] = {};
  // c and d are read for any nonzero flag, but they reach entries 55 and 56 only when the flag is
  // 1. The cracking report receives them whatever the flag is, as zeros when it is 0.
  if (s.reflectionFlag != 0) ReadNumbers(reader, reflection, 2);
  ExpectLine(reader, 20, "the reflective cracking flag and its coefficients");
  if (s.reflectionFlag == 0) {
    f.entry[54] = 0.0;
  } else if (s.reflectionFlag == 1) {
    f.entry[54] = 1.0;
    f.entry[55] = reflection[0];
    f.entry[56] = reflection[1];
  }
  calibration.crack.reflection = {static_cast<double>(s.reflectionFlag), reflection[0],
                                   reflection[1]};
  reader.SkipLines(2);

  ReadNumbers(reader, calibration.calibrationExtraA, 8);
  ExpectLine(reader, 22, "the eight values of line 22");
  reader.SkipLine();
  ReadNumbers(reader, calibration.calibrationExtraB, 8);
  ExpectLine(reader, 23, "the eight values of line 23");
  reader.SkipLine();

  // Lines 24-31: cracking transfer sets, each value with its label. The
  // cracking lines 24, 25, 26 and 28 label their coefficients C1, C2, ...
  static constexpr int kPairsPerLine[8] = {4, 4, 4, 6, 6, 7, 7, 4};
  static constexpr bool kNumberedC[8] = {true, true, true, false, true, false, false, false};
  int copy = 0;
  for (int line = 0; line < 8; ++line) {
    for (int p = 0; p < kPairsPerLine[line]; ++p) {
      calibration.crackModelCopies[copy++] =
          ReadLabelledValue(reader, kNumberedC[line] ? "C" + std::to_string(p + 1) : "");
    }
    ExpectLine(reader, 24 + line, "the labelled values");
    if (line < 7) reader.SkipLine();
  }
  const auto& c = calibration.crackModelCopies;
  calibration.crack.topDown = {c[0], c[1], c[2], c[3]};
  calibration.crack.bottomUp = {c[4], c[5], c[6], c[7]};
  calibration.crack.stabilized = {c[8], c[9], c[10], c[11]};
  calibration.localBottomUp = {c[18], c[19], c[20], c[21]};

  // The second to fourth asphalt layers start from the first layer's triple.
  for (int layer = 2; layer <= CalibrationFactors::kAsphaltLayersWithRuttingSlice; ++layer) {
    const int start = CalibrationFactors::AcRuttingStart(layer);
    SetRuttingTriple(f, start, f.entry[8], f.entry[9], f.entry[10]);
  }
  reader.ThrowIfFailed();
}

void ReadCalibrationFactorsFile(const std::string& path, CalibrationInput& calibration) {
  platform::TextReader reader;
  if (!reader.Open(path)) platform::RefuseInput(path, 0, "cannot be opened");
  LimitMagnitudes(reader);
  ReadCalibrationFactors(reader, calibration);
}

void ApplyMultilayerCalibration(platform::TextReader& reader, CalibrationInput& calibration) {
  // An empty file keeps the triples ReadCalibrationFactors set.
  if (reader.AtEnd()) return;
  int count = 0;
  std::string label;
  // The first line holds the record count and one word; a count of 0 or less applies no record.
  reader.Read(count);
  reader.ReadWord(label);
  SkipRestOfLine(reader);
  reader.ThrowIfFailed();
  for (int r = 1; r <= count; ++r) {
    int index = 0;
    double v[6] = {};
    reader.Read(index);
    // The line is taken before the six values are read, so a refusal names the line where the
    // record starts.
    const int recordLine = reader.line();
    ReadNumbers(reader, v, 6);
    if (reader.failed()) {
      platform::RefuseInput(reader.name(), recordLine,
                            "calibration record " + std::to_string(r) + " of " +
                                std::to_string(count) + " is cut short (" +
                                reader.failureReason() + ")");
    }
    // The layer follows the record's position r. Records past the fourth are still read but change
    // nothing, so a count of 6 leaves multilayerRecords at 4.
    if (CalibrationFactors::HasAcRuttingSlice(r)) {
      const int start = CalibrationFactors::AcRuttingStart(r);
      SetRuttingTriple(calibration.factors, start, v[3] * std::pow(10.0, v[0] + kRutLogK1),
                       v[4] * (v[1] / kRutK2), v[5] * (v[2] / kRutK3));
      CheckRuttingK1(reader, calibration.factors.entry[start + 1]);
      calibration.multilayerRecords = r;
    }
  }
}

void ApplyMultilayerCalibrationFile(const std::string& path, CalibrationInput& calibration) {
  platform::TextReader reader;
  // Unlike the factor file, a file that cannot be opened is not refused.
  if (!reader.Open(path)) return;
  LimitMagnitudes(reader);
  ApplyMultilayerCalibration(reader, calibration);
}

}  // namespace velmo
