/*
 * Reads and checks the entry data of a run: ReadParameterFile takes INPUTMC.PRM record by record
 * through a RecordReader, ValidateParameters and CheckTestDuration refuse values that parse but
 * cannot be analysed, and GETDATA reads the creep rows that ValidateCreepTest then checks.
 * MakeRunFolder turns the record's data path into the prefix that PathOf puts before file names,
 * which is how CheckTestDuration finds where to create the warning log. The only file these
 * functions create is a WarningLog, written just before a refusal in CheckTestDuration and in the
 * level-2 case of ValidateCreepTest.
 */
#include "master/creep_input.h"

#include <cmath>
#include <limits>

#include "master/list_input.h"
#include "platform/fortran_format.h"
#include "platform/paths.h"
#include "platform/run_error.h"

namespace master {

namespace {

// Width of the title and data path fields; MakeRunFolder adds ten blanks to it, giving the 260
// characters of RunFolder::text.
constexpr int kDataPathWidth = 250;
// Records before the first data row of the creep file, skipped unread by GETDATA.
constexpr int kHeaderRecords = 14;
constexpr float kAbsoluteZeroC = -273.15f;

// Drops trailing blanks only; leading blanks stay, so a name indented in its field keeps them in
// the path.
std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

// True for any byte below 0x20 and for 0x7f; the cast to unsigned char keeps bytes of 0x80 and
// above from reading as negative, so they pass.
bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

}  // namespace

// Example: prefix "D:\RUN\" and name "COMPLY.IN   " give "D:\RUN\COMPLY.IN", which is then handed
// to platform::NativePath.
std::string RunFolder::PathOf(std::string_view name) const {
  return platform::NativePath(prefix() + TrimRight(name));
}

// The result is the 0-based index where the run begins, that is the count of characters before it:
// 7 for "D:\RUN\" followed by blanks. A text with no such run gives 0, the same as one that is
// blank from its first character.
int PrefixLength(std::string_view folderText) {
  const auto at = folderText.find(std::string(10, ' '));
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(at);  // 1-based position minus 1
}

RunFolder MakeRunFolder(std::string_view dataPath) {
  RunFolder folder;
  // FixedField pads or cuts the path to 250 characters, so the ten added blanks always make a run:
  // a path filling all 250 gives prefix length 250, a blank path gives 0. A path with ten blanks
  // inside it is cut at the first of them.
  folder.text = FixedField(dataPath, 1, kDataPathWidth) + std::string(10, ' ');
  folder.prefixLength = PrefixLength(folder.text);
  return folder;
}

ParameterRecord ReadParameterFile(const std::string& path) {
  RecordReader reader(path);
  ParameterRecord record;
  // A 100-character variable read through a 250-character field keeps the
  // field's last 100 characters.
  record.title = FixedField(reader.ReadRecord(), 1, kDataPathWidth).substr(kDataPathWidth - 100);
  // The duration is a one-value list read; a null item leaves it 0, which CheckTestDuration then
  // refuses.
  AssignInteger(reader.ReadValues(1)[0], record.testDuration, reader, "the test duration");
  record.dataPath = FixedField(reader.ReadRecord(), 1, kDataPathWidth);
  AssignInteger(reader.ReadValues(1)[0], record.analysisLevel, reader, "the analysis level");

  // The fourth record holds the mixture name in its first kNameFieldWidth columns and the three
  // temperatures in five-column fields.
  const std::string temperatures = reader.ReadRecord();
  record.mixtureName = FixedField(temperatures, 1, kNameFieldWidth);
  const int columns[3] = {14, 20, 26};
  for (int k = 0; k < 3; ++k) {
    const std::string field = FixedField(temperatures, columns[k], 5);
    const std::string name = "temperature " + std::to_string(k + 1) + " in columns " + std::to_string(columns[k]) +
                             "-" + std::to_string(columns[k] + 4);
    float& temperature = record.temperatures[static_cast<std::size_t>(k)];
    // One implied decimal applies only without a written point: "  -20" reads as -2.0 and "-20.0"
    // as -20.0; a blank field reads as 0.
    if (!ParseFixedReal(field, 1, temperature)) reader.Refuse(name + " is no number: \"" + field + "\"");
    // The refusal quotes the field without its trailing blanks.
    RefuseImplausibleMagnitude(temperature, TrimRight(field), reader, name);
    if (temperature < kAbsoluteZeroC) reader.Refuse(name + " lies below absolute zero (-273.15 C)");
  }
  record.dataFileName = FixedField(reader.ReadRecord(), 1, kNameFieldWidth);
  return record;
}

// Opened binary so each '\n' lands as written, and truncated so a log left by an earlier run does
// not survive.
WarningLog::WarningLog(std::string path) : path_(std::move(path)), out_(path_, std::ios::binary | std::ios::trunc) {
  if (!out_) throw platform::RunError(platform::ErrorKind::Io, path_, 0, "cannot create the warning log");
}

void WarningLog::Write(const std::string& record) {
  out_ << record << '\n';
  // Flushed and checked per record, so a failed write surfaces as an Io error before the refusal
  // that follows the write.
  out_.flush();
  if (!out_) throw platform::RunError(platform::ErrorKind::Io, path_, 0, "cannot write the warning log");
}

void ValidateParameters(const ParameterRecord& record, const std::string& path) {
  if (HasControlCharacter(record.dataPath)) {
    platform::RefuseInput(path, 3, "the data path holds a control character");
  }
  if (record.analysisLevel != 1 && record.analysisLevel != 2) {
    platform::RefuseInput(path, 4, "the analysis level must be 1 or 2, not " + std::to_string(record.analysisLevel));
  }
  // The shift-factor table of the relaxation modulus takes its temperatures
  // from here, ascending (at every level).
  for (std::size_t k = 1; k < record.temperatures.size(); ++k) {
    // Written as !(a > b) so that equal neighbours and a NaN both fail; -10, 4, 4 is refused at
    // the third temperature.
    if (!(record.temperatures[k] > record.temperatures[k - 1])) {
      platform::RefuseInput(path, 5, "the three test temperatures (columns 14-18, 20-24, 26-30) "
                                     "must be strictly ascending");
    }
  }
  if (HasControlCharacter(record.dataFileName)) {
    platform::RefuseInput(path, kDataFileNameLine, "the data file name holds a control character");
  }
  // A name of blanks only would make PathOf return the bare folder prefix.
  if (TrimRight(record.dataFileName).empty()) platform::RefuseInput(path, kDataFileNameLine, "the data file name is blank");
}

void CheckTestDuration(const ParameterRecord& record, const std::string& path) {
  // Any other value, including 0 from a null item, goes on to create the log.
  if (record.testDuration == 100 || record.testDuration == 1000) return;
  // The log goes into the folder the data path names, and the message is written before the
  // refusal throws so it is on disk when the run stops.
  WarningLog log(MakeRunFolder(record.dataPath).PathOf(kWarningLogName));
  log.Write(platform::ListDirected("ERROR IN INPUTMC.PRM --- TESTDUR MUST BE EITHER 100  OR 1000"));
  platform::RefuseInput(path, 2, "the test duration must be 100 or 1000 s, not " + std::to_string(record.testDuration));
}

CreepTest GETDATA(const std::string& path, int pointCount, int analysisLevel) {
  RecordReader reader(path);
  CreepTest test;
  test.pointCount = pointCount;
  test.analysisLevel = analysisLevel;
  for (int k = 0; k < kHeaderRecords; ++k) reader.SkipRecord();

  // Level 1 reads three compliance columns and every other level one, matching the row width
  // ReadRow demands below.
  const int columns = analysisLevel == 1 ? 3 : 1;
  // The variables of the read keep their values between rows: a null value
  // repeats the row before.
  double time = 0.0;
  double compliance[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < pointCount; ++i) {
    // One row a line: a row short of a value would otherwise take the next
    // row's time for its last compliance.
    const auto values = reader.ReadRow(1 + columns, "row " + std::to_string(i + 1) + " of " + std::to_string(pointCount) +
                                                        (columns == 3 ? " (time and 3 compliances)" : " (time and compliance)"));
    // Kept per row so ValidateCreepTest can refuse a value at the line it was read from, after
    // blank lines have been passed over.
    test.rowLines[static_cast<std::size_t>(i)] = reader.line();
    AssignReal(values[0], time, reader, "the time");
    for (int j = 0; j < columns; ++j) {
      AssignReal(values[static_cast<std::size_t>(1 + j)], compliance[j], reader,
                 "compliance " + std::to_string(j + 1));
    }
    for (int j = 0; j < columns; ++j) {
      // Slot j*N+i: with N = 7, row 3 (i = 2) of temperature 2 (j = 1) lands in slot 9. The time
      // is copied into every column's slots, so at level 1 times[2], times[9] and times[16] are
      // equal. pointCount must be at most 10, the size of rowLines and of each compliance column,
      // as ParameterRecord::pointCount gives.
      const std::size_t slot = static_cast<std::size_t>(j * pointCount + i);
      test.block.times[slot] = time;
      test.block.compliances[slot] = compliance[j];
      // This float copy is what ValidateCreepTest checks for overflow: a double that fits can
      // still become infinity here.
      test.compliances[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = static_cast<float>(compliance[j]);
    }
  }
  return test;
}

void ValidateCreepTest(const CreepTest& test, const std::string& path, const std::string& warningLogPath) {
  const int columns = test.analysisLevel == 1 ? 3 : 1;
  for (int i = 0; i < test.pointCount; ++i) {
    // Only the first N slots are read; they are column 1's copies, and the other columns hold the
    // same times.
    const double time = test.block.times[static_cast<std::size_t>(i)];
    // !(time > 0.0) also catches a NaN.
    if (!(time > 0.0) || !std::isfinite(time)) {
      platform::RefuseInput(path, test.rowLines[static_cast<std::size_t>(i)], "the time must be positive");
    }
    // Row i is the reading at the i-th standard creep time, and the
    // quadratic regression of level 1 reads these times: they increase row
    // after row at every level (a repeated or missing row shifts them).
    if (i > 0 && !(time > test.block.times[static_cast<std::size_t>(i - 1)])) {
      platform::RefuseInput(path, test.rowLines[static_cast<std::size_t>(i)],
                            "the times must increase from row to row");
    }
    for (int j = 0; j < columns; ++j) {
      if (!std::isfinite(test.compliances[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)])) {
        platform::RefuseInput(path, test.rowLines[static_cast<std::size_t>(i)],
                              "compliance " + std::to_string(j + 1) + " is out of the single-precision range");
      }
    }
  }
  if (test.analysisLevel == 1) {
    for (int j = 0; j < 3; ++j) {
      int valid = 0;
      for (int i = 0; i < test.pointCount; ++i) {
        if (test.compliances[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] > 0.0f) ++valid;
      }
      if (valid < 3) {
        platform::RefuseInput(path, 0, "temperature " + std::to_string(j + 1) + " has " + std::to_string(valid) +
                                           " positive compliances; a curve needs at least 3");
      }
    }
  } else if (!(test.compliances[0][6] > 0.0f)) {
    // The log is created only here, so a test refused by any earlier check leaves no file behind.
    WarningLog log(warningLogPath);
    log.Write(platform::ListDirected("ERROR: COMPLIANCE AT 100 SEC MUST BE POSITIVE AT ANALYSIS LEVEL 2. ",
                                     "PROGRAM TERMINATING"));
    platform::RefuseInput(path, test.rowLines[6], "the compliance at 100 s must be positive at analysis level 2");
  }
}

}  // namespace master
