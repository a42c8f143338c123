// Splitting of comma-separated lines and date lines. A run of separators
// counts as one, and separators at either end produce no empty field, so
// "a,,b," gives {"a", "b"}: the files were written for a splitter of that kind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::string> SplitRuns(std::string_view line, char separator);
inline std::vector<std::string> SplitCommas(std::string_view line) { return SplitRuns(line, ','); }

}  // namespace platform
