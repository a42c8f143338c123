// Climate results of the outside climatic model, as three text files beside
// the project:
//   <stem>_space.dat    the analysis nodes (one per sublayer: input layer and
//                       thickness, in) and, per month and sub-period, a
//                       modulus factor and a volumetric water content per node;
//   <stem>_fatigue.dat  per sub-period the five temperature-quintile values
//                       (deg F) of each asphalt node, then the mean annual air
//                       temperature (deg F);
//   <stem>.tst          optional hourly records of two strain values, turned
//                       into half-month means and standard deviations.
//
// The comma-separated files are read line by line (at most 1024 characters,
// a run of commas is one separator) and each field converts from its leading
// number as atoi/atof would. The readers refuse (platform::RunError
// InputRefused, naming file and line) a file that is missing, short of lines
// or fields, or that would overflow the fixed arrays below; the optional
// .tst file may be missing (its statistics then stay zero).
#pragma once

#include <string>

#include "records/pavement_records.h"

namespace velmo {

inline constexpr int kNodeSlots = kMaxSublayers;       // per-node arrays
inline constexpr int kPeriodSlots = 702;               // periods 1..701
inline constexpr int kSubPeriodRecordSlots = 1000;     // records 1..999
inline constexpr int kTstMonths = 600;
// A node list may take 19 sublayers: the analysis keeps one of its 20 for the
// stiff bottom layer that set-up may append.
inline constexpr int kMaxClimateNodes = kMaxSublayers - 1;

// Climate of one sub-period of a month.
struct SubPeriodRecord {
  double quintileValues[kNodeSlots][5] = {};  // asphalt node k: quintile temperatures, deg F
  double nodeValue1[kNodeSlots] = {};         // modulus factor of an unbound node
  double nodeValue2[kNodeSlots] = {};         // water content of an unbound node, percent
};

class ICM_Input {
 public:
  ICM_Input() = default;
  virtual ~ICM_Input() = default;
  ICM_Input(const ICM_Input&) = delete;
  ICM_Input& operator=(const ICM_Input&) = delete;

  // Names the three files from the project path: the folder (up to and with
  // the last '/' or '\'; none, the current folder, when there is no
  // separator) followed by the file name cut at its first ".qrn".
  void SetFileNames(const std::string& projectPath);

  // Reads _space.dat. unitWeightRatio is indexed by input layer (unit
  // weight / 62.4); nInputLayers bounds the node layers; skipLast = 1 drops
  // the closing line of each sub-period block (last input layer is bedrock).
  void ReadSpaceFile(const double* unitWeightRatio, int nInputLayers, int skipLast);

  // Reads _fatigue.dat; asphaltNodes is the number of nodes of type Asphalt.
  // Needs ReadSpaceFile and the node types (nodeLayerType) first.
  void ReadFatigueFile(int asphaltNodes);

  // Reads .tst when it exists; a missing file leaves the statistics zero.
  // True when the file was read.
  bool ReadTstFile();

  const std::string& spaceFileName() const { return spaceName_; }
  const std::string& fatigueFileName() const { return fatigueName_; }
  const std::string& tstFileName() const { return tstName_; }
  // Line of _space.dat that holds the period count (for messages).
  int periodCountLine() const { return periodCountLine_; }
  // Line of _space.dat that holds node k's row of sub-period record r; k =
  // nodeCount is the block's closing line (for messages).
  int nodeRowLine(int r, int k) const { return nodeRowsLine_[r] + k; }
  // Whether the closing line of each block filled the two node slots after
  // the last node (it is dropped when the last layer is bedrock).
  bool closingValuesStored() const { return closingValuesStored_; }

  // Half-month statistics of .tst: [0 mean, 1 standard deviation]
  // [0 days 1-15, 1 from day 16][value 0 or 1][month index from 0]. The
  // values are sign-reversed and divided by 1,000,000.
  double TstStatistics[2][2][2][kTstMonths] = {};
  int subPeriodCount[kPeriodSlots] = {};  // sub-periods of period p = 1, 2, ...
  int nodeCount = 0;
  int periodCount = 0;
  int subPeriodTotal = 0;
  double meanAnnualAirTemperature = 0.0;  // deg F
  double nodeThickness[kNodeSlots] = {};  // in
  int nodeLayerType[kNodeSlots] = {};     // set by start-up from the node's input layer
  int nodeLayer[kNodeSlots] = {};         // input layer 1..N
  int layerNodeCount[kInputLayerSlots] = {};
  SubPeriodRecord records[kSubPeriodRecordSlots];  // by running sub-period number r = 1, 2, ...

 private:
  std::string spaceName_;
  std::string fatigueName_;
  std::string tstName_;
  int periodCountLine_ = 0;
  int nodeRowsLine_[kSubPeriodRecordSlots] = {};  // line of node 0's row of record r
  bool closingValuesStored_ = false;
};

}  // namespace velmo
