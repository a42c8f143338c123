// Small helpers of the climate and traffic input tests: a fresh folder per
// test and whole files written into it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace input_files {

namespace fs = std::filesystem;

inline fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("velmo_inputs_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string SampleDir(const std::string& name) {
  return std::string(SOURCE_ROOT) + "/examples/" + name + "/";
}

}  // namespace input_files
