// Every file of a run of master on its samples, input or result, is
// described in the file reference docs/input-and-result-files.md.
#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_folder.h"
#include "tests/support/file_reference.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

class FileReference : public master_test::ScratchFolder {};

// Each sample folder is copied from examples, with its README.md removed, and the program is run
// there on INPUTMC.PRM. Every file left afterwards, input or result, must be described under that
// sample's name in the reference.
TEST_F(FileReference, DescribesEveryFileOfTheSampleRuns) {
  const std::string reference = test_support::FileReferenceText();
  ASSERT_FALSE(reference.empty()) << "docs/input-and-result-files.md is missing";
  for (const char* sample : {"master", "master_level2"}) {
    const fs::path folder = dir_ / sample;
    fs::copy(fs::path(SOURCE_ROOT) / "examples" / sample, folder);
    fs::remove(folder / "README.md");
    const pid_t pid = test_support::StartProgram(MASTER_EXE, "INPUTMC.PRM", folder, "", "");
    // A nonzero exit fails the sample before any of its files are checked.
    ASSERT_EQ(test_support::WaitForExit(pid), 0) << sample;
    for (const auto& file : fs::directory_iterator(folder)) {
      const std::string name = file.path().filename().string();
      EXPECT_TRUE(test_support::DescribesFile(reference, sample, name)) << sample << ": " << name;
    }
  }
}

}  // namespace
