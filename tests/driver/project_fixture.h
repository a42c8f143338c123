// Helpers of the project-input tests: a private copy of the sample project
// that a test may edit line by line, and a run of the Velmo program on it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace project_fixture {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline fs::path SampleFolder() { return fs::path(SOURCE_ROOT) / "examples" / "flexible"; }

// A fresh folder holding a copy of examples/flexible.
class SampleCopy {
 public:
  explicit SampleCopy(const std::string& name) {
    dir_ = fs::temp_directory_path() /
           ("velmo_project_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(SampleFolder())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
  }
  ~SampleCopy() { fs::remove_all(dir_); }
  SampleCopy(const SampleCopy&) = delete;
  SampleCopy& operator=(const SampleCopy&) = delete;

  const fs::path& dir() const { return dir_; }
  fs::path File(const std::string& suffix) const { return dir_ / ("flexible" + suffix); }
  std::string ProjectPath() const { return File(".qrn").string(); }

  // Replaces line n (1-based) of the file base + suffix.
  void SetLine(const std::string& suffix, int n, const std::string& text) const {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(File(suffix)));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.at(static_cast<std::size_t>(n - 1)) = text;
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    WriteAll(File(suffix), out);
  }
  // Replaces the first occurrence of `from` (which must occur).
  bool Replace(const std::string& suffix, const std::string& from, const std::string& to) const {
    std::string text = ReadAll(File(suffix));
    const auto at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    WriteAll(File(suffix), text);
    return true;
  }
  void Write(const std::string& suffix, const std::string& text) const { WriteAll(File(suffix), text); }
  void Remove(const std::string& suffix) const { fs::remove(File(suffix)); }

 private:
  fs::path dir_;
};

// Runs the program on a project; returns its exit code and stderr.
inline int RunVelmo(const std::string& projectPath, std::string& err) {
  const std::string errFile =
      (fs::temp_directory_path() / ("velmo_project_err_" + std::to_string(getpid()))).string();
  const std::string cmd =
      std::string(VELMO_EXE) + " '" + projectPath + "' </dev/null >/dev/null 2>" + errFile;
  const int status = std::system(cmd.c_str());
  err = ReadAll(errFile);
  fs::remove(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace project_fixture
