// Line-by-line reading of the comma-separated climate and traffic files:
// each line is split at commas (a run of commas is one separator, so an
// empty field vanishes and the fields after it move left).
//
// A line that is missing, or that holds fewer fields than the caller needs,
// is refused (platform::RunError InputRefused naming file and line): a
// missing field has nothing to convert. A field the caller takes as a
// number must begin with one (blanks around it and a unit after a blank
// allowed, "120 psi"): text, a blank field, "nan", "inf", a number run into
// letters or a magnitude beyond any project value is refused naming file,
// line and field, never read as 0.
#pragma once

#include <string>
#include <vector>

#include "platform/text_reader.h"

namespace velmo {

class CommaLines {
 public:
  // Lines of up to 1024 characters.
  static constexpr int kLineLimit = 1024;

  // Opens the file; refuses one that does not exist or cannot be read.
  explicit CommaLines(const std::string& path);

  // The next line split into fields; refuses a missing line or one of fewer
  // than minFields fields. what names the line in the message.
  const std::vector<std::string>& Next(int minFields, const char* what);
  // Discards the next line; refuses a missing one.
  void Skip(const char* what);
  // The next line whole (CR stripped); false at the end of the file.
  bool NextRaw(std::string& line);

  // Field `index` (from 0) of the line read last by Next, as a number or a
  // whole number ("12" or "12.0"); what names the value in the message.
  double Number(std::size_t index, const char* what) const;
  int Int(std::size_t index, const char* what) const;

  // Line number (1-based) of the line read last.
  int lineNumber() const { return lineNumber_; }
  const std::string& name() const { return reader_.name(); }

  // Refuses the current line with a reason.
  [[noreturn]] void Refuse(const std::string& what) const;
  // Refuses field `index` of the current line with a reason.
  [[noreturn]] void RefuseField(std::size_t index, const std::string& what) const;

 private:
  platform::TextReader reader_;
  std::vector<std::string> fields_;
  int lineNumber_ = 0;
};

}  // namespace velmo
