/*
 * Wraps a platform::TextReader opened with a 1024-character line limit and keeps the fields of the
 * line Next read last. Number, Int and the refusals all refer to that line. NextRaw returns false
 * at the end of the file, while Skip and Next refuse there. Int goes through Number, so a
 * whole-number field is first checked as numeric and plausible.
 */
#include "driver/comma_lines.h"

#include <cmath>

#include "driver/input_bounds.h"
#include "platform/fields.h"
#include "platform/run_error.h"
#include "platform/text_reader.h"

namespace velmo {

CommaLines::CommaLines(const std::string& path) {
  if (!reader_.Open(path, kLineLimit)) platform::RefuseInput(path, 0, "cannot be opened");
}

bool CommaLines::NextRaw(std::string& line) {
  // The reader's counter is taken before the read, and lineNumber_ changes only when a line was
  // actually read.
  const int at = reader_.line();
  if (!reader_.ReadLine(line)) return false;
  lineNumber_ = at;
  return true;
}

void CommaLines::Skip(const char* what) {
  std::string ignored;
  if (!NextRaw(ignored)) {
    platform::RefuseInput(name(), reader_.line(),
                          std::string("unexpected end of file, ") + what + " was expected");
  }
}

const std::vector<std::string>& CommaLines::Next(int minFields, const char* what) {
  std::string line;
  if (!NextRaw(line)) {
    platform::RefuseInput(name(), reader_.line(),
                          std::string("unexpected end of file, ") + what + " was expected");
  }
  fields_ = platform::SplitCommas(line);
  if (static_cast<int>(fields_.size()) < minFields) {
    Refuse(what + std::string(" needs ") + std::to_string(minFields) + " comma-separated fields, " +
           std::to_string(fields_.size()) + " found");
  }
  return fields_;
}

double CommaLines::Number(std::size_t index, const char* what) const {
  double value = 0.0;
  // An index past the line's last field is refused like text, quoting an empty value.
  if (index >= fields_.size() || !platform::ParseNumberField(fields_[index], value)) {
    RefuseField(index, std::string(what) + " must be a number, not \"" +
                           (index < fields_.size() ? fields_[index] : std::string()) + "\"");
  }
  if (!platform::IsPlausibleMagnitude(value)) {
    RefuseField(index, std::string(what) + " " + fields_[index] + " is beyond " +
                           MagnitudeLimitText());
  }
  return value;
}

int CommaLines::Int(std::size_t index, const char* what) const {
  const double value = Number(index, what);
  // A fraction such as 12.5 is refused while 12.0 passes; the 1e9 limit keeps the value within int
  // range before the cast.
  if (value != std::trunc(value) || std::fabs(value) > 1.0e9) {
    RefuseField(index, std::string(what) + " must be a whole number, not " + fields_[index]);
  }
  return static_cast<int>(value);
}

void CommaLines::Refuse(const std::string& what) const {
  platform::RefuseInput(name(), lineNumber_, what);
}

void CommaLines::RefuseField(std::size_t index, const std::string& what) const {
  Refuse("field " + std::to_string(index + 1) + ": " + what);
}

}  // namespace velmo
