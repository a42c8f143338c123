// The file reference of docs/ as the tests read it: whether it describes a
// file of a sample. A project's files are named there by their suffix after
// the base name, as `<b>_space.dat` (a master curve file of asphalt layer i
// as `<b>HMA<i>Input_MC.csv`); a master case's files, and a traffic file that
// a project file names, by their own names. A name counts only in backticks,
// as the reference writes file names.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

inline std::string FileReferenceText() {
  std::ifstream in(std::filesystem::path(SOURCE_ROOT) / "docs" / "input-and-result-files.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `base` is the project's base name (the sample folder's name); a file that
// does not start with it must be named whole.
inline bool DescribesFile(const std::string& reference, const std::string& base,
                          const std::string& file) {
  auto named = [&](const std::string& name) { return reference.find("`" + name + "`") != std::string::npos; };
  if (named(file)) return true;
  if (file.rfind(base, 0) != 0) return false;
  std::string suffix = file.substr(base.size());
  // HMA<digits>Input... names the companion of one asphalt layer.
  if (suffix.rfind("HMA", 0) == 0) {
    const std::size_t digitsEnd = suffix.find_first_not_of("0123456789", 3);
    if (digitsEnd > 3 && digitsEnd != std::string::npos && suffix.compare(digitsEnd, 5, "Input") == 0)
      suffix = "HMA<i>" + suffix.substr(digitsEnd);
  }
  return named("<b>" + suffix);
}

}  // namespace test_support
