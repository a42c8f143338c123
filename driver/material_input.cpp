/*
 * Fills the asphalt mix table from the small files beside a project, and records in
 * MaterialFileStatus what each read found. ReadMaterialFiles opens the .pf once and passes the
 * reader to ReadMasterCurveFlags. It then builds each asphalt layer's csv name and passes that
 * open reader to ReadMasterCurveCsv. Missing or malformed content makes the readers stop or skip a
 * line, leaving values untouched, and only the first offending line of each kind is kept for the
 * later validation.
 */
#include "driver/material_input.h"

#include <cmath>

#include "driver/input_bounds.h"
#include "platform/fields.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"

namespace velmo {

void ReadGroundWaterDepth(const std::string& path, double& depth) {
  platform::TextReader reader;
  if (!reader.Open(path) || reader.AtEnd()) return;
  LimitMagnitudes(reader);
  reader.Read(depth);
  CheckBound(Bound::GroundWaterDepth, depth, reader, "the ground water depth");
}

void ReadMasterCurveFlags(platform::TextReader& reader, const PavementStructure& structure,
                          AcMixTable& mix, MaterialFileStatus& status) {
  status.pfOpened = reader.isOpen();
  std::string current;
  if (!reader.ReadLine(current)) return;
  const std::string marker = kPfAsphaltMarker;
  // Both limits keep j inside the per-layer slot arrays, however many input layers the structure
  // claims.
  for (int j = 1; j <= structure.nInputLayers && j < kInputLayerSlots; ++j) {
    if (structure.layerType[j] != Asphalt) continue;
    // The search starts with the current line: the number line of the
    // previous section, or line 1 for the first layer.
    while (current.compare(0, marker.size(), marker) != 0) {
      // Reaching the end here leaves this layer and every later one without a section found.
      if (!reader.ReadLine(current)) return;
      status.pfLastLine = reader.line();
    }
    std::string dropped;
    if (!reader.ReadLine(dropped) || !reader.ReadLine(current)) return;
    status.pfLastLine = reader.line();
    mix.masterCurveFromCsv[j] = platform::LeadingInt(current);
    status.pfSectionFound[j] = true;
  }
}

void ReadMasterCurveCsv(platform::TextReader& reader, int layer, AcMixTable& mix,
                        MaterialFileStatus& status) {
  status.csvOpened[layer] = reader.isOpen();
  status.csvValuesRead[layer] = 0;
  std::string line;
  if (!reader.ReadLine(line)) {
    status.csvShortLine[layer] = 1;
    return;
  }
  status.csvShortLine[layer] = 0;
  double firstIndex = 1.0;
  for (int t = 0; t < kMasterCurveValues; ++t) {
    const int lineNumber = reader.line();
    const bool haveLine = reader.ReadLine(line);
    const auto fields = haveLine ? platform::SplitCommas(line) : std::vector<std::string>();
    if (fields.size() < 2) {
      // The value keeps its start value 0; the first such line is reported.
      if (status.csvShortLine[layer] == 0) status.csvShortLine[layer] = lineNumber;
      // The end of the file stops the read, while a short line mid-file skips only its own index.
      if (!haveLine) return;
      continue;
    }
    // Each line carries its index, one more than the line above: a line
    // repeated or missing, or a decimal comma that splits a value in two,
    // would move the later values.
    double index = 0.0;
    // With a first index of 1, the line at t = 3 must read 4; a line reading 5 or 3.5 is not
    // counted.
    const bool counted = platform::ParseNumberField(fields[0], index) && index == std::trunc(index) &&
                         (t == 0 || index == firstIndex + t);
    // An uncounted first line leaves firstIndex at 1, so later lines are still expected at 1 + t.
    if (t == 0 && counted) firstIndex = index;
    // A decimal comma, as in "2,0,5", gives a third field and rejects the whole line.
    if (fields.size() > 2 || !counted) {
      if (status.csvIndexLine[layer] == 0) {
        status.csvIndexLine[layer] = lineNumber;
        status.csvIndexText[layer] = line;
        // At t = 0 any whole number is accepted, so no expected index is recorded.
        status.csvIndexExpected[layer] = t == 0 ? "" : std::to_string(static_cast<long long>(firstIndex + t));
      }
      continue;
    }
    double value = 0.0;
    if (!platform::ParseNumberField(fields[1], value) || !platform::IsPlausibleMagnitude(value)) {
      if (status.csvBadLine[layer] == 0) {
        status.csvBadLine[layer] = lineNumber;
        status.csvBadValue[layer] = fields[1];
      }
      continue;
    }
    mix.csvMasterCurve[t][layer] = value;
    ++status.csvValuesRead[layer];
  }
}

std::string MasterCurveCsvName(const std::string& base, int layer) {
  // For base "proj" and layer 2 this gives "projHMA2Input_MC.csv".
  return base + "HMA" + std::to_string(layer) + "Input_MC.csv";
}

void ReadMaterialFiles(const std::string& base, const PavementStructure& structure, AcMixTable& mix,
                       MaterialFileStatus& status) {
  status.pfPath = base + ".pf";
  platform::TextReader pf;
  // The result of Open is not checked here; ReadMasterCurveFlags records whether the reader is
  // open and reads nothing from a closed one.
  pf.Open(status.pfPath);
  ReadMasterCurveFlags(pf, structure, mix, status);

  for (int i = 1; i <= structure.nInputLayers && i < kInputLayerSlots; ++i) {
    if (structure.layerType[i] != Asphalt) continue;
    status.csvPath[i] = MasterCurveCsvName(base, i);
    platform::TextReader csv;
    if (!csv.Open(status.csvPath[i])) {
      status.csvOpened[i] = false;
      continue;
    }
    ReadMasterCurveCsv(csv, i, mix, status);
  }
}

}  // namespace velmo
