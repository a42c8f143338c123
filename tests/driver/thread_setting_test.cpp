// The thread setting of a run (VELMO_THREADS): whole numbers taken, anything
// else refused before the run writes a file, and the results the same to the
// byte on one thread and on several.
#include "driver/thread_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/run_error.h"
#include "project_fixture.h"
#include "whole_run_support.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

TEST(ThreadSetting, TakesWholeNumbersFromZeroToTheLimit) {
  // Unset, empty and blank values all give nullopt, the same as no setting.
  EXPECT_EQ(ParseThreadSetting(nullptr), std::nullopt);
  EXPECT_EQ(ParseThreadSetting(""), std::nullopt);  // set but empty: as unset
  EXPECT_EQ(ParseThreadSetting(" \t"), std::nullopt);
  // Surrounding whitespace and leading zeros are accepted; 1024 is the largest value taken and
  // equals kMaxThreadSetting.
  const std::map<std::string, int> taken = {
      {"0", 0}, {"1", 1}, {"8", 8}, {" 3\t", 3}, {"007", 7}, {"1024", kMaxThreadSetting}};
  for (const auto& [text, threads] : taken) EXPECT_EQ(ParseThreadSetting(text.c_str()), threads) << text;
}

TEST(ThreadSetting, RefusesEverythingElseNamingTheVariableAndTheValue) {
  // Each text breaks one rule: a sign, a fraction, an exponent, trailing words, letters, a hex
  // prefix, one past 1024, and a value too large for any integer type.
  for (const char* text : {"-1", "+2", "2.5", "1e2", "4 threads", "two", "0x4", "1025",
                           "99999999999999999999"}) {
    try {
      ParseThreadSetting(text);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << "'" << text << "' was taken";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.kind(), platform::ErrorKind::InputRefused);
      EXPECT_EQ(e.Describe(), std::string("VELMO_THREADS: '") + text +
                                  "' is not a thread count: give a whole number from 0 (every "
                                  "core) to 1024");
    }
  }
}

// Runs Velmo on a project with VELMO_THREADS set to `setting`.
int RunWithThreads(const std::string& setting, const fs::path& project, std::string& err) {
  // The third argument 1 replaces any value already set. Unsetting afterwards keeps the setting
  // from reaching later tests in this process.
  setenv(kThreadVariable, setting.c_str(), 1);
  const int code = project_fixture::RunVelmo(project.string(), err);
  unsetenv(kThreadVariable);
  return code;
}

// Maps each file name in the folder, not in its subfolders, to the file's full contents, so
// comparing two maps catches any file added, removed or changed.
std::map<std::string, std::string> FilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = project_fixture::ReadAll(e.path());
  return files;
}

TEST(ThreadSetting, RefusedSettingStopsTheRunBeforeAnyFileIsWritten) {
  project_fixture::SampleCopy copy("bad_threads");
  const auto before = FilesOf(copy.dir());
  std::string err;
  EXPECT_EQ(RunWithThreads("two", copy.ProjectPath(), err), 2);
  EXPECT_EQ(err,
            "Velmo: VELMO_THREADS: 'two' is not a thread count: give a whole number from 0 (every "
            "core) to 1024\n");
  // Equal maps mean the refused run left the copy exactly as it found it.
  EXPECT_EQ(FilesOf(copy.dir()), before);
}

TEST(ThreadSetting, OneThreadAndSeveralWriteTheSameFilesToTheByte) {
  std::map<std::string, std::map<std::string, std::string>> written;
  // Each setting runs on its own sample copy, shortened with ShortenTo, so no run can read
  // another's output; "0" asks for every core.
  for (const std::string setting : {"1", "3", "0"}) {
    project_fixture::SampleCopy copy("threads_" + setting);
    whole_run::ShortenTo(copy.dir(), "flexible", "1");
    std::string err;
    ASSERT_EQ(RunWithThreads(setting, copy.ProjectPath(), err), 0) << err;
    written[setting] = FilesOf(copy.dir());
  }
  // Requiring more than 20 files keeps an empty or failed run from passing the comparisons below
  // trivially.
  EXPECT_GT(written["1"].size(), 20u);
  // Map equality compares every file name and every byte of every file.
  EXPECT_TRUE(written["3"] == written["1"]);
  EXPECT_TRUE(written["0"] == written["1"]);
}

}  // namespace
}  // namespace velmo
