// The project reader: the project file (.qrn) named on the command line and,
// after it, its companion files beside it, in this order: GWT.tmp, .pf, one
// HMA<i>Input_MC.csv per asphalt layer, CalibrationFactor.dat,
// multilayerCalibration.txt and, for a rehabilitation project,
// _Rehab_Info.dat. Every companion name is the project path cut at its first
// ".qrn" followed directly by the suffix.
//
// The project file mixes whole-line skips (up to 1023 characters) and
// whitespace-separated tokens; its header values stand on fixed lines (13,
// 17, 18, 19-21 the three dates MM/DD/YYYY, 22 life in years, 23, 24 the .tst
// flag, 34 the traffic mode, 35 speed or traffic file name, 40 the modulus
// mode and the layer count), then the layer list, a counted list and one
// record per layer whose tokens depend on the layer code.
//
// Every header value must stand on its line of that layout (the reports
// take the layout line by line), so a header line too few or too many is
// refused, not read as the neighbouring value.
//
// Bad input: a value that is not a number, a file that ends early, a value
// that would make the rest of the file misread or overflow a record, or one
// outside the physical bounds of validation.h is refused while reading; the
// cross-file checks run in ValidateProject (validation.h). Both throw
// RunError(InputRefused) naming file and line.
#pragma once

#include <memory>
#include <string>

#include "driver/calibration_input.h"
#include "driver/material_input.h"
#include "driver/rehab_input.h"
#include "platform/text_reader.h"
#include "records/pavement_records.h"
#include "reports/cracking_report.h"
#include "reports/reliability_report.h"

namespace velmo {

struct ProjectDate {
  int year = 0;
  int month = 0;
};

// Where the values that the validation checks after reading stood.
struct ProjectFileLines {
  int dateLine[3] = {};        // first, second, third date
  int dateFieldCount[3] = {};  // "/"-separated fields of each date line
  int dateMonth[3] = {};       // month as read, before a rehabilitation swap
  int trafficFileNameLine = 0;
  int asphaltModulusModeLine = 0;
  int layerListLine[kInputLayerSlots] = {};  // layer-list record of list position i
};

// Months from the third date to the end of the design life, in single
// precision; 0 when negative.
float AnalysisLengthMonths(float lifeYears, int thirdDateMonth);

// Month and year of a date line MM/DD/YYYY (fields at runs of "/", each from
// its leading digits); returns the number of fields found.
int ParseDateLine(const std::string& text, ProjectDate& date);

class loadinput {
 public:
  loadinput() = default;
  virtual ~loadinput() = default;
  loadinput(const loadinput&) = delete;
  loadinput& operator=(const loadinput&) = delete;

  // Opens the project file; refuses one that cannot be opened.
  void OpenInput(std::string path);
  // Reads the project file and its companions, in the order above.
  void ReadInput(std::string path);
  // Closes the project file (ReadInput closes it itself).
  void CloseInput();

  // Header.
  int unitSystem = 0;
  int designType = 0;
  std::string dateText;       // text of the first, then the second date line
  int line18Value = 0;
  ProjectDate firstDate;      // replaced by secondDate in a rehabilitation project
  ProjectDate secondDate;
  std::string thirdDateText;  // text of the third date line
  ProjectDate thirdDate;      // the first analysis month
  float analysisLength = 0.0f;  // months
  float line23Value = 0.0f;
  std::string trafficFileName;  // traffic mode 1

  // Records.
  PavementStructure structure;
  AcMixTable mix;
  ExistingPavementBlock existingBlock;
  CalibrationInput calibration;  // calibration.factors: the slices of the damage models
  RehabilitationFields rehab;

  // What the cracking reports take from the project file, as read (the
  // analysis set-up later changes thicknesses of `structure`).
  ProjectLayerTable layerTable;
  DistressCriteria distressCriteria;  // lines 24-30; only the reliability report needs them

  // What the readers saw, for the validation.
  std::string projectPath;
  std::string companionBase;  // the path cut at its first ".qrn"
  ProjectFileLines projectLines;
  MaterialFileStatus materialStatus;
  RehabReadStatus rehabStatus;

  // Reading of the project file alone, from an open reader (also for tests).
  void ReadProjectFile(platform::TextReader& reader);

 private:
  void ReadHeader(platform::TextReader& reader);
  void ReadDistressCriteria(platform::TextReader& reader);
  void ReadLayerList(platform::TextReader& reader);
  void ReadLayerRecords(platform::TextReader& reader);
  void ReadAsphaltRecord(platform::TextReader& reader, int j);
  void ReadUnboundRecord(platform::TextReader& reader, int j);
  void ReadStabilizedRecord(platform::TextReader& reader, int j);
  void ReadConcreteRecord(platform::TextReader& reader, int j);

  platform::TextReader projectStream_;
};

}  // namespace velmo
