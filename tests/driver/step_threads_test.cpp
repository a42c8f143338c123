// The analysis on several threads keeps the bits of one thread: the monthly
// loop of a sample run in this process with one thread (every permanent
// deformation and fatigue chain in sublayer or depth and location order, the
// single-depth solves one after another) and with more, and every
// accumulator compared byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/analysis_run.h"
#include "whole_run_support.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class SilentConsole : public platform::Console {
 public:
  void WriteLine(const std::string&) override {}
};

// The loop of one analysis as the program runs it, on `threads` threads
// (0: every core).
struct LoopRun {
  std::unique_ptr<RunInputs> inputs = std::make_unique<RunInputs>();
  std::unique_ptr<const AnalysisSetup> setup;
  std::unique_ptr<StepWork> work;
  RunAccumulators accumulators;
  LoopFiles files;
  std::unique_ptr<RunSession> session;
};

std::unique_ptr<LoopRun> RunLoop(const fs::path& project, int threads) {
  // Relative names in the inputs are taken from the current folder, as the
  // program is run from the project folder.
  struct InFolder {
    explicit InFolder(const fs::path& folder) : before(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before); }
    fs::path before;
  } inFolder(project.parent_path());
  SolverOptions options;
  options.threads = threads;
  auto loop = std::make_unique<LoopRun>();
  loop->session = std::make_unique<RunSession>(options);
  ReadRunInputs(project.filename().string(), *loop->inputs);
  loop->setup = SetUpAnalysis(*loop->inputs, *loop->session);
  OpenLoopFiles(*loop->inputs, *loop->setup, loop->files);
  loop->accumulators = StartAccumulators(*loop->inputs, *loop->setup);
  loop->work = std::make_unique<StepWork>(*loop->inputs, *loop->setup);
  SilentConsole console;
  EXPECT_EQ(RunMonthlyLoop(*loop->inputs, *loop->setup, *loop->work, loop->accumulators,
                           loop->files, *loop->session, console),
            LoopEnd::Completed);
  return loop;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class StepThreads : public whole_run::ScratchTest, public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_P(StepThreads, EveryThreadCountGivesTheAccumulatorsOfOneThread) {
  const std::string sample = GetParam();
  const fs::path folder = CopySample(sample, sample);
  if (fs::exists(folder / (sample + "_GeneralOutput.csv"))) whole_run::ShortenTo(folder, sample, "1");
  const fs::path project = folder / (sample + ".qrn");

  const std::unique_ptr<LoopRun> serial = RunLoop(project, 1);
  const MonthlyAccumulators& reference = *serial->accumulators.monthly;
  bool deformed = false;
  for (const auto& row : reference.plasticStrain)
    for (double v : row) deformed = deformed || v > 0.0;
  EXPECT_TRUE(deformed) << "the sample builds no plastic strain to compare";

  for (int threads : {0, 3}) {
    SCOPED_TRACE(sample + " on " + std::to_string(threads) + " threads (0: every core)");
    const std::unique_ptr<LoopRun> parallel = RunLoop(project, threads);
    const MonthlyAccumulators& acc = *parallel->accumulators.monthly;
    EXPECT_TRUE(SameBytes(acc.plasticStrain, reference.plasticStrain));
    EXPECT_TRUE(SameBytes(acc.rutDepthHistory, reference.rutDepthHistory));
    EXPECT_TRUE(SameBytes(acc.totalRutHistory, reference.totalRutHistory));
    EXPECT_TRUE(SameBytes(acc.fatigueDamage, reference.fatigueDamage));
    EXPECT_TRUE(SameBytes(acc.fatigueDamageStep, reference.fatigueDamageStep));
    EXPECT_TRUE(SameBytes(acc.fatigueDamageHistory, reference.fatigueDamageHistory));
    EXPECT_TRUE(SameBytes(parallel->work->midDepthVerticalStrain, serial->work->midDepthVerticalStrain));
    EXPECT_TRUE(SameBytes(parallel->work->minHorizontalStrain, serial->work->minHorizontalStrain));
    EXPECT_EQ(parallel->accumulators.stabilizedDamageMax, serial->accumulators.stabilizedDamageMax);
  }
}

// Load-group traffic (every analysis location has its chains), an overlay on
// existing asphalt (single-depth solves in every step) and a cement-treated
// base that takes fatigue damage, one year each.
INSTANTIATE_TEST_SUITE_P(Samples, StepThreads,
                         testing::Values("flexible_mode1", "rehab_overlay", "ctb_base"));

}  // namespace
}  // namespace velmo
