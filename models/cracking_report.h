// Month-by-month cracking predictions from the finished fatigue results:
// reads back the project file's layer list, four lines of
// CalibrationFactor.dat, the fatigue results in the layout of the .fat file
// and (an existing concrete slab of type 1 or 2) JPCP_Cracking.csv, and
// writes
//   _Top_Down_Crack.out       longitudinal cracking, ft/500 ft   (always)
//   _Bottom_Up_Crack.out      fatigue cracking, ft2/500 ft       (always)
//   _AC_Refl_Crack_Crack.out  reflection from existing asphalt, % (always)
//   _CTB_Refl_Crack_Crack.out reflection from a stabilized base, % (with one)
//   _PCC_Refl_Crack_Crack.out reflection from a concrete slab, %   (with one)
// Damage is a fraction (1.0 = 100 %); thicknesses in inches.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/result_file.h"
#include "platform/text_reader.h"

namespace velmo {

// The .fat file as both reports read it back: at most 30 damage depths (more
// room than one analysis run fills) and, for the cracking estimate, 600 months.
inline constexpr int kMaxFatFileDepths = 30;
inline constexpr int kMaxCrackingMonths = 600;

struct CrackEstimate {
  double average = 0.0;
  double variance = 0.0;
  double reliable = 0.0;  // the value at the requested reliability
};

struct CrackCoefficients {
  double C1 = 0.0, C2 = 0.0, C3 = 0.0, C4 = 0.0;  // C3 is carried, not used
};

// {flag, c, d}: flag 0 makes every reflection percentage 0.
struct ReflectionCoefficients {
  double flag = 0.0, c = 0.0, d = 0.0;
};

void FatigueCrackTransfer(double damage, CrackEstimate& estimate, double reliability,
                          const CrackCoefficients& k, double acThickness);
void TopDownCrackTransfer(double damage, CrackEstimate& estimate, double reliability,
                          const CrackCoefficients& k, double acThickness);
// Damage above 2.0 counts as 2.0.
void CappedCrackTransfer(double damage, CrackEstimate& estimate, double reliability,
                         const CrackCoefficients& k);
// Percentage of cracks reflected through `thickness` in of overlay after
// `ageYears` years. Without overlay (thickness <= 0) every crack has
// reflected.
void ReflectiveCrackTransfer(double ageYears, double thickness, CrackEstimate& estimate,
                             double reliability, const ReflectionCoefficients& reflection);

// The cracking lines of CalibrationFactor.dat: line 20 the reflection
// coefficients, lines 24, 25, 26 the top-down, bottom-up and stabilized sets
// (each four value-label pairs). Refuses a missing or short file.
struct CrackCalibration {
  ReflectionCoefficients reflection;
  CrackCoefficients topDown, bottomUp, stabilized;
};
CrackCalibration ReadCrackCalibration(const std::string& path);

// Field 17 of each month's line of JPCP_Cracking.csv (after its heading),
// months 1..months in order; refuses a missing or short file.
std::vector<double> ReadConcreteCracking(const std::string& path, int months);

// Project values the report needs beside its files (per input layer arrays
// indexed 1..N, per damage depth and per sublayer arrays from 0).
struct CrackingInputs {
  std::string baseName;
  double overlayThickness = 0.0;
  int firstExistingLayer = 0;
  const int* damageDepthSublayer = nullptr;
  const int* sublayerLayer = nullptr;
  const int* pccType = nullptr;
  const double* pccFirstValue = nullptr;
  const double* pccSecondValue = nullptr;
  double depthOffset = 0.0;
};

// Writes the outputs from `fatigueResults`, a reader over the text of the
// .fat file: the run hands over the text it wrote, so the report never reads
// a half-written file. Each output is written whole or not at all; returns
// those that could not be written (file and system reason) after writing the
// others. Throws platform::RunError (InputRefused), leaving no output, when
// an input it reads is missing or short.
platform::ResultFailures PredictCracking(const CrackingInputs& inputs,
                                         platform::TextReader fatigueResults);
// The same from the completed file baseName + ".fat".
platform::ResultFailures PredictCracking(const CrackingInputs& inputs);

// The output files of the report: suffix after the base name, title line
// and unit of the second line.
struct CrackingOutput {
  const char* suffix;
  const char* title;
  const char* unit;
};
const std::array<CrackingOutput, 5>& CrackingOutputs();

// The concrete cracking input JPCP_Cracking.csv must hold a heading and one
// line of at least 17 fields per month; refuses it otherwise.
void CheckConcreteCrackingInput(const std::string& path, int months);

}  // namespace velmo
