// Reader for the thermal cracking model's text inputs (`DATA.IN`, the hourly
// temperature file, `COMPLY.IN`), record by record as a Fortran program reads
// them:
//  - a text record takes the whole line (CR of a CRLF end dropped);
//  - a free-format read takes the values it needs from the next records,
//    separated by blanks, tabs or commas (a run of them is one separator),
//    continuing onto following records when one holds too few, and drops the
//    rest of its last record. A value may be quoted ('..' or ".."); an
//    unquoted value ends only at a separator, so a label such as
//    2004/01/15/07 is one value.
// Every failure (missing file, end of file, a value that is not a number)
// throws platform::RunError(InputRefused) with the file and line.
#pragma once

#include <string>
#include <vector>

namespace master {

class FreeFormatReader {
 public:
  // Reads the whole file; refuses a missing or unreadable one.
  explicit FreeFormatReader(const std::string& path);

  const std::string& path() const { return path_; }
  // Line number (1-based) of the last record read, 0 before the first.
  int line() const { return next_; }
  bool AtEnd() const { return next_ >= static_cast<int>(lines_.size()); }

  // The next record as text; `what` names it in the error at end of file.
  std::string ReadRecord(const std::string& what);
  void SkipRecord(const std::string& what) { ReadRecord(what); }

  // One free-format read of `count` values.
  std::vector<std::string> ReadValues(int count, const std::string& what);

  // Numbers of a free-format read: Fortran real (1, 1., .5, 1e3, 1.5D-3) and
  // integer syntax; anything else is refused.
  float ToFloat(const std::string& value, const std::string& what) const;
  double ToDouble(const std::string& value, const std::string& what) const;
  int ToInt(const std::string& value, const std::string& what) const;

  [[noreturn]] void Refuse(const std::string& what) const;

 private:
  std::string path_;
  std::vector<std::string> lines_;
  int next_ = 0;
};

// Splits one record into its free-format values.
std::vector<std::string> SplitFreeFormat(const std::string& record);

}  // namespace master
