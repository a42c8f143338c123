// The small material files beside a project that complete the asphalt mix
// table: GWT.tmp (depth of the ground-water table, ft), the .pf file (per
// asphalt layer whether its dynamic modulus comes from its own master curve)
// and one HMA<i>Input_MC.csv per asphalt layer (that master curve: sigmoid
// m0..m3 and the shift polynomial log aT = m4 T^2 + m5 T + m6).
//
// Only layers of code Asphalt take part in the .pf and csv reads. A missing
// file, a missing .pf section, a short csv, a csv line out of order or a csv
// value that is not a plausible number leaves the values at 0 and is recorded in
// MaterialFileStatus; the validation decides whether the project needs them
// (the csv values count only in asphalt modulus mode 1).
#pragma once

#include <string>

#include "platform/text_reader.h"
#include "records/pavement_records.h"

namespace velmo {

// Marker that begins the .pf section of an asphalt layer.
inline constexpr const char* kPfAsphaltMarker = "**    Asphalt";
inline constexpr int kMasterCurveValues = 7;

struct MaterialFileStatus {
  std::string pfPath;
  bool pfOpened = false;
  bool pfSectionFound[kInputLayerSlots] = {};  // per asphalt layer
  int pfLastLine = 0;                          // lines of the .pf that were read

  std::string csvPath[kInputLayerSlots];
  bool csvOpened[kInputLayerSlots] = {};
  int csvValuesRead[kInputLayerSlots] = {};  // 7 when complete
  int csvShortLine[kInputLayerSlots] = {};   // first line without a value; 0 when complete
  int csvBadLine[kInputLayerSlots] = {};     // first line whose value is no number; 0: none
  std::string csvBadValue[kInputLayerSlots]; // that value as written
  int csvIndexLine[kInputLayerSlots] = {};   // first line not "index,value" in order; 0: none
  std::string csvIndexText[kInputLayerSlots];  // that line as written
  std::string csvIndexExpected[kInputLayerSlots];  // the index that belongs there ("": a whole number)
};

// GWT.tmp: the first token. A missing or empty file keeps `depth`; a first
// word that is not a number is refused.
void ReadGroundWaterDepth(const std::string& path, double& depth);

// .pf from an open reader (a closed one reads nothing): for each Asphalt layer
// in order, the next section that begins with the marker; the second line
// after the marker gives masterCurveFromCsv (its leading integer, 0 when none).
// Stops at the end of the file.
void ReadMasterCurveFlags(platform::TextReader& reader, const PavementStructure& structure,
                          AcMixTable& mix, MaterialFileStatus& status);

// One HMA csv from an open reader: a header line, then seven lines "index,value"
// (whole-number indices counting up by one, 1..7 in the samples; the value
// m0..m6 of layer i); a line out of order or with a third field is recorded,
// not read.
void ReadMasterCurveCsv(platform::TextReader& reader, int layer, AcMixTable& mix,
                        MaterialFileStatus& status);

// Name of the csv of input layer i: base + "HMA" + i + "Input_MC.csv".
std::string MasterCurveCsvName(const std::string& base, int layer);

// The .pf and every Asphalt layer's csv, named from the base.
void ReadMaterialFiles(const std::string& base, const PavementStructure& structure, AcMixTable& mix,
                       MaterialFileStatus& status);

}  // namespace velmo
