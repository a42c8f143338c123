// Condition of the existing layers of a rehabilitation project, from
// _Rehab_Info.dat: which layers are existing (age in months above 0), and per
// layer from the first existing one down its measured moduli, measured
// cracking or given damage, the rut depth already present (turned into a
// plastic strain by the layer thickness) and a few layer-type values.
//
// When the first existing layer has a given damage, one measured rut depth is
// spread over the layers by fixed shares (asphalt 0.5 in its top 4 in,
// granular base 0.15, each subgrade 0.175, the bottom subgrade 0.35).
//
// Units: inches, psi, deg F, Hz, months. Per-layer arrays are indexed by the
// input layer 1..N. A token that is not a number, a file that ends inside a
// record, or a measurement count outside 1..6 is refused (RunError
// InputRefused naming file and line); the other checks are the validation's.
#pragma once

#include <string>

#include "platform/text_reader.h"
#include "records/pavement_records.h"

namespace velmo {

inline constexpr int kMaxMeasurements = 6;

struct RehabilitationFields {
  double existingAge[kInputLayerSlots] = {};  // months; > 0 marks an existing layer
  int existingSubtype[kInputLayerSlots] = {};  // 1 measured moduli, 2 measured cracking, 3 given damage
  int measurementCount[kInputLayerSlots] = {};
  double existingDamage[kInputLayerSlots] = {};
  double layerDepthOffset[kInputLayerSlots] = {};  // in
  double existingPlasticStrain[kInputLayerSlots] = {};
  double pccFirstValue[kInputLayerSlots] = {};
  double pccSecondValue[kInputLayerSlots] = {};
  double measuredModulus[kInputLayerSlots][kMaxMeasurements] = {};      // psi
  double measuredTemperature[kInputLayerSlots][kMaxMeasurements] = {};  // deg F
  double measuredFrequency[kInputLayerSlots][kMaxMeasurements] = {};    // Hz
  double measuredCracking = 0.0;  // the measured cracking x 60
  double modulusFactor[kInputLayerSlots] = {};
  int pccType[kInputLayerSlots] = {};
  int overlayAllowanceFlag[kInputLayerSlots] = {};
};

// What the reader saw, for the validation's messages.
struct RehabReadStatus {
  std::string path;
  bool fileRead = false;
  int firstExistingLayer = 0;              // 0 when no layer is existing
  int ageLine[kInputLayerSlots] = {};      // line of each layer's age
  int recordLine[kInputLayerSlots] = {};   // line where each layer record starts
};

// The two forms of the reader differ in how the bottom subgrade shares the
// spread rut depth and in whether the existing-layer flags are set.
enum class RehabReaderForm {
  ProjectInput,    // the form of the project reader's last step
  StandaloneCopy,  // the form of ReadRehabInfo
};

// Reads _Rehab_Info.dat from an open reader into `rehab` (existingLayerFlag
// too, in the ProjectInput form) and runs the derived rut spreading.
void ReadRehabRecords(platform::TextReader& reader, const PavementStructure& structure,
                      RehabilitationFields& rehab, ExistingPavementBlock& existingBlock,
                      RehabReadStatus& status, RehabReaderForm form = RehabReaderForm::ProjectInput);

// The new-pavement step: clears age, damage, plastic strain and the concrete
// values of layers 1..N.
void ClearRehabilitationFields(RehabilitationFields& rehab, int nInputLayers);

// Name of the file as the project reader forms it: base + "_Rehab_Info.dat".
std::string RehabInfoName(const std::string& base);

// Reads the same file into a returned copy, named from the path without its
// last four characters. Design type 0 clears only age, damage and plastic
// strain; any other design type reads the file (a missing file reads
// nothing). No step of an analysis run calls it.
RehabilitationFields ReadRehabInfo(const std::string& path, PavementStructure structure,
                                   ExistingPavementBlock existingBlock, int designType);

}  // namespace velmo
