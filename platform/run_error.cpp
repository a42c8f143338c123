#include "platform/run_error.h"

namespace platform {

std::string RunError::Describe() const {
  std::string text;
  if (!file_.empty()) text.append(file_).append(": ");
  if (line_ > 0) text.append("line ").append(std::to_string(line_)).append(": ");
  text.append(what());
  return text;
}

void RefuseInput(const std::string& file, int line, const std::string& what) {
  throw RunError(ErrorKind::InputRefused, file, line, what);
}

}  // namespace platform
