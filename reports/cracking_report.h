// Month-by-month cracking predictions from the finished fatigue results:
// takes the project's layer list, its cracking calibration and (an existing
// concrete slab of type 1 or 2) the slab cracking of JPCP_Cracking.csv as the
// analysis set-up read them, reads the fatigue results in the layout of the
// .fat file, and writes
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
#include "platform/warnings.h"
#include "records/pavement_records.h"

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

// The layer list of the project file as the project reader read it, before
// the analysis set-up changes any thickness: the code and thickness (in) of
// layers 1..nLayers (element 0 unused), and the design type (1:
// rehabilitation).
struct ProjectLayerTable {
  int designType = 0;
  int nLayers = 0;
  std::array<int, kMaxInputLayers + 1> code{};
  std::array<double, kMaxInputLayers + 1> thickness{};

  // The code of a layer, -1 outside 1..nLayers.
  int codeOf(int layer) const { return layer >= 1 && layer <= nLayers ? code[layer] : -1; }
};

// Field 17 of each month's line of JPCP_Cracking.csv (after its heading),
// months 1..months in order; refuses a missing or short file.
std::vector<double> ReadConcreteCracking(const std::string& path, int months);

// Project values the report needs beside the fatigue results (per input
// layer arrays indexed 1..N, per damage depth and per sublayer arrays from 0).
struct CrackingInputs {
  std::string baseName;
  ProjectLayerTable layers;
  CrackCalibration calibration;
  // J(m) of months 1, 2, ... (ReadConcreteCracking), at least the fatigue
  // results' months, when the last concrete slab has pccType 1 or 2.
  std::vector<double> concreteCracking;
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
// others. Everything it takes from the project was read and checked at
// set-up; it throws platform::RunError (InputRefused), leaving no output,
// only for fatigue results that are missing or short, which a finished run
// never hands over. Warnings (a concrete slab whose second value is not
// positive) go to `warnings`.
platform::ResultFailures PredictCracking(const CrackingInputs& inputs,
                                         platform::TextReader fatigueResults,
                                         platform::Warnings& warnings);
// The same from the completed file baseName + ".fat", warnings on stderr.
platform::ResultFailures PredictCracking(const CrackingInputs& inputs);

// The output files of the report: suffix after the base name, title line
// and unit of the second line.
struct CrackingOutput {
  const char* suffix;
  const char* title;
  const char* unit;
};
const std::array<CrackingOutput, 5>& CrackingOutputs();

// The slab of a concrete cracking input: the last ConcreteSlab layer of the
// table, 0 without one; the input is read only when its pccType is 1 or 2.
int ConcreteCrackingLayer(const ProjectLayerTable& layers, const int* pccType);

}  // namespace velmo
