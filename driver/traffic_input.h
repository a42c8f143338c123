// Traffic of a project, in one of two modes.
//
// Mode 0, processed traffic: five comma-separated files beside the project,
// <stem>_GeneralOutput.csv (design life in years, tire pressure, spacings,
// wander) and one file per axle type with, for each month of the design
// life, the daily number of axles in each load bin. A month row begins
// with its month number (1, 2, ...) and its calendar month (1..12), each one
// more than on the row above (12 is followed by 1); a row out of that order
// is refused. Counts are stored per month (daily x 30.5); bin loads are the
// constant tables below, kN x 224.8.
//
// Mode 1, one load group: a whitespace-separated text file named in the
// project file, with its own tire layout, a first-month count growing
// yearly, the dates of the analysis period and the analysis locations.
//
// Lengths in inches, loads in lbf, pressures in psi. The readers refuse
// (platform::RunError InputRefused, naming file and line) a missing file,
// missing lines or fields, negative counts, a pressure or load not above 0,
// and anything that would overflow the fixed tables.
#pragma once

#include <string>

#include "records/traffic_records.h"

namespace velmo {

inline constexpr double kKnToLbf = 224.8;
// A month of traffic: the daily axle counts of a month's row times this.
inline constexpr double kTrafficDaysPerMonth = 30.5;
inline constexpr int kMaxLoadGroupPositions = 5;
inline constexpr int kMaxLoadGroupAxles = 5;
inline constexpr int kMaxLoadGroupLayerValues = 9;

// Bins, tires and axles per AxleType in mode 0.
inline constexpr int kBinCount[kAxleTypes] = {39, 39, 31, 31};
inline constexpr int kTireCount[kAxleTypes] = {4, 8, 12, 16};
inline constexpr int kAxleCount[kAxleTypes] = {1, 2, 3, 4};

// Bin loads of mode 0, kN, by bin from 0; used exactly as listed.
inline constexpr double kSingleAxleBinLoadsKn[39] = {
    6.65,   15.55,  20.0,   24.45,  28.9,   33.35,  37.8,   42.25,  46.7,   51.15,
    55.6,   60.05,  64.5,   68.95,  73.4,   77.85,  82.3,   86.75,  91.2,   95.65,
    100.1,  104.55, 109.0,  113.45, 117.9,  122.35, 126.8,  131.2,  135.65, 140.1,
    144.55, 149.0,  153.45, 157.9,  162.35, 166.8,  171.25, 175.7,  180.15};
inline constexpr double kTandemAxleBinLoadsKn[39] = {
    13.35,  31.15,  40.05,  48.95,  57.85,  66.75,  75.65,  84.55,  93.45,  102.35,
    111.25, 120.15, 129.0,  137.85, 146.75, 155.65, 164.55, 173.45, 182.35, 191.25,
    200.15, 209.05, 217.95, 226.85, 235.75, 244.65, 253.55, 262.45, 271.35, 280.25,
    289.15, 298.05, 306.95, 315.85, 324.75, 333.65, 342.55, 351.45, 360.35};
// Tridem and quad groups share one table.
inline constexpr double kTridemQuadBinLoadsKn[31] = {
    26.7,   60.05,  73.4,   86.75,  100.1,  113.45, 126.75, 140.1,  153.45, 166.8, 180.15,
    193.5,  206.85, 220.2,  233.55, 246.85, 260.2,  273.55, 286.9,  300.25, 313.55, 326.9,
    340.3,  353.65, 367.0,  380.35, 393.65, 407.0,  420.35, 433.7,  447.05};

// Bin load table of an axle type (kN).
const double* BinLoadsKn(int axleType);

class Traffic_Input {
 public:
  Traffic_Input() = default;
  virtual ~Traffic_Input() = default;
  Traffic_Input(const Traffic_Input&) = delete;
  Traffic_Input& operator=(const Traffic_Input&) = delete;

  // Names the five files of mode 0: the project path cut at its first
  // ".qrn" (empty when it holds none) followed by the fixed suffixes.
  void SetFileNames(const std::string& projectPath);

  // Mode 0: the general file and the four axle-load files.
  void ReadProcessedTraffic();

  // Mode 1: the load-group file, opened by the name the project file gives
  // ('/' or '\' separators; a relative name is taken from the current folder).
  void ReadTrafficFile(const std::string& name);

  const std::string& generalFileName() const { return names_[0]; }
  // 0 single .. 3 quad.
  const std::string& axleFileName(int axleType) const { return names_[1 + axleType]; }

  TrafficSummary summary;
  WheelLayout wheelLayout;    // mode 1: block 0 holds the tires of the file
  EvalPointSet evalPointSet;  // mode 1: the evaluation points of the file
  // Repetitions in month row j (0 = first month) of bin b of axle type t.
  double axleLoadCounts[kAxleTypes][kMaxTrafficMonths][kMaxLoadBins] = {};
  double trafficGrowth = 0.0;  // mode 1: percent per year
  int trafficStartYear = 0;    // mode 1
  int trafficStartMonth = 0;   // mode 1
  float trafficMonths = 0.0f;  // mode 1: months from the first to the second date, both included

 private:
  std::string names_[5];
};

}  // namespace velmo
