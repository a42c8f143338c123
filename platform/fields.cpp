/*
 * Splits a line into fields by skipping each run of separators, then taking the text up to the
 * next separator, so no field is ever empty.
 */
#include "platform/fields.h"

namespace platform {

std::vector<std::string> SplitRuns(std::string_view line, char separator) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == separator) ++i;
    if (i >= line.size()) break;
    std::size_t end = line.find(separator, i);
    if (end == std::string_view::npos) end = line.size();
    fields.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

}  // namespace platform
