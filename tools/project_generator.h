// Generator of realistic pavement projects for whole-run tests and
// benchmarks: new pavements and rehabilitation designs, each written as a
// project folder built from copies of the samples in examples/ (their
// material records, calibration, traffic and climate), with its own layer
// structure, climate nodes, tire and traffic mode.
//
// Deterministic: the same seed gives the same projects, byte for byte, on
// every machine (its own random numbers, no library distribution).
//
// What the population varies:
// - new pavements: full-depth asphalt of 4-16 in on the subgrade; 1.5-8 in of
//   asphalt on a 4-18 in granular base; a 0.75-2 in surface course on a
//   binder course on a granular base;
// - rehabilitation designs: an overlay of 1.5-6 in on cracked existing
//   asphalt (on a granular base), on a cement-treated base (with or without
//   existing asphalt between) and on a jointed concrete slab;
// - climate nodes: the first asphalt node 0.25-1.0 in (0.05 in steps), then
//   nodes of one size per project, 1-3 in (base nodes 2-6 in); a subgrade node column of 36-320 in whose last node is
//   either at most 24 in (the analysis then puts its stiff bottom layer under
//   the column) or thicker (the last node is the semi-infinite subgrade);
// - tire pressure 70-130 psi; traffic mode 0 (processed traffic, 4,500 lbf
//   tires) or 1 (one load group, 4,500-6,000 lbf tires); 1 or 2 years, or a
//   fixed number of months for short runs; the opening month over a year.
// On request (TopNodes::SplitFirst) the first asphalt node is split into two
// thin ones, 0.10-0.25 in and the rest of it (a climate model that resolves
// the surface finely); the other draws stay as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace population {

enum class Design {
  FullDepthAsphalt,
  AsphaltOnGranularBase,
  SurfaceBinderBase,
  OverlayOnAsphalt,
  OverlayOnCementTreatedBase,
  OverlayOnSlab,
};

const char* DesignName(Design design);
bool IsRehabilitation(Design design);

// Material records the projects take from the samples.
enum class Material {
  SurfaceAsphalt,    // examples/flexible layer 1
  BinderAsphalt,     // examples/flexible layer 2
  OverlayAsphalt,    // examples/rehab_overlay layer 1
  ExistingAsphalt,   // examples/rehab_overlay layer 2
  GranularBase,      // examples/flexible layer 3
  Subgrade,          // examples/flexible layer 4
  CementTreatedBase, // examples/ctb_base layer 3
  ConcreteSlab,      // examples/ac_over_pcc layer 2
};

struct Layer {
  Material material;
  double thickness = 0.0;  // in; the subgrade's is nominal (its nodes hold the column)
  bool existing = false;
};

struct Node {
  int layer = 1;  // input layer, 1-based
  double thickness = 0.0;
};

struct ProjectSpec {
  std::string name;  // folder and base name
  Design design = Design::FullDepthAsphalt;
  int trafficMode = 0;
  double tirePressure = 120.0;  // psi
  double tireLoad = 4500.0;     // lbf (traffic mode 0 always 4,500)
  int months = 12;              // analysis months
  int openingOffset = 4;        // months from the first climate month (05/2025) to the opening
  std::vector<Layer> layers;
  std::vector<Node> nodes;
  double subgradeColumn = 0.0;  // in, the subgrade nodes together
  bool stiffBottom = false;     // last node at most 24 in: a stiff layer goes under it
  bool strainOutputs = false;   // Response.txt present
  // Rehabilitation: existing asphalt cracking (percent), ages (months).
  double existingCracking = 0.0;
  double existingAge = 0.0;
  double existingStabilizedModulus = 0.0;  // psi, measured
};

enum class TopNodes { AsDrawn, SplitFirst };

// One project of the given design, drawn from `seed`; months 0 draws 1 or
// 2 years.
ProjectSpec Draw(Design design, std::uint64_t seed, int months = 0,
                 TopNodes top = TopNodes::AsDrawn);

// A population: `newCount` new pavements (the three designs in turn) and
// `rehabCount` rehabilitation designs (the three in turn), named p000, p001,
// ... with the design appended.
std::vector<ProjectSpec> Population(std::uint64_t seed, int newCount, int rehabCount,
                                    int months = 0, TopNodes top = TopNodes::AsDrawn);

// Writes the project into folder/<spec.name>/ (created); `examples` is the
// samples folder. Run Velmo from inside that folder on <name>.qrn (traffic
// mode 1 names its traffic file without a folder). Throws
// std::runtime_error when a sample file is missing or not as expected.
std::filesystem::path WriteProject(const ProjectSpec& spec, const std::filesystem::path& examples,
                                   const std::filesystem::path& folder);

// One line: design, traffic, tire, months, layers and nodes.
std::string Describe(const ProjectSpec& spec);

}  // namespace population
