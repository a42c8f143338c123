// Distress report with reliability, and the weighted form of the cracking
// report. Neither is called by the analysis run: they are library reports
// that read a finished run's files back.
//
// PredictDistressReliability takes the project's distress criteria and layer
// list, its cracking calibration and the slab cracking of JPCP_Cracking.csv
// as the project, calibration and concrete readers read them, reads the .fat
// and .rut result files, and writes per month
//   _Top_Down_Crack.out        longitudinal cracking, ft/500 ft
//   _Bottom_Up_Crack.out       fatigue cracking, % of the wheel path
//   _PCC_Refl_Crack_Crack.out  reflection from a concrete slab, %  (with one)
//   _CTB_Refl_Crack_Crack.out  reflection from a stabilized base, % (with one)
//   _AC_Refl_Crack_Crack.out   reflection from an asphalt layer, %
//   _Total_Rut.out             total rut depth, in
//   _AC_Rut.out                rut depth of the asphalt layers, in
// With reliabilityColumns 1 the cracking and rutting files carry the average,
// the variance and the value at the criterion's reliability, and end with the
// pavement life in years (the first month whose reliable value reaches the
// criterion's limit; the analysis length when none does). Otherwise they
// carry one value column and no life line.
//
// Damage is a fraction (1.0 = 100 %); thicknesses in inches; rut depths are
// read in inches. A month without top-down or bottom-up damage reports 0 in
// every column. Numbers are written in scientific notation, three digits
// after the point.
//
// Bad input: distress criteria the project reader could not read, a missing,
// short or malformed result file, a count past what the report holds (10
// layers, 30 damage depths, 700 months; 600 in the weighted report), a caller
// table too short for the files' counts, or a rutting reliability of 1.0 (its
// normal deviate is infinite) throws platform::RunError (InputRefused) before
// any output file is created.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/warnings.h"
#include "reports/cracking_report.h"

namespace velmo {

// A distress limit of the project file as written there: flag (not used),
// limit and the reliability at which the limit is judged (the report takes
// one outside 0.5 .. 1.0 as 0.5).
struct DistressCriterion {
  int flag = 0;
  double limit = 0.0;
  double reliability = 0.5;
};

// The seven criteria of project-file lines 24 to 30, in this order: (line
// 24, after the climate statistics flag) roughness, bottom-up cracking (%),
// longitudinal cracking (ft/mi), thermal cracking, asphalt rutting (in),
// total rutting (in), reflective cracking. The analysis does not need them:
// when a line does not hold its triple, `problem` says why (at `line` of
// `file`) and the reliability report refuses the project.
struct DistressCriteria {
  static constexpr int kCount = 7;
  std::array<DistressCriterion, kCount> criterion{};
  std::string file;
  int line = 0;
  std::string problem;  // empty: all seven were read
};

struct DistressReliabilityInputs {
  std::string baseName;
  ProjectLayerTable layers;      // as the project reader read them
  DistressCriteria criteria;     // project-file lines 24 to 30
  CrackCalibration calibration;  // as the calibration reader read it
  // J(m) of months 1, 2, ... (ReadConcreteCracking), when the last concrete
  // slab has pccType 1 or 2.
  std::vector<double> concreteCracking;
  int reliabilityColumns = 1;  // 1: average, variance, reliable and the lives
  // Per damage depth (from 0): the sublayer that holds it and the asphalt
  // thickness the transfer functions take for it (element 1: top-down).
  std::vector<int> damageDepthSublayer;
  std::vector<double> depthAcThickness;
  // Per analysis sublayer (from 0): its input layer.
  std::vector<int> sublayerLayer;
  // Per input layer, indexed 1..N (element 0 unused).
  std::vector<int> overlayAllowanceFlag;  // 1 at any layer: +2 in of overlay once
  std::vector<double> existingAge;        // > 0 marks an existing layer
  std::vector<int> pccType;
  std::vector<double> pccFirstValue;
  std::vector<double> pccSecondValue;
};

// Warnings (a concrete slab whose second value is not positive) go to
// `warnings`.
void PredictDistressReliability(const DistressReliabilityInputs& inputs, platform::Warnings& warnings);
void PredictDistressReliability(const DistressReliabilityInputs& inputs);

// The cracking report with every reflected increment weighted by the share
// of cracks that has grown through the overlay since it formed; writes the
// five files of PredictCracking with the same layout. inputs.depthOffset is
// not used.
void PredictCrackingWeighted(const CrackingInputs& inputs, platform::Warnings& warnings);
void PredictCrackingWeighted(const CrackingInputs& inputs);

}  // namespace velmo
