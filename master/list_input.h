// Record-by-record reading of the thermal cracking program's text inputs, the
// way Fortran reads them: fixed-format records (a text field of fixed width,
// fixed columns with implied decimals) and list-directed ("free format")
// reads that take values separated by blanks or commas, continue onto the
// next record when one holds too few and drop the rest of their last record.
//
// Line ends may be LF or CRLF (the CR is dropped); a UTF-8 byte-order mark at
// the start of a file is skipped. Every failure (missing file, end of file, a
// value that is no number, a number that is not finite or beyond
// platform::kLargestInputMagnitude) throws platform::RunError (InputRefused)
// naming the file and the line.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_reader.h"

namespace master {

class RecordReader {
 public:
  // Opens an existing file; `path` is used as given (callers pass NativePath).
  explicit RecordReader(const std::string& path);

  // The next record (without its line end); throws at end of file.
  std::string ReadRecord();
  // A read with no values: passes over one record.
  void SkipRecord() { ReadRecord(); }
  // List-directed read of `count` values. An empty item between two commas
  // (a null value) and every item after a '/' come back as std::nullopt:
  // the caller leaves its variable unchanged. Quoted texts ('...' or "...")
  // may hold blanks, commas and slashes; a doubled quote stands for one.
  std::vector<std::optional<std::string>> ReadValues(int count);
  // A row of a table: the `count` values of the next record that holds
  // anything (blank records are passed over), read as ReadValues reads them
  // but from that one record. Refuses a record that holds fewer values
  // without a '/' ("<what> holds 3 of its 4 values"), and the end of the
  // file ("the file ends before <what>").
  std::vector<std::optional<std::string>> ReadRow(int count, const std::string& what);
  // The next record into `record`; false at the end of the file.
  bool ReadRecordIfAny(std::string& record);

  int line() const { return line_; }  // number of the last record read
  const std::string& path() const { return path_; }

  [[noreturn]] void Refuse(const std::string& what) const;

 private:
  // Items of `record` from its start until `values` holds `count`; true
  // when a '/' ended the read. `valueSinceComma` carries over between the
  // records of one read (a comma with no value since the last is a null).
  // A number split by a decimal comma is refused (RefuseDecimalComma).
  bool ParseItems(const std::string& record, int count, std::vector<std::optional<std::string>>& values,
                  bool& valueSinceComma) const;

  std::ifstream in_;
  std::string path_;
  int line_ = 0;
};

// Where a value stands in its record: characters [begin, end).
struct ItemSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A decimal comma ("6,5" for 6.5) reads as two values, 6 and 5: the first
// takes the place of the number and the second takes the next value's place
// or is dropped with the rest of the record. Refuses, at the reader's line,
// a comma with an integer directly before it and a number directly after it
// that joins one of the `values` the read took to the next item, when the
// record also separates its values by blanks alone or holds a number past
// the values taken (the item that starts at or after `restFrom`). A record
// that separates all its values by commas ("450,1.25E-05") is accepted.
void RefuseDecimalComma(std::string_view record, const std::vector<ItemSpan>& values, std::size_t restFrom,
                        const RecordReader& from);

// Conversions of a list-directed item; a null item leaves the target as it is.
// A real that is not finite or beyond platform::kLargestInputMagnitude is
// refused. `what` names the value in the message ("the test duration").
void AssignInteger(const std::optional<std::string>& item, int& target, const RecordReader& from,
                   const std::string& what = "");
void AssignReal(const std::optional<std::string>& item, double& target, const RecordReader& from,
                const std::string& what = "");
void AssignReal(const std::optional<std::string>& item, float& target, const RecordReader& from,
                const std::string& what = "");
void AssignText(const std::optional<std::string>& item, std::string& target);

// Refuses, at the reader's line, a value that is not finite or lies beyond
// platform::kLargestInputMagnitude; `text` is the value as the file writes it.
void RefuseImplausibleMagnitude(double value, const std::string& text, const RecordReader& from,
                                const std::string& what = "");

// Width of a name field (a mixture or a file name) in the fixed-format
// records: the program's names are twelve-character variables, a longer
// entry is cut there.
inline constexpr int kNameFieldWidth = 12;

// Characters `column` .. `column + width - 1` (1-based) of a record padded
// with blanks, as a fixed-format A or F field sees them.
std::string FixedField(std::string_view record, int column, int width);

// A fixed-format real field (Fw.d input): blanks count for nothing, a value
// written without a decimal point gets `impliedDecimals` implied decimals
// ("205" with one reads 20.5), an all-blank field reads 0. Exponents E, D or
// a bare sign ("1.5E2", "1.5D2", "1.5+2") are taken. False when the field is
// no number.
bool ParseFixedReal(std::string_view field, int impliedDecimals, double& value);
bool ParseFixedReal(std::string_view field, int impliedDecimals, float& value);

// A number as list-directed input takes it: integer (optional sign, digits)
// or real (as above, no implied decimals). False when it is no number.
bool ParseListInteger(std::string_view text, int& value);
bool ParseListReal(std::string_view text, double& value);
bool ParseListReal(std::string_view text, float& value);

}  // namespace master
