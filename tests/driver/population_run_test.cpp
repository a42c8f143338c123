// A seeded population of realistic projects (tools/project_generator.h):
// new pavements and rehabilitation designs with the structures, climate
// nodes, tires and traffic modes engineers use, each analysed for two
// months. Every one runs to the end with finite, lawful results. The larger
// population runs in bench/population.sh.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/project_generator.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

constexpr std::uint64_t kSeed = 20240917;
constexpr int kNewPavements = 12;
constexpr int kRehabilitations = 12;
constexpr int kMonths = 2;

const std::vector<population::ProjectSpec>& Projects() {
  static const std::vector<population::ProjectSpec> projects =
      population::Population(kSeed, kNewPavements, kRehabilitations, kMonths);
  return projects;
}

class PopulationRun : public ::testing::TestWithParam<int>, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_P(PopulationRun, RunsToTheEndWithFiniteLawfulResults) {
  const population::ProjectSpec& spec = Projects().at(GetParam());
  SCOPED_TRACE(population::Describe(spec));
  const fs::path folder = population::WriteProject(spec, SOURCE_ROOT "/examples", scratch_ / "project");
  std::set<std::string> inputs;
  for (const auto& e : fs::directory_iterator(folder)) inputs.insert(e.path().filename().string());

  const RunOutcome r = RunVelmo(folder, spec.name + ".qrn", scratch_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!inputs.count(name)) written.insert(name);
  }
  EXPECT_TRUE(written.count(spec.name + ".fat") && written.count(spec.name + ".rut"));
  ExpectNoNonFiniteText(folder, written);
  const ProjectFacts f = ReadFacts(folder, spec.name);
  EXPECT_EQ(f.months, kMonths);
  CheckFatLayout(f);
  CheckRutLayout(f);
  ExpectLawfulResults(f);
}

INSTANTIATE_TEST_SUITE_P(Seeded, PopulationRun, ::testing::Range(0, kNewPavements + kRehabilitations),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return Projects().at(info.param).name;
                         });

}  // namespace
