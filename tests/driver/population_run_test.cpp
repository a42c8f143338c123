// A seeded population of realistic projects (tools/project_generator.h):
// new pavements and rehabilitation designs with the structures, climate
// nodes, tires and traffic modes engineers use, each analysed for two
// months, and a few more whose first asphalt node is split into two thin
// ones (named s...: their depths below the thinner one, within a tenth of
// the contact radius of the surface, are solved at the depth). Every one
// runs to the end with finite, lawful results. The larger populations run in
// bench/population.sh.
#include <gtest/gtest.h>

#include <string>

#include "tools/project_generator.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

constexpr std::uint64_t kSeed = 20240917;
constexpr int kNewPavements = 12;
constexpr int kRehabilitations = 12;
// Four of these twelve reach a depth below the thinner node within the first
// two months.
constexpr std::uint64_t kSplitSeed = 34;
constexpr int kSplitNewPavements = 6;
constexpr int kSplitRehabilitations = 6;
constexpr int kMonths = 2;

const std::vector<population::ProjectSpec>& Projects() {
  static const std::vector<population::ProjectSpec> projects = [] {
    auto all = population::Population(kSeed, kNewPavements, kRehabilitations, kMonths);
    for (auto p : population::Population(kSplitSeed, kSplitNewPavements, kSplitRehabilitations,
                                         kMonths, population::TopNodes::SplitFirst)) {
      p.name[0] = 's';
      all.push_back(std::move(p));
    }
    return all;
  }();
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
  ExpectRunsToTheEndLawfully(folder, spec.name, kMonths, scratch_);
}

INSTANTIATE_TEST_SUITE_P(Seeded, PopulationRun,
                         ::testing::Range(0, kNewPavements + kRehabilitations + kSplitNewPavements +
                                                 kSplitRehabilitations),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return Projects().at(info.param).name;
                         });

}  // namespace
