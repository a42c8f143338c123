#include "driver/comma_lines.h"

#include "platform/fields.h"
#include "platform/run_error.h"

namespace velmo {

CommaLines::CommaLines(const std::string& path) {
  if (!reader_.Open(path, kLineLimit)) platform::RefuseInput(path, 0, "cannot be opened");
}

bool CommaLines::NextRaw(std::string& line) {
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

void CommaLines::Refuse(const std::string& what) const {
  platform::RefuseInput(name(), lineNumber_, what);
}

}  // namespace velmo
