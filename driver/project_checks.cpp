/*
 * Checks a project once all its files are read, refusing through platform::RefuseInput with the
 * file name and, where a line is known, that line (0 when none is). ValidateProject runs the date,
 * traffic-name, calibration-model, master-curve and rehabilitation checks in that order, so the
 * first failing check is the one reported. The checks only read the status flags, values and line
 * numbers that the readers stored in loadinput, and no file is reopened.
 * CheckClimateModulusFactors runs separately, on the built analysis structure and the climate
 * records.
 */
#include "driver/project_checks.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "driver/climate_input.h"
#include "driver/input_bounds.h"
#include "driver/project_input.h"
#include "platform/fields.h"
#include "platform/run_error.h"

namespace velmo {

namespace {

// The longest traffic file name accepted, in bytes of the string; it is checked only in load-group
// traffic mode.
constexpr std::size_t kMaxTrafficFileName = 180;

std::string LayerText(int layer) { return "layer " + std::to_string(layer); }

// Six significant digits keep messages short: 0.1234567 prints as 0.123457 and 25000 prints as
// 25000.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Walks input layers 1..nInputLayers but stops at kInputLayerSlots, so a count larger than the
// arrays reads no further; slot 0 is never looked at, and an empty code list gives false.
bool HasLayerOfType(const PavementStructure& s, std::initializer_list<int> codes) {
  for (int i = 1; i <= s.nInputLayers && i < kInputLayerSlots; ++i) {
    for (int code : codes) {
      if (s.layerType[i] == code) return true;
    }
  }
  return false;
}

void CheckDates(const loadinput& input) {
  static const char* const kWhich[3] = {"first", "second", "third"};
  const ProjectFileLines& lines = input.projectLines;
  for (int k = 0; k < 3; ++k) {
    if (lines.dateLine[k] == 0) continue;
    if (lines.dateFieldCount[k] < 3) {
      platform::RefuseInput(input.projectPath, lines.dateLine[k],
                            std::string("the ") + kWhich[k] +
                                " project date needs three \"/\"-separated fields (MM/DD/YYYY)");
    }
    if (lines.dateMonth[k] < 1 || lines.dateMonth[k] > 12) {
      platform::RefuseInput(input.projectPath, lines.dateLine[k],
                            std::string("the ") + kWhich[k] + " project date has month " +
                                std::to_string(lines.dateMonth[k]) + ", outside 1..12");
    }
  }
}

// An unknown model number is refused only when a layer that uses that model is present, so a
// project without stabilized base may carry any stabilized fatigue selector; the line named is the
// selector's line in CalibrationFactor.dat under the companion base.
void CheckCalibrationModels(const loadinput& input) {
  const std::string file = input.companionBase + "CalibrationFactor.dat";
  const CalibrationSelectors& s = input.calibration.selectors;
  const PavementStructure& structure = input.structure;
  auto refuse = [&](int line, const char* model, int value, const char* layers) {
    platform::RefuseInput(file, line,
                          std::string("unknown ") + model + " model " + std::to_string(value) +
                              ", and the project has " + layers + " that use it");
  };
  if (HasLayerOfType(structure, {Asphalt})) {
    if (!IsKnownAsphaltFatigueModel(s.asphaltFatigue)) {
      refuse(s.asphaltFatigueLine, "asphalt fatigue", s.asphaltFatigue, "asphalt layers");
    }
    if (!IsKnownAsphaltRuttingModel(s.asphaltRutting)) {
      refuse(s.asphaltRuttingLine, "asphalt rutting", s.asphaltRutting, "asphalt layers");
    }
  }
  if (HasLayerOfType(structure, {StabilizedBase}) &&
      !IsKnownStabilizedFatigueModel(s.stabilizedFatigue)) {
    refuse(s.stabilizedFatigueLine, "stabilized base fatigue", s.stabilizedFatigue,
           "stabilized base layers");
  }
  if (HasLayerOfType(structure, {GranularBase, Subgrade, SubgradeBottom}) &&
      !IsKnownUnboundRuttingModel(s.unboundRutting)) {
    refuse(s.unboundRuttingLine, "unbound rutting", s.unboundRutting,
           "granular base or subgrade layers");
  }
}

void CheckMasterCurves(const loadinput& input) {
  const PavementStructure& structure = input.structure;
  // Only asphalt modulus mode 1 needs the material files, so any other mode skips every check
  // below.
  if (structure.asphaltModulusMode != 1) return;
  const MaterialFileStatus& m = input.materialStatus;
  // For each asphalt layer the steps run from the shared pf file down to the single csv value, and
  // the first failure refuses, so a missing pf file is reported at the first asphalt layer.
  for (int j = 1; j <= structure.nInputLayers && j < kInputLayerSlots; ++j) {
    if (structure.layerType[j] != Asphalt) continue;
    if (!m.pfOpened) {
      platform::RefuseInput(m.pfPath, 0,
                            "cannot be opened; asphalt modulus mode 1 needs a section per asphalt layer");
    }
    if (!m.pfSectionFound[j]) {
      platform::RefuseInput(m.pfPath, 0,
                            "no complete \"**    Asphalt\" section for asphalt " + LayerText(j) +
                                " (asphalt modulus mode 1 needs one per asphalt layer)");
    }
    if (!m.csvOpened[j]) {
      platform::RefuseInput(m.csvPath[j], 0,
                            "cannot be opened; asphalt modulus mode 1 needs the master curve of "
                            "asphalt " + LayerText(j));
    }
    if (m.csvShortLine[j] != 0) {
      platform::RefuseInput(m.csvPath[j], m.csvShortLine[j],
                            "master curve value missing (a header line and seven lines "
                            "\"index,value\" are needed)");
    }
    if (m.csvIndexLine[j] != 0) {
      // An empty expected index falls back to the word "index" in the message.
      const std::string& index = m.csvIndexExpected[j];
      platform::RefuseInput(m.csvPath[j], m.csvIndexLine[j],
                            "\"" + m.csvIndexText[j] + "\" where \"" + (index.empty() ? "index" : index) +
                                ",value\" belongs: the seven lines after the header count their "
                                "index up by one and hold one value each, so a line above is repeated "
                                "or missing, or a decimal comma splits the value");
    }
    if (m.csvBadLine[j] != 0) {
      platform::RefuseInput(m.csvPath[j], m.csvBadLine[j],
                            "field 2: the master curve value must be a number of magnitude at "
                            "most " + platform::LargestInputMagnitudeText() + ", not \"" +
                                m.csvBadValue[j] + "\"");
    }
    // Values 1 and 2 (lines 2 and 3) are the curve's delta and alpha.
    if (input.mix.masterCurveFromCsv[j] == 1) {
      CheckMasterCurveEnds(m.csvPath[j], 2, 3, "field 2: the master curve",
                           input.mix.csvMasterCurve[0][j], input.mix.csvMasterCurve[1][j]);
    }
  }
}

void CheckRehabilitation(const loadinput& input) {
  if (input.designType != Rehabilitation) return;
  const RehabReadStatus& r = input.rehabStatus;
  // When the reader stored no path, the name is built from the companion base, so the message
  // still names a file.
  const std::string file = r.path.empty() ? RehabInfoName(input.companionBase) : r.path;
  if (!r.fileRead) {
    platform::RefuseInput(file, 0,
                          "cannot be read; a rehabilitation project (design type 1) needs the "
                          "condition of its existing layers");
  }
  const PavementStructure& s = input.structure;
  for (int i = 1; i <= s.nInputLayers && i < kInputLayerSlots; ++i) {
    // The negated comparison refuses zero, negative and NaN thicknesses alike for a layer with a
    // positive existing age.
    if (input.rehab.existingAge[i] > 0.0 && !(s.inputLayerThickness[i] > 0.0)) {
      platform::RefuseInput(file, r.ageLine[i],
                            LayerText(i) + " is existing but its thickness in the project file is " +
                                std::to_string(s.inputLayerThickness[i]) +
                                "; its rut depth cannot become a strain");
    }
  }
}

}  // namespace

// Sublayers are taken up to kNodeSlots; a sublayer whose layer lies outside the slots or has an
// input form other than 0 is skipped, and the remaining ones are kept only if unbound or if they
// give the reference.
void CheckClimateModulusFactors(const PavementStructure& s, const ICM_Input& icm) {
  const int n = s.nSublayers;
  const int nodes = icm.nodeCount;
  for (int k = 0; k < n && k < kNodeSlots; ++k) {
    const int i = s.sublayerLayer[k];
    if (i < 1 || i >= kInputLayerSlots || s.unboundInputForm[i] != 0) continue;
    const int type = s.sublayerType[k];
    const bool unbound = type == GranularBase || type == Subgrade || type == SubgradeBottom;
    // The last sublayer's factor times its layer's modulus is the reference
    // of the equivalent depths (a layer without one gives none).
    const bool reference = k == n - 1 && s.inputLayerModulus[i][0] > 0.0;
    if (!unbound && !reference) continue;
    // Sublayers past the climate nodes have records only when closing values are stored, so
    // without them there is nothing to read.
    if (k >= nodes && !icm.closingValuesStored()) continue;  // dropped: nothing to check
    // With 10 nodes, sublayers 0..9 report field 2 on their own node rows, sublayer 10 reports
    // field 1, and any later one reports field 3; all from 10 on use the row line of index 10.
    const std::string field = k < nodes ? "field 2" : k == nodes ? "field 1" : "field 3";
    // Beyond the nodes lies the stiff bottom layer that set-up appends.
    const std::string where = k < nodes ? "node " + std::to_string(k + 1) + " (layer " +
                                              std::to_string(i) + ")"
                                        : "the stiff bottom layer under the last node";
    const double modulus = s.inputLayerModulus[i][0];
    // Records run from 1 to subPeriodTotal, capped by the record slots.
    for (int r = 1; r <= icm.subPeriodTotal && r < kSubPeriodRecordSlots; ++r) {
      const double factor = icm.records[r].nodeValue1[k];
      const int line = icm.nodeRowLine(r, k < nodes ? k : nodes);
      // The factor is checked on its own first, and then its product with the layer's single
      // modulus: a factor of 0.8 with 20000 psi checks 16000 psi against the modulus bound.
      CheckBound(Bound::ModulusFactor, factor, icm.spaceFileName(), line,
                 field + ": the modulus factor of " + where);
      CheckBound(Bound::Modulus, factor * modulus, icm.spaceFileName(), line,
                 field + ": the modulus factor " + Number(factor) + " of " + where + " times its modulus " +
                     Number(modulus) + " psi");
    }
  }
}

void ValidateProject(const loadinput& input) {
  CheckDates(input);
  // Only load-group traffic reads a traffic file name, so the length test applies only then.
  if (input.existingBlock.trafficMode == LoadGroupTraffic &&
      input.trafficFileName.size() > kMaxTrafficFileName) {
    platform::RefuseInput(input.projectPath, input.projectLines.trafficFileNameLine,
                          "traffic file name longer than " + std::to_string(kMaxTrafficFileName) +
                              " characters");
  }
  CheckCalibrationModels(input);
  CheckMasterCurves(input);
  CheckRehabilitation(input);
}

// Opening refuses a missing file, reading closes the project stream, and validation comes last, so
// a pointer is returned only when every check passed.
std::unique_ptr<loadinput> ReadProject(const StartupState& state) {
  auto input = std::make_unique<loadinput>();
  input->OpenInput(state.projectPath);
  input->ReadInput(state.projectPath);
  ValidateProject(*input);
  return input;
}

}  // namespace velmo
