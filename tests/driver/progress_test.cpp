/*
 * Tests the run's remaining-time estimate and the report that prints it after each step.
 * RemainingSeconds and RemainingTimeText are checked as plain functions. ProgressReport is driven
 * through a scripted console that stands in for the screen and keyboard. Its StepFinished is given
 * the clock value at the end of each step and returns true only when the user confirms quitting.
 */
#include "driver/progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// The hours field grows past two digits: 360000 s gives "100h", and 3725 s splits into 1 h, 2 min
// and 5 s.
TEST(RemainingTime, FormatsHoursMinutesSeconds) {
  EXPECT_EQ(velmo::RemainingTimeText(0), "00h 00min 00sec");
  EXPECT_EQ(velmo::RemainingTimeText(3725), "01h 02min 05sec");
  EXPECT_EQ(velmo::RemainingTimeText(360000), "100h 00min 00sec");
}

// With 10 steps, 3 done in 7 s, 7 steps are left. Multiplying first gives 49 / 3 = 16, whereas
// dividing first would give 7 / 3 = 2, then 14.
TEST(RemainingTime, MeanStepTimeTimesStepsLeftProductFirst) {
  EXPECT_EQ(velmo::RemainingSeconds(10, 3, 7), 16);  // 7 * 7 / 3 = 16.33
  EXPECT_EQ(velmo::RemainingSeconds(10, 10, 100), 0);
  // Long runs: the product exceeds 32 bits.
  EXPECT_EQ(velmo::RemainingSeconds(3000000, 1, 2000), 5999998000LL);
}

namespace {
// Prints into a string stream and returns the scripted Esc state and answer. It counts each quit
// question and checks its wording.
struct ScriptedConsole : platform::Console {
  std::ostringstream out;
  bool escape = false;
  bool answer = false;
  int questions = 0;
  void WriteLine(const std::string& text) override { out << text << '\n'; }
  bool EscapePressed() override { return escape; }
  bool AskYesNo(const std::string& title, const std::string& question) override {
    EXPECT_EQ(title, "WARNING");
    EXPECT_EQ(question, "Are you sure you want to quit ?");
    ++questions;
    return answer;
  }
};
}  // namespace

// Four steps starting at clock 1000. The estimates are 0 (1 step in 0 s), then (4 - 2) * 10 / 2 =
// 10, then (4 - 3) * 12 / 3 = 4. The question is asked only in the two steps with Esc pressed.
TEST(ProgressReport, RewritesTheProgressFileAndAsksOnlyAfterEsc) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmo_progress_" + std::to_string(getpid()) + "progress.tmp");
  velmo::ProgressReport report(path.string(), 4, 1000);
  ScriptedConsole console;
  EXPECT_FALSE(report.StepFinished(console, 1000));
  console.escape = true;
  EXPECT_FALSE(report.StepFinished(console, 1010));  // No: the run goes on
  console.answer = true;
  EXPECT_TRUE(report.StepFinished(console, 1012));
  EXPECT_EQ(console.questions, 2);
  EXPECT_EQ(console.out.str(),
            "00h 00min 00sec\n00h 00min 10sec\n00h 00min 04sec\n");
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is rewritten each step, so it holds the last estimate only.
  EXPECT_EQ(content, "00h 00min 04sec");  // no line end
  std::filesystem::remove(path);
}

// Elapsed time is measured from the start value 1000, so a later call with a smaller clock value
// simply gives a shorter elapsed time.
TEST(ProgressReport, TheFileHoldsTheLatestEstimateWhenEstimatesRepeat) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmo_progress_repeat_" + std::to_string(getpid()) + "progress.tmp");
  auto content = [&] {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  velmo::ProgressReport report(path.string(), 5, 1000);
  ScriptedConsole console;
  // Remaining (5 - f) e / f after f steps in e seconds: 12, 12, 2, 0, 0.
  EXPECT_FALSE(report.StepFinished(console, 1003));
  EXPECT_EQ(content(), "00h 00min 12sec");
  EXPECT_FALSE(report.StepFinished(console, 1008));
  EXPECT_EQ(content(), "00h 00min 12sec");
  EXPECT_FALSE(report.StepFinished(console, 1003));
  EXPECT_EQ(content(), "00h 00min 02sec");
  EXPECT_FALSE(report.StepFinished(console, 1003));
  EXPECT_FALSE(report.StepFinished(console, 1003));
  EXPECT_EQ(content(), "00h 00min 00sec");
  EXPECT_EQ(console.out.str(),
            "00h 00min 12sec\n00h 00min 12sec\n00h 00min 02sec\n00h 00min 00sec\n"
            "00h 00min 00sec\n");
  std::filesystem::remove(path);
}
