// Result files of the thermal cracking model stage. A file is written whole
// under a temporary name beside it and then renamed over the old one, so a
// failed write never leaves a half-written result; the old file stays until
// the new one is complete.
#pragma once

#include <string>

namespace master {

// Writes `text` to `path` ('/' or '\' separators). Throws
// platform::RunError(Io) naming the path when it cannot be written.
void WriteResultFile(const std::string& path, const std::string& text);

}  // namespace master
