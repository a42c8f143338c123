// Whole runs of projects whose top asphalt node is too thin for the
// solver's near-surface levels: a climate model's first node of 0.1 in or
// less (the 0.1 in solver depth lies below it, within a tenth of the contact
// radius of the surface), and a 0.3 in first node of an overlay on a
// concrete slab in summer (a damage depth just above its bottom lies inside
// it). Both run to the end with finite, lawful results.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tools/project_generator.h"
#include "whole_run_support.h"

namespace {

using namespace whole_run;

constexpr int kMonths = 2;

struct ThinTopProject {
  const char* name;
  population::Design design;
  std::uint64_t seed;
  double firstNode;   // in: the top of the first asphalt node, split off it
  int openingOffset;  // months from the first climate month (May)
};

// Drawn so that the thin node stays apart from the next (their moduli more
// than 10 % apart) in every step of the two months: the first two put the
// 0.1 in depth below it, the overlay (opened in July, when it is soft) its
// damage depth just above its bottom inside it.
const ThinTopProject kProjects[] = {
    {"first_node_0_08", population::Design::AsphaltOnGranularBase, 5, 0.08, 0},
    {"first_node_0_1", population::Design::FullDepthAsphalt, 3, 0.1, 0},
    {"overlay_0_3_on_slab", population::Design::OverlayOnSlab, 5, 0.3, 2},
};
void PrintTo(const ThinTopProject& p, std::ostream* os) { *os << p.name; }

population::ProjectSpec Spec(const ThinTopProject& p) {
  population::ProjectSpec spec = population::Draw(p.design, p.seed, kMonths);
  spec.name = p.name;
  spec.openingOffset = p.openingOffset;
  population::Node& first = spec.nodes.front();
  const double rest = first.thickness - p.firstNode;
  first.thickness = p.firstNode;
  if (rest > 0.0) spec.nodes.insert(spec.nodes.begin() + 1, population::Node{first.layer, rest});
  return spec;
}

class ThinTopRun : public ::testing::TestWithParam<ThinTopProject>, protected ScratchTest {
 protected:
  void SetUp() override { MakeScratch(); }
  void TearDown() override { RemoveScratch(); }
};

TEST_P(ThinTopRun, RunsToTheEndWithFiniteLawfulResults) {
  const population::ProjectSpec spec = Spec(GetParam());
  SCOPED_TRACE(population::Describe(spec));
  const fs::path folder = population::WriteProject(spec, SOURCE_ROOT "/examples", scratch_ / "project");
  ExpectRunsToTheEndLawfully(folder, spec.name, kMonths, scratch_);
}

INSTANTIATE_TEST_SUITE_P(ThinFirstNode, ThinTopRun, ::testing::ValuesIn(kProjects),
                         [](const ::testing::TestParamInfo<ThinTopProject>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
