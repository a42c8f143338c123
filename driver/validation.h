// Every refusal of a project's inputs, each with its message. All throw
// platform::RunError(InputRefused) naming the file and, where known, the
// line; the program then ends with exit code 2 before any result file exists.
//
// Two kinds:
// - Guards that the readers call at the value itself, where reading on would
//   write past a record (layer numbers, counts) or misread every later value
//   (a traffic mode or record form that changes the layout). A guard first
//   refuses an earlier failed read of the same reader, so the message names
//   the first fault.
// - ValidateProject, after every input of the project reader is read: the
//   values that are well-formed but out of range, and what one file needs of
//   another (calibration models of the layers present, master curves of the
//   asphalt layers, the rehabilitation file of a rehabilitation project).
#pragma once

#include <string>

#include "platform/text_reader.h"

namespace velmo {

class loadinput;

// Guards of the project file.
void CheckTrafficMode(const platform::TextReader& reader, int trafficMode);
void CheckInputLayerCount(const platform::TextReader& reader, int nInputLayers);
// A layer number of the layer list or of the layer records: 1..N, each once.
// `seen` (kInputLayerSlots entries) is updated.
void CheckLayerNumber(const platform::TextReader& reader, const char* list, int number,
                      int nInputLayers, bool* seen);
// Codes without a data block (8, 9 and any code other than 0-7 and 10).
void CheckLayerCode(const platform::TextReader& reader, int layer, int code);
void CheckExtraListCount(const platform::TextReader& reader, int count);
void CheckPoissonSource(const platform::TextReader& reader, int layer, int source);
void CheckUnboundInputForm(const platform::TextReader& reader, int layer, int form);
void CheckDateLineLength(const platform::TextReader& reader, const std::string& text, int line);

// Guard of _Rehab_Info.dat: a measurement count outside 1..6.
void CheckMeasurementCount(const platform::TextReader& reader, int layer, int count);

// The checks after reading.
void ValidateProject(const loadinput& input);

}  // namespace velmo
