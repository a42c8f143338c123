// Every file of the sample projects, input or result, is described in the
// file reference docs/input-and-result-files.md: a sample that gains a kind
// of input, or a run that writes a new result, without its description
// fails here.
#include <gtest/gtest.h>

#include "tests/support/file_reference.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

TEST(FileReference, DescribesEveryInputFileOfTheSamples) {
  const std::string reference = test_support::FileReferenceText();
  ASSERT_FALSE(reference.empty()) << "docs/input-and-result-files.md is missing";
  for (const auto& sample : fs::directory_iterator(fs::path(SOURCE_ROOT) / "examples")) {
    if (!sample.is_directory()) continue;
    const std::string base = sample.path().filename().string();
    for (const auto& file : fs::directory_iterator(sample.path())) {
      const std::string name = file.path().filename().string();
      if (name == "README.md") continue;
      EXPECT_TRUE(test_support::DescribesFile(reference, base, name)) << "examples/" << base << "/" << name;
    }
  }
}

TEST(FileReference, DescribesEveryResultFileOfTheSampleRuns) {
  const std::string reference = test_support::FileReferenceText();
  ASSERT_FALSE(reference.empty()) << "docs/input-and-result-files.md is missing";
  for (const char* sample : {"flexible", "flexible_mode1", "rehab_overlay", "ctb_base", "ac_over_pcc"}) {
    const SharedRun& run = SharedSampleRun(sample);
    ASSERT_EQ(run.run.exitCode, 0) << sample << ": " << run.run.err;
    for (const std::string& name : run.written) {
      EXPECT_TRUE(test_support::DescribesFile(reference, sample, name)) << sample << " wrote " << name;
    }
  }
}

}  // namespace
