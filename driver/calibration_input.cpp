#include "driver/calibration_input.h"

#include <cmath>
#include <stdexcept>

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

void ReadNumbers(platform::TextReader& reader, double* values, int count) {
  for (int i = 0; i < count; ++i) reader.Read(values[i]);
}

// Discards the rest of the line; a last line without a line end is no error.
void SkipRestOfLine(platform::TextReader& reader) {
  if (!reader.AtEnd()) reader.SkipLine();
}

void SetRuttingTriple(CalibrationFactors& f, int start, double k1, double k2, double k3) {
  f.entry[start + 1] = k1;
  f.entry[start + 2] = k2;
  f.entry[start + 3] = k3;
}

}  // namespace

CalibrationSlice CalibrationFactors::Slice(int start) const {
  if (start < 0 || start + 4 > kCalibrationEntries) {
    throw std::out_of_range("calibration slice outside the factors");
  }
  return CalibrationSlice(entry.data() + start, 4);
}

CalibrationSlice CalibrationFactors::AcRuttingSlice(int asphaltOrdinal) const {
  if (!HasAcRuttingSlice(asphaltOrdinal)) {
    throw std::out_of_range("only the first four asphalt layers have a rutting calibration");
  }
  return Slice(AcRuttingStart(asphaltOrdinal));
}

bool IsKnownAsphaltFatigueModel(int a) { return a >= 1 && a <= 4; }
bool IsKnownAsphaltRuttingModel(int b) { return b >= 1 && b <= 6; }
bool IsKnownStabilizedFatigueModel(int c) { return c == 3 || c == 4; }
bool IsKnownUnboundRuttingModel(int e) { return e == 3 || e == 4; }

bool ReadValueLabelPair(platform::TextReader& reader, double& value) {
  std::string label;
  const bool number = reader.Read(value);
  return reader.ReadWord(label) && number;
}

void ReadCalibrationFactors(platform::TextReader& reader, CalibrationInput& calibration) {
  CalibrationFactors& f = calibration.factors;
  CalibrationSelectors& s = calibration.selectors;
  double v[8] = {};

  reader.SkipLines(4);

  // Lines 5-6: asphalt fatigue. The threshold is a tensile (negative) strain.
  double threshold = 0.0;
  s.asphaltFatigueLine = reader.line();
  reader.Read(s.asphaltFatigue);
  if (reader.Read(threshold)) f.entry[0] = threshold * -1e-6;
  reader.SkipLine();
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
  reader.SkipLines(2);

  // Lines 8-9: asphalt rutting of every asphalt layer (before the per-layer file).
  s.asphaltRuttingLine = reader.line();
  reader.Read(s.asphaltRutting);
  reader.SkipLine();
  switch (s.asphaltRutting) {
    case 1:
      ReadNumbers(reader, v, 4);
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
  reader.SkipLines(2);

  // Lines 11-12: stabilized base fatigue.
  s.stabilizedFatigueLine = reader.line();
  reader.Read(s.stabilizedFatigue);
  reader.SkipLine();
  if (s.stabilizedFatigue == 3) {
    ReadNumbers(reader, v, 2);
    f.entry[5] = v[0];
    f.entry[6] = v[1];
  } else if (s.stabilizedFatigue == 4) {
    ReadNumbers(reader, v, 4);
    f.entry[5] = v[0] * v[2];
    f.entry[6] = v[1] * v[3];
  }
  reader.SkipLines(2);

  // Lines 14-15: entry 47.
  reader.Read(s.lineFifteenModel);
  reader.SkipLine();
  if (s.lineFifteenModel == 3) {
    ReadNumbers(reader, v, 1);
    f.entry[47] = v[0];
  } else if (s.lineFifteenModel == 4) {
    ReadNumbers(reader, v, 2);
    f.entry[47] = v[0] * v[1];
  }
  reader.SkipLines(2);

  // Lines 17-18: unbound rutting; b (and f) calibrate the granular base, d
  // (and h) the subgrade.
  s.unboundRuttingLine = reader.line();
  reader.Read(s.unboundRutting);
  reader.SkipLine();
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
    f.entry[50] = 1.0;
    f.entry[53] = 1.0;
  }
  reader.SkipLines(2);

  // Line 20: reflective cracking flag, with c and d when it is 1.
  reader.Read(s.reflectionFlag);
  if (s.reflectionFlag == 0) {
    f.entry[54] = 0.0;
  } else if (s.reflectionFlag == 1) {
    f.entry[54] = 1.0;
    ReadNumbers(reader, v, 2);
    f.entry[55] = v[0];
    f.entry[56] = v[1];
  }
  reader.SkipLines(2);

  ReadNumbers(reader, calibration.calibrationExtraA, 8);
  reader.SkipLine();
  ReadNumbers(reader, calibration.calibrationExtraB, 8);
  reader.SkipLine();

  // Lines 24-31: cracking transfer sets, kept as read.
  static constexpr int kPairsPerLine[8] = {4, 4, 4, 6, 6, 7, 7, 4};
  int copy = 0;
  for (int line = 0; line < 8; ++line) {
    for (int p = 0; p < kPairsPerLine[line]; ++p) {
      ReadValueLabelPair(reader, calibration.crackModelCopies[copy++]);
    }
    if (line < 7) reader.SkipLine();
  }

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
  ReadCalibrationFactors(reader, calibration);
}

void ApplyMultilayerCalibration(platform::TextReader& reader, CalibrationInput& calibration) {
  if (reader.AtEnd()) return;
  int count = 0;
  std::string label;
  reader.Read(count);
  reader.ReadWord(label);
  SkipRestOfLine(reader);
  reader.ThrowIfFailed();
  for (int r = 1; r <= count; ++r) {
    int index = 0;
    double v[6] = {};
    reader.Read(index);
    const int recordLine = reader.line();
    ReadNumbers(reader, v, 6);
    if (reader.failed()) {
      platform::RefuseInput(reader.name(), recordLine,
                            "calibration record " + std::to_string(r) + " of " +
                                std::to_string(count) + " is cut short (" +
                                reader.failureReason() + ")");
    }
    if (CalibrationFactors::HasAcRuttingSlice(r)) {
      SetRuttingTriple(calibration.factors, CalibrationFactors::AcRuttingStart(r),
                       v[3] * std::pow(10.0, v[0] + kRutLogK1), v[4] * (v[1] / kRutK2),
                       v[5] * (v[2] / kRutK3));
      calibration.multilayerRecords = r;
    }
  }
}

void ApplyMultilayerCalibrationFile(const std::string& path, CalibrationInput& calibration) {
  platform::TextReader reader;
  if (!reader.Open(path)) return;
  ApplyMultilayerCalibration(reader, calibration);
}

}  // namespace velmo
