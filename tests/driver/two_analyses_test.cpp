// Two analyses run at once in one process, each on a thread of its own with a
// project of its own, give to the byte the results each gives alone: nothing
// of a run (its solver session and caches, its records, its warnings, its
// open files) is shared with the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/velmo_run.h"
#include "platform/console.h"
#include "whole_run_support.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// The console lines of one run, without the remaining-time estimates (they
// depend on the clock).
class RecordingConsole : public platform::Console {
 public:
  void WriteLine(const std::string& line) override {
    if (line.find("min ") == std::string::npos || line.find("sec") == std::string::npos) {
      lines.push_back(line);
    }
  }
  std::vector<std::string> lines;
};

struct Analysis {
  int exitCode = -1;
  std::vector<std::string> console;
  std::map<std::string, std::string> files;  // every file of the project folder, by name
};

// Velmo on the project in `folder` (by its full path, so that the run needs
// no current folder of its own).
Analysis RunAnalysis(const fs::path& folder, const std::string& name) {
  Analysis a;
  RecordingConsole console;
  std::string project = (folder / (name + ".qrn")).string();
  char program[] = "Velmo";
  char* argv[] = {program, project.data(), nullptr};
  a.exitCode = RunVelmo(2, argv, console);
  // The console names the project by its path, which differs by folder.
  for (std::string line : console.lines) {
    for (auto at = line.find(folder.string()); at != std::string::npos;
         at = line.find(folder.string())) {
      line.replace(at, folder.string().size(), "<folder>");
    }
    a.console.push_back(line);
  }
  return a;
}

void ReadFiles(const fs::path& folder, Analysis& a) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The progress file holds the last remaining-time estimate.
    if (name.find("progress.tmp") != std::string::npos) continue;
    a.files[name] = whole_run::ReadText(entry.path());
  }
}

class TwoAnalyses : public whole_run::ScratchTest, public ::testing::Test {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }

  // A copy of the sample shortened to one year, in a folder of its own.
  fs::path Copy(const std::string& sample, const std::string& folder) {
    const fs::path copy = CopySample(sample, folder);
    whole_run::ShortenTo(copy, sample, "1");
    return copy;
  }
};

TEST_F(TwoAnalyses, RunAtOnceInOneProcessGiveTheResultsEachGivesAlone) {
  // An overlay on existing asphalt (single-depth solutions at every step,
  // strain files) and a new pavement on a cement-treated base.
  const std::string first = "rehab_overlay", second = "ctb_base";
  const fs::path firstAlone = Copy(first, "first_alone"), secondAlone = Copy(second, "second_alone");
  const fs::path firstTogether = Copy(first, "first_together");
  const fs::path secondTogether = Copy(second, "second_together");

  Analysis a = RunAnalysis(firstAlone, first);
  Analysis b = RunAnalysis(secondAlone, second);
  ReadFiles(firstAlone, a);
  ReadFiles(secondAlone, b);
  ASSERT_EQ(a.exitCode, 0);
  ASSERT_EQ(b.exitCode, 0);

  Analysis together[2];
  std::thread one([&] { together[0] = RunAnalysis(firstTogether, first); });
  std::thread two([&] { together[1] = RunAnalysis(secondTogether, second); });
  one.join();
  two.join();
  ReadFiles(firstTogether, together[0]);
  ReadFiles(secondTogether, together[1]);

  const Analysis* alone[2] = {&a, &b};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? first : second);
    EXPECT_EQ(together[k].exitCode, alone[k]->exitCode);
    EXPECT_EQ(together[k].console, alone[k]->console);
    ASSERT_EQ(together[k].files.size(), alone[k]->files.size());
    for (const auto& [name, text] : alone[k]->files) {
      ASSERT_TRUE(together[k].files.count(name)) << name;
      // Byte for byte; the comparison of long texts reports only the file.
      EXPECT_TRUE(together[k].files.at(name) == text) << name << " differs";
    }
  }
  // The runs wrote their results (the comparison above is not of two empty folders).
  EXPECT_TRUE(a.files.count(first + ".fat") && a.files.count(first + "_TensStrain.txt"));
  EXPECT_TRUE(b.files.count(second + ".rut"));
}

}  // namespace
}  // namespace velmo
