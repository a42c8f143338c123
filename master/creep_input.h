// Entry data of the thermal cracking program: the parameter file
// INPUTMC.PRM, the run folder, the warning log and the creep test data.
//
// Units: creep times in seconds, compliances in 1/psi, temperatures in
// degrees Celsius. Readers parse the files as they are laid out and throw
// platform::RunError (InputRefused) on a malformed record; ValidateParameters
// and ValidateCreepTest refuse what parses but cannot be analysed.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <string_view>

namespace master {

// Loading times, s, at which a creep test is read; the first N belong to a
// test (7 end at 100 s, 10 at 1000 s).
inline constexpr std::array<float, 10> kStandardCreepTimes{1.0f,   2.0f,   5.0f,   10.0f,  20.0f,
                                                           50.0f,  100.0f, 200.0f, 500.0f, 1000.0f};

// File names of the run, each opened as prefix + name.
inline constexpr const char* kParameterFileName = "INPUTMC.PRM";
inline constexpr const char* kComplianceFileName = "COMPLY.IN";
inline constexpr const char* kWarningLogName = "MASTER~WARNING.LOG";
// The line of INPUTMC.PRM that names the creep data file.
inline constexpr int kDataFileNameLine = 6;

// The folder of the run. `text` is the data path (250 characters) followed
// by ten blanks; the prefix is `text` up to its first run of ten blanks. No
// separator is added between prefix and file name: a data path written
// without its final separator glues the names onto the folder's name.
struct RunFolder {
  std::string text;       // 260 characters
  int prefixLength = 0;   // 0: files in the current folder

  std::string prefix() const { return text.substr(0, static_cast<std::size_t>(prefixLength)); }
  // prefix + name with the name's trailing blanks dropped, '\' read as '/'.
  std::string PathOf(std::string_view name) const;
};

// Position of the first run of ten blanks, minus 1; 0 when there is none
// before the end or it starts at the first character.
int PrefixLength(std::string_view folderText);
RunFolder MakeRunFolder(std::string_view dataPath);

// INPUTMC.PRM, record by record.
struct ParameterRecord {
  std::string title;        // 100 characters, no result depends on it
  int testDuration = 0;     // s: 100 or 1000
  std::string dataPath;     // 250 characters, blank-padded
  int analysisLevel = 0;    // 1: three temperatures; 2: one column
  std::string mixtureName;  // 12 characters
  std::array<float, 3> temperatures{};  // C, in the order of the compliance columns
  std::string dataFileName; // 12 characters, blank-padded

  int pointCount() const { return testDuration == 100 ? 7 : 10; }  // N
};

// Reads INPUTMC.PRM; refuses a malformed record and a test temperature that
// is not finite, beyond platform::kLargestInputMagnitude or below absolute
// zero.
ParameterRecord ReadParameterFile(const std::string& path);

// One text record of the warning log MASTER~WARNING.LOG: created (or
// emptied) when opened, each record written and flushed at once so that the
// log is complete when the run stops.
class WarningLog {
 public:
  explicit WarningLog(std::string path);  // throws RunError (Io) when it cannot be created
  void Write(const std::string& record);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ofstream out_;
};

// Refuses, by RunError (InputRefused, file `path`), a parameter record that
// parses but cannot be analysed: an analysis level other than 1 or 2, test
// temperatures that are not strictly ascending, file names with control
// characters. The test duration is CheckTestDuration's.
void ValidateParameters(const ParameterRecord& record, const std::string& path);

// Refuses a test duration other than 100 or 1000 s after writing its
// message "ERROR IN INPUTMC.PRM --- TESTDUR MUST BE EITHER 100  OR 1000" to
// the warning log of the run folder: call it once the names of the run's
// outputs are known to be sound, as it creates that log.
void CheckTestDuration(const ParameterRecord& record, const std::string& path);

// Creep data block: slot (j - 1) N + i (0-based: (j - 1) N + i - 1) holds time
// and compliance of row i at temperature j; at level 2 only the first N.
struct CreepDataBlock {
  std::array<double, 30> times{};        // s
  std::array<double, 30> compliances{};  // 1/psi
};

// The creep test as the master curve receives it.
struct CreepTest {
  int pointCount = 0;   // N: 7 or 10
  int analysisLevel = 0;
  // Compliances rounded to single precision, one column per temperature
  // (columns 2 and 3 stay 0 at level 2); 0 or less marks a missing point.
  std::array<std::array<float, 10>, 3> compliances{};
  CreepDataBlock block;
  std::array<int, 10> rowLines{};  // line of the data file where row i ends
};

// GETDATA: skips the 14 header records of the creep data file, then reads N
// rows of (time, compliance at temperature 1, 2, 3) at level 1 or (time,
// compliance) at other levels, in free format, each row on a line of its own
// (blank lines between rows are passed over). Refuses a short row at its
// line and a number that is not finite or beyond
// platform::kLargestInputMagnitude.
CreepTest GETDATA(const std::string& path, int pointCount, int analysisLevel);

// Refuses (InputRefused, file `path`) a test that cannot be analysed: a
// non-positive time, times that do not increase from row to row,
// a compliance that overflows single precision, fewer
// than 3 positive compliances at a temperature of level 1. At level 2 a
// compliance at 100 s of 0 or less is refused after its message has been
// written to a new warning log at `warningLogPath`; no other case creates a
// file, so the checks go before anything of the run is created or removed.
void ValidateCreepTest(const CreepTest& test, const std::string& path, const std::string& warningLogPath);

}  // namespace master
