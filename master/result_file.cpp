#include "master/result_file.h"

#include <cstdio>
#include <fstream>

#include "platform/paths.h"
#include "platform/run_error.h"

namespace master {

void WriteResultFile(const std::string& path, const std::string& text) {
  const std::string native = platform::NativePath(path);
  const std::string partial = native + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::remove(partial.c_str());
      throw platform::RunError(platform::ErrorKind::Io, path, 0, "cannot write the file");
    }
  }
  if (std::rename(partial.c_str(), native.c_str()) != 0) {
    std::remove(partial.c_str());
    throw platform::RunError(platform::ErrorKind::Io, path, 0, "cannot write the file");
  }
}

}  // namespace master
