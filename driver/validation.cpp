#include "driver/validation.h"

#include "driver/project_input.h"
#include "platform/run_error.h"

namespace velmo {

namespace {

constexpr int kMaxDateLineLength = 19;
constexpr std::size_t kMaxTrafficFileName = 180;

[[noreturn]] void RefuseHere(const platform::TextReader& reader, const std::string& what) {
  platform::RefuseInput(reader.name(), reader.line(), what);
}

std::string LayerText(int layer) { return "layer " + std::to_string(layer); }

bool HasDataBlock(int code) { return (code >= Asphalt && code <= OtherBound) || code == AsphaltAlt; }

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
  if (structure.asphaltModulusMode != 1) return;
  const MaterialFileStatus& m = input.materialStatus;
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
  }
}

void CheckRehabilitation(const loadinput& input) {
  if (input.designType != Rehabilitation) return;
  const RehabReadStatus& r = input.rehabStatus;
  const std::string file = r.path.empty() ? RehabInfoName(input.companionBase) : r.path;
  if (!r.fileRead) {
    platform::RefuseInput(file, 0,
                          "cannot be read; a rehabilitation project (design type 1) needs the "
                          "condition of its existing layers");
  }
  const PavementStructure& s = input.structure;
  for (int i = 1; i <= s.nInputLayers && i < kInputLayerSlots; ++i) {
    if (input.rehab.existingAge[i] > 0.0 && !(s.inputLayerThickness[i] > 0.0)) {
      platform::RefuseInput(file, r.ageLine[i],
                            LayerText(i) + " is existing but its thickness in the project file is " +
                                std::to_string(s.inputLayerThickness[i]) +
                                "; its rut depth cannot become a strain");
    }
  }
}

}  // namespace

void CheckTrafficMode(const platform::TextReader& reader, int trafficMode) {
  reader.ThrowIfFailed();
  if (trafficMode != ProcessedTraffic && trafficMode != LoadGroupTraffic) {
    RefuseHere(reader, "traffic mode " + std::to_string(trafficMode) +
                           " is neither 0 (processed traffic) nor 1 (traffic file named on the "
                           "next line)");
  }
}

void CheckInputLayerCount(const platform::TextReader& reader, int nInputLayers) {
  reader.ThrowIfFailed();
  if (nInputLayers < 1 || nInputLayers > kMaxInputLayers) {
    RefuseHere(reader, "number of layers " + std::to_string(nInputLayers) + " outside 1.." +
                           std::to_string(kMaxInputLayers));
  }
}

void CheckLayerNumber(const platform::TextReader& reader, const char* list, int number,
                      int nInputLayers, bool* seen) {
  reader.ThrowIfFailed();
  if (number < 1 || number > nInputLayers) {
    RefuseHere(reader, std::string(list) + ": layer number " + std::to_string(number) +
                           " outside 1.." + std::to_string(nInputLayers));
  }
  if (seen[number]) {
    RefuseHere(reader, std::string(list) + ": layer number " + std::to_string(number) +
                           " appears twice");
  }
  seen[number] = true;
}

void CheckLayerCode(const platform::TextReader& reader, int layer, int code) {
  reader.ThrowIfFailed();
  if (!HasDataBlock(code)) {
    RefuseHere(reader, LayerText(layer) + " has code " + std::to_string(code) +
                           ", a code without layer data (known codes: 0-7 and 10)");
  }
}

void CheckExtraListCount(const platform::TextReader& reader, int count) {
  reader.ThrowIfFailed();
  if (count < 0 || count > kMaxExtraListValues) {
    RefuseHere(reader, "the list after the layer list counts " + std::to_string(count) +
                           " values, outside 0.." + std::to_string(kMaxExtraListValues));
  }
}

void CheckPoissonSource(const platform::TextReader& reader, int layer, int source) {
  reader.ThrowIfFailed();
  if (source != 0 && source != 1) {
    RefuseHere(reader, "asphalt " + LayerText(layer) + ": Poisson ratio source " +
                           std::to_string(source) +
                           " is neither 0 (from the modulus) nor 1 (given)");
  }
}

void CheckUnboundInputForm(const platform::TextReader& reader, int layer, int form) {
  reader.ThrowIfFailed();
  if (form < 0 || form > 2) {
    RefuseHere(reader, LayerText(layer) + ": resilient modulus input form " + std::to_string(form) +
                           " is not 0 (one value), 1 (monthly values) or 2 (constant)");
  }
}

void CheckDateLineLength(const platform::TextReader& reader, const std::string& text, int line) {
  if (static_cast<int>(text.size()) > kMaxDateLineLength) {
    platform::RefuseInput(reader.name(), line,
                          "date line \"" + text + "\" is longer than " +
                              std::to_string(kMaxDateLineLength) + " characters (MM/DD/YYYY)");
  }
}

void CheckMeasurementCount(const platform::TextReader& reader, int layer, int count) {
  reader.ThrowIfFailed();
  if (count < 1 || count > kMaxMeasurements) {
    RefuseHere(reader, LayerText(layer) + ": measurement count " + std::to_string(count) +
                           " outside 1.." + std::to_string(kMaxMeasurements));
  }
}

void ValidateProject(const loadinput& input) {
  CheckDates(input);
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

}  // namespace velmo
