#include "platform/run_error.h"

namespace platform {

std::string RunError::Describe() const {
  std::string text;
  if (!file_.empty()) text += file_ + ": ";
  if (line_ > 0) text += "line " + std::to_string(line_) + ": ";
  text += what();
  return text;
}

void RefuseInput(const std::string& file, int line, const std::string& what) {
  throw RunError(ErrorKind::InputRefused, file, line, what);
}

}  // namespace platform
